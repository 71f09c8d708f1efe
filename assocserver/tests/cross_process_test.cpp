// The association server as its clients meet it: registered with `regsvr`
// into a fresh host, created by ProgID in another process, working on a
// version made with `mx` and records made with `tv`, read back with
// `mx lshlink` and `tv changeset`.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "assocserver/tvmxint.h"
#include "com/guid.h"
#include "tvmx_test/morvex_fixture.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

using tvmx_test::run;
using tvmx_test::RunResult;

// Counts occurrences of needle, overlapping ones included, since each search resumes one character
// further: "aa" in "aaa" gives 2. The text is handed back so that a call can wrap a command's
// output and still keep it for failure messages.
std::string count_lines_with(const std::string& text, const std::string& needle, int* count) {
    *count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++*count;
    return text;
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own host,
// registrations, versions and records.
class CrossProcess : public ::testing::Test {
protected:
    // The order matters: modules are registered before any client creates their classes, and the
    // database and user exist before the login whose ticket the client process relies on.
    void SetUp() override {
        fixture_ = tvmx_test::build_morvex_fixture();
        // The link type is created for \proj alone in this setup, and the failing add on
        // tools/t.sh further down depends on that.
        Must(run("mx", {"cmd", "mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj"}));
        for (const char* module : {"TVMXInt.so", "tvmx_morvex_automation.so", "libtvmx_tavrel_automation.so"})
            Must(run("regsvr", {tvmx_test::lib_path(module)}));
        Tv({"mkdb", "SAMPL"});
        Tv({"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
        Tv({"login", "SAMPL", "admin"}, "adminpw\n");
        std::string views = Must(run("mx", {"lsview", "--long", "v1"})).out;
        size_t at = views.find("Root: ");
        ASSERT_NE(at, std::string::npos) << views;
        // Takes the rest of the line after the six characters of "Root: ". For "Root: /v1" with
        // its newline at 9, the length is 9 - 0 - 6 = 3, giving "/v1".
        root_ = views.substr(at + 6, views.find('\n', at) - at - 6);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the test
    // therefore goes on after a failed command, with the output shown in the failure.
    RunResult Must(RunResult r) {
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        return r;
    }
    RunResult Tv(const std::vector<std::string>& args, const std::string& input = "") {
        tvmx_test::RunOptions options;
        // Without input, stdin_text keeps its default; the commands that need a password get it
        // here as a line of text.
        if (!input.empty()) options.stdin_text = input;
        return Must(run("tv", args, options));
    }
    // The new record's id is the first line that create prints.
    std::string NewDefect(const std::string& headline) {
        std::string out = Tv({"create", "defect", "headline=" + headline}).out;
        return out.substr(0, out.find('\n'));
    }
    // Does not check the exit status, since some calls are meant to fail; callers expecting
    // success wrap it in Must.
    RunResult Client(const std::vector<std::string>& args) {
        return run(tvmx_test::bin_path("tests/tvmxint_client"), args);
    }
    // A version in the view v1: "<root>/proj/src/a.c@@\main\1".
    std::string Version(const std::string& element, const std::string& id) {
        return root_ + "/" + element + "@@" + id;
    }
    // The change-set lines of `tv changeset`: "<uuid>\t<oid>\t<name>".
    std::vector<std::string> ChangeSet(const std::string& id) {
        std::istringstream in(Tv({"changeset", "defect", id}).out);
        std::vector<std::string> lines;
        // Heading and blank lines are skipped, and the text up to the first tab is cut off. A line
        // without a tab stays whole, because npos + 1 wraps to 0.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("change set ", 0) != 0 && !line.empty()) lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }

    // Declared first, so the host exists before the other members and is destroyed after them.
    tvmx_test::TempHost host_;
    tvmx_test::MorvexFixture fixture_;
    std::string root_;
};

std::u16string Clsid() { return u"CLSID\\" + com::to_u16string(CLSID_TVMXIntegration); }

std::string Value(const std::u16string& key, const std::u16string& name = u"") {
    std::u16string value;
    // A marker instead of an empty string, so that a missing key or value is not mistaken for one
    // that is present but empty.
    if (win::reg_get_string(HKEY_CLASSES_ROOT, key, name, value) != ERROR_SUCCESS) return "<none>";
    return win::utf16_to_utf8(value);
}

std::vector<std::string> Subkeys(const std::u16string& key) {
    std::vector<std::u16string> names;
    // The result is not checked: for a missing key the list stays empty, which the test reads as
    // the key being gone.
    win::reg_subkey_names(HKEY_CLASSES_ROOT, key, names);
    std::vector<std::string> result;
    for (const auto& n : names) result.push_back(win::utf16_to_utf8(n));
    // Sorted so that comparisons do not depend on the order in which the registry lists keys.
    std::sort(result.begin(), result.end());
    return result;
}

TEST_F(CrossProcess, RegistrationTwiceAndUnregistration) {
    const std::string module = tvmx_test::lib_path("TVMXInt.so");
    const std::string clsid = win::utf16_to_utf8(com::to_u16string(CLSID_TVMXIntegration));
    // A leftover of an older registration inside the class key goes with the second registration.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, Clsid() + u"\\Stale", u"", u"x"), ERROR_SUCCESS);
    // An unrelated class next to the server's own; it must survive when unregistration deletes the
    // server's key.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-00000000FEED}", u"", u"other"),
              ERROR_SUCCESS);
    // SetUp has already registered the module once, so this is the second registration.
    Must(run("regsvr", {module}));

    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration.1"), "Morvex/Tavrel Integration Version 1.0");
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration.1\\CLSID"), clsid);
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration"), "TVMXIntegration Class");
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration\\CurVer"), "TVMXIntegration.TVMXIntegration.1");
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration\\CLSID"), clsid);
    EXPECT_EQ(Value(Clsid()), "TVMXIntegration Class");
    // Compares the complete list, so a Stale key that survived would fail here just as a missing
    // key would.
    EXPECT_EQ(Subkeys(Clsid()),
              (std::vector<std::string>{"InprocServer32", "ProgID", "Programmable", "VersionIndependentProgID"}));
    EXPECT_EQ(Value(Clsid() + u"\\ProgID"), "TVMXIntegration.TVMXIntegration.1");
    EXPECT_EQ(Value(Clsid() + u"\\VersionIndependentProgID"), "TVMXIntegration.TVMXIntegration");
    EXPECT_EQ(Value(Clsid() + u"\\InprocServer32"), module);
    EXPECT_EQ(Value(Clsid() + u"\\InprocServer32", u"ThreadingModel"), "<none>");
    const std::u16string typelib = u"TypeLib\\" + com::to_u16string(LIBID_TVMXINT);
    EXPECT_FALSE(Subkeys(typelib).empty()) << "the type library is registered";

    Must(run("regsvr", {"-u", module}));
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration.1"), "<none>");
    EXPECT_EQ(Value(u"TVMXIntegration.TVMXIntegration"), "<none>");
    EXPECT_EQ(Value(Clsid()), "<none>");
    EXPECT_EQ(Value(u"CLSID\\{00000000-0000-0000-0000-00000000FEED}"), "other") << "the CLSID key stays";
    EXPECT_TRUE(Subkeys(typelib).empty());
    // Unregistering what is not registered is no failure.
    Must(run("regsvr", {"-u", module}));
    // The client creates the integration class before it runs any command, so without the
    // registration it must fail whatever the arguments are.
    RunResult create = Client({"slot", "list", Version("proj/src/a.c", "\\main\\1")});
    EXPECT_NE(create.exit_code, 0);
}

TEST_F(CrossProcess, AssociationsByProgIdEarlyAndLateBound) {
    struct Mode {
        std::string name;
        std::string element;
        std::string version;
    };
    // Each mode works on a version of its own, so the link and change-set counts start from
    // nothing in every round.
    const Mode modes[] = {
        {"slot", "proj/src/a.c", "\\main\\1"},
        {"name", "proj/src/a.c", "\\main\\2"},
        {"dispid", "proj/src/b.c", "\\main\\1"},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        const std::string version = Version(m.element, m.version);
        // Two records per round: the first is removed again, while the second shows that the
        // removal touched nothing else.
        std::string first = NewDefect("first " + m.name), second = NewDefect("second " + m.name);

        Must(Client({m.name, "add", version, first, "name of " + m.name, "v1"}));
        Must(Client({m.name, "add", version, second, "name of " + m.name, "v1"}));
        int links = 0;
        std::string shown = count_lines_with(Must(run("mx", {"lshlink", "--type", "CrmRequest", version})).out,
                                             "CrmRequest@", &links);
        EXPECT_EQ(links, 2) << shown;
        EXPECT_NE(shown.find("from text: \"defect\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("to text: \"" + first + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("to text: \"" + second + "\""), std::string::npos) << shown;
        std::vector<std::string> entries = ChangeSet(first);
        ASSERT_EQ(entries.size(), 1u);
        // The version name is the last field, so it is whatever follows the last tab.
        EXPECT_EQ(entries[0].substr(entries[0].rfind('\t') + 1), "name of " + m.name);

        // Expects the ids in the order in which they were added, one on each line.
        EXPECT_EQ(Must(Client({m.name, "list", version})).out, first + "\n" + second + "\n");

        Must(Client({m.name, "remove", version, first, "v1"}));
        shown = count_lines_with(Must(run("mx", {"lshlink", "--type", "CrmRequest", version})).out, "CrmRequest@",
                                 &links);
        EXPECT_EQ(links, 1) << shown;
        // The closing quote is part of the search text, so an id that merely begins like this one
        // does not match.
        EXPECT_EQ(shown.find("to text: \"" + first + "\""), std::string::npos) << shown;
        EXPECT_TRUE(ChangeSet(first).empty());
        EXPECT_EQ(ChangeSet(second).size(), 1u);

        // The tracker side's view of the same data.
        std::string sets = Must(Client({m.name, "changesets", version, "v1"})).out;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(sets.rfind("count 1\nset 1\n  ", 0), 0u) << sets;
        EXPECT_NE(sets.find(m.element.substr(m.element.rfind('/') + 1)), std::string::npos) << sets;
        EXPECT_NE(sets.find("enumerated 1\n"), std::string::npos) << sets;
        std::string versions = Must(Client({m.name, "versions", second, "v1"})).out;
        // The changesets output indents versions by two spaces and the versions output does not.
        // Skipping the heading together with that indent lines the two up, so the same single
        // version must follow in both.
        EXPECT_EQ(sets.substr(std::string("count 1\nset 1\n  ").size(), versions.size()), versions);
        EXPECT_TRUE(Must(Client({m.name, "versions", first, "v1"})).out.empty());

        // Errors reach the client with their text, early- and late-bound alike.
        RunResult range = Client({m.name, "item", version, "v1", "2"});
        // The collection holds one change set, so index 2 is the first one past the end.
        EXPECT_EQ(range.exit_code, 1);
        EXPECT_EQ(range.err, "error 0x80070057: Index is out of range for the collection.\n");
        // The file lies outside \proj, where SetUp made the link type, so the link cannot be
        // created.
        RunResult no_type = Client({m.name, "add", Version("tools/t.sh", "\\main\\1"), second, "t.sh", "v1"});
        EXPECT_EQ(no_type.exit_code, 1);
        EXPECT_EQ(no_type.err.rfind("error 0x80004005: Error trying to associate " + second + " with ", 0), 0u)
            << no_type.err;
        // Still the one entry from the earlier add: a failed association must not leave a record
        // on the tracker side without its link.
        EXPECT_EQ(ChangeSet(second).size(), 1u) << "the tracker side is unchanged";
    }
}

}  // namespace
