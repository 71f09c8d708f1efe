// The association server's change-set calls, made from another process by
// the test client, read back through `tv`.
#include <filesystem>
#include <sstream>

#include "automation_fixture.h"

using namespace tavrel_test;

namespace {

class ChangeSets : public AutomationFixture {
protected:
    tvmx_test::RunResult client(const std::vector<std::string>& args) {
        return tvmx_test::run(tvmx_test::bin_path("tests/tavrel_automation_client"), args);
    }
    void add(const std::string& id, const std::string& uuid, const std::string& oid, const std::string& name,
             const std::string& expected_out) {
        auto r = client({"add", "defect", id, uuid, oid, name});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, expected_out);
    }
    // The lines of `tv changeset`: "<entry>\t<uuid>\t<oid>\t<name>".
    std::vector<std::string> change_set(const std::string& id) {
        std::istringstream in(tv({"changeset", "defect", id}).out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("change set ", 0) != 0) lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }
    std::string field(const std::string& type, const std::string& id, const std::string& name) {
        std::string out = tv({"show", type, id}).out;
        auto at = out.find("\n" + name + ": ");
        if (at == std::string::npos) return "<none>";
        at += name.size() + 3;
        return out.substr(at, out.find('\n', at) - at);
    }
};

}  // namespace

TEST_F(ChangeSets, FirstSecondAndRepeatedAssociations) {
    std::string id = new_defect("needs a fix");
    // First association: the empty change set (33554434) is committed and
    // named by the committed request; then the version record (33554435) is
    // committed and the change set listing it, as for any later version.
    add(id, "uuid-A", "oid-1", "\\vob\\foo.c",
        "commit mx_change_set 33554434\ncommit defect " + id +
            "\ncommit mx_vob_object 33554435\ncommit mx_change_set 33554434\n");
    EXPECT_EQ(field("defect", id, "mx_change_set"), "33554434");
    EXPECT_EQ(change_set(id), (std::vector<std::string>{"uuid-A\toid-1\t\\vob\\foo.c"}));

    // Another version: a new version record and the change set edited under Add; the request stays.
    add(id, "uuid-A", "oid-2", "\\vob\\bar.c", "commit mx_vob_object 33554436\ncommit mx_change_set 33554434\n");
    EXPECT_EQ(change_set(id).size(), 2u);

    // The same version under a new name: only its name changes; with the same name nothing is written.
    add(id, "uuid-A", "oid-1", "\\vob\\foo.c@@\\main\\1", "commit mx_vob_object 33554435\n");
    add(id, "uuid-A", "oid-1", "\\vob\\foo.c@@\\main\\1", "");
    EXPECT_EQ(change_set(id)[0], "uuid-A\toid-1\t\\vob\\foo.c@@\\main\\1");
    // The request was edited once, by the first association.
    std::string history = tv({"show", "defect", id, "--history"}).out;
    auto first = history.find("admin modify");
    ASSERT_NE(first, std::string::npos) << history;
    EXPECT_EQ(history.find("admin modify", first + 1), std::string::npos) << history;

    // The query wizard's count.
    auto count = client({"count", "defect", id});
    EXPECT_EQ(count.out, "2\n") << count.err;
}

TEST_F(ChangeSets, FromFiveEntriesTheQueryFindsTheVersion) {
    std::string id = new_defect("many versions");
    for (int i = 1; i <= 5; ++i) {
        auto r = client({"add", "defect", id, "uuid-B", "oid-" + std::to_string(i), "v" + std::to_string(i)});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.find("query path"), std::string::npos) << "entry " << i;
    }
    auto rename = client({"add", "defect", id, "uuid-B", "oid-3", "renamed"});
    ASSERT_EQ(rename.exit_code, 0) << rename.err;
    EXPECT_EQ(rename.out.rfind("query path\ncommit mx_vob_object ", 0), 0u) << rename.out;
    EXPECT_EQ(change_set(id)[2], "uuid-B\toid-3\trenamed");

    auto removed = client({"remove", "defect", id, "uuid-B", "oid-3"});
    ASSERT_EQ(removed.exit_code, 0) << removed.err;
    auto left = change_set(id);
    ASSERT_EQ(left.size(), 4u);
    for (const auto& line : left) EXPECT_EQ(line.find("oid-3"), std::string::npos);
    // The version record stays in the tracker.
    EXPECT_EQ(field("mx_vob_object", "33554437", "object_oid"), "oid-3");
    EXPECT_EQ(client({"count", "defect", id}).out, "4\n");

    // Removing a version the change set does not list commits nothing.
    auto none = client({"remove", "defect", id, "uuid-B", "oid-9"});
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_EQ(none.out.find("commit"), std::string::npos);
}

// An older database lacks the integration's schema: the association fails
// with a description and writes nothing; after `tvload` it works.
TEST_F(ChangeSets, AnOlderDatabaseWorksAfterTheLoadTool) {
    tv({"mkdb", "legacy", "--schema", "older"});
    tv({"useradd", "legacy", "admin", "--admin"}, "legacypw\n");
    tv({"login", "legacy", "admin"}, "legacypw\n");
    std::string id = new_defect("old tracker");
    auto before = client({"add", "defect", id, "uuid-C", "oid-1", "name"});
    EXPECT_EQ(before.exit_code, 1);
    EXPECT_NE(before.err.find("no field 'mx_change_set'"), std::string::npos) << before.err;
    EXPECT_EQ(tv({"query", "defect", "--columns", "id"}).out, id + "\n");

    tvmx_test::RunOptions in_bin;
    in_bin.cwd = std::filesystem::path(tvmx_test::bin_path("tvload")).parent_path().string();
    auto load = tvmx_test::run("tvload", {"importintegration", "admin", "legacypw", "legacy", "defect", "morvex", "1",
                                          "tvschema.txt", "morvexonly", "defect"},
                               in_bin);
    ASSERT_EQ(load.exit_code, 0) << load.err;
    auto after = client({"add", "defect", id, "uuid-C", "oid-1", "name"});
    ASSERT_EQ(after.exit_code, 0) << after.err;
    EXPECT_EQ(change_set(id), (std::vector<std::string>{"uuid-C\toid-1\tname"}));
}
