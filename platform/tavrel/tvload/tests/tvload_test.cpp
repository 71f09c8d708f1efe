#include <gtest/gtest.h>

#include <filesystem>

#include "tavrel/store/database.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

using tvmx_test::run;

namespace {

struct TvloadFixture : ::testing::Test {
    tvmx_test::TempHost host;
    tvmx_test::RunOptions in_bin;  // started where tvschema.txt lies, as the configuration program does
    void SetUp() override {
        // The description file is passed as a bare name, so the working directory decides whether
        // tvload finds it.
        in_bin.cwd = std::filesystem::path(tvmx_test::bin_path("tvload")).parent_path().string();
        ASSERT_EQ(run("tv", {"mkdb", "defaultapp", "--schema", "older"}).exit_code, 0);
        tvmx_test::RunOptions pw;
        pw.stdin_text = "adm&%pw\n";
        ASSERT_EQ(run("tv", {"useradd", "defaultapp", "admin", "--admin"}, pw).exit_code, 0);
    }
    tvmx_test::RunResult tvload(const std::string& user, const std::string& password, const std::string& record_type,
                                const std::string& form, const std::string& file = "tvschema.txt") {
        // These ten arguments and the program name make up the argc of 11 that tvload requires.
        return run("tvload", {"importintegration", user, password, "defaultapp", record_type, "morvex", "1", file,
                              "morvexonly", form},
                   in_bin);
    }
    // Opens the database anew on each call, so it sees what a separate tvload process has written.
    // The older schema has no mx_change_set type, which makes its presence the sign of an import.
    bool upgraded() { return tavrel::Database("defaultapp").schema().record_type("mx_change_set") != nullptr; }
};

}  // namespace

TEST_F(TvloadFixture, ImportsTheIntegrationOnceWithAdministratorCredentials) {
    auto r = tvload("admin", "adm&%pw", "defect", "defect");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    tavrel::Database db("defaultapp");
    EXPECT_EQ(db.schema().require_field("defect", "mx_change_set").ref_type, "mx_change_set");
    EXPECT_EQ(db.schema().require_field("mx_change_set", "objects").ref_type, "mx_vob_object");
    const auto& form = db.schema().require_type("defect").forms.at("defect");
    // The import must also place the new field on the named form, not just add it to the record
    // type.
    EXPECT_NE(std::find(form.begin(), form.end(), "mx_change_set"), form.end());
    // What a person sees of it.
    std::string schema = run("tv", {"schema", "defaultapp"}).out;
    // rfind with position 0 matches at the start only, so this tests a prefix. The import has
    // raised the schema revision from 1 to 2.
    EXPECT_EQ(schema.rfind("schema defaultapp revision 2\n", 0), 0u) << schema;
    for (const char* line : {"package morvex 1\n", "recordtype mx_change_set auxiliary\n",
                             "  field objects reference_list mx_vob_object\n", "  action Remove\n",
                             "  field mx_change_set reference mx_change_set\n"})
        EXPECT_NE(schema.find(line), std::string::npos) << line << schema;
    auto again = tvload("admin", "adm&%pw", "defect", "defect");
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("installed already"), std::string::npos) << again.err;
}

TEST_F(TvloadFixture, EveryFailureLeavesTheSchemaUnchanged) {
    tvmx_test::RunOptions pw;
    pw.stdin_text = "bobpw\n";
    // The fixture added an administrator but never logged on, so this useradd finds no ticket and
    // is refused.
    ASSERT_EQ(run("tv", {"useradd", "defaultapp", "bob"}, pw).exit_code, 1);  // needs an administrator's ticket
    struct Case { std::string user, password, type, form, file, fragment; };
    // Each row spoils one argument of an otherwise valid import, so the expected fragment shows
    // which check refused it.
    for (const Case& c : {Case{"admin", "wrong", "defect", "defect", "tvschema.txt", "wrong user name or password"},
                          Case{"nobody", "adm&%pw", "defect", "defect", "tvschema.txt", "wrong user name"},
                          Case{"admin", "adm&%pw", "task", "defect", "tvschema.txt", "no record type 'task'"},
                          Case{"admin", "adm&%pw", "defect", "bugform", "tvschema.txt", "no form 'bugform'"},
                          Case{"admin", "adm&%pw", "defect", "defect", "missing.txt", "cannot read"}}) {
        auto r = tvload(c.user, c.password, c.type, c.form, c.file);
        EXPECT_EQ(r.exit_code, 1) << c.fragment;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_FALSE(upgraded()) << c.fragment;
    }
    // The revision is checked as well, since a partial change could leave mx_change_set absent and
    // still alter the schema.
    EXPECT_EQ(tavrel::Database("defaultapp").schema().revision(), 1);
    EXPECT_EQ(run("tvload", {"importintegration", "admin"}).exit_code, 2);
}

TEST_F(TvloadFixture, PasswordHandedDownThroughADescriptorInsteadOfTheCommandLine) {
    struct Case {
        const char* descriptor;
        const char* argument;
        const char* input;
        int exit_code;
        const char* fragment;
    } cases[] = {
        {"0", "", "wrong\n", 1, "wrong user name or password"},
        {"0", "adm&%pw", "adm&%pw\n", 1, "were both given"},
        {"x", "", "adm&%pw\n", 1, "names no descriptor"},
        {"900", "", "adm&%pw\n", 1, "cannot read the password"},
        {"0", "", "adm&%pw\n", 0, "imported package"},
    };
    for (const Case& c : cases) {
        tvmx_test::RunOptions options = in_bin;
        options.env = {{"TVLOAD_PASSWORD_FD", c.descriptor}};
        options.stdin_text = c.input;
        auto r = run("tvload", {"importintegration", "admin", c.argument, "defaultapp", "defect", "morvex", "1",
                                "tvschema.txt", "morvexonly", "defect"},
                     options);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.fragment << r.err;
        EXPECT_NE((r.out + r.err).find(c.fragment), std::string::npos) << r.out << r.err;
        EXPECT_EQ(upgraded(), c.exit_code == 0) << c.fragment;
    }
}
