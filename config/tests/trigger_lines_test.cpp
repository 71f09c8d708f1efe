// The command lines that write a VOB's policy: exact texts, their order, and
// which of them run for which settings and existing types.
#include "trigger_lines.h"

#include "definition_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace tvconfig {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The quotes are part of the text, as the comment holds a blank and must stay one word on the
// line.
const std::string C = "\"Tavrel Integration\"";

// Records every line; lstype succeeds for the types in `existing`, and the
// lines in `failing` fail.
struct FakeInterpreter {
    // Names are stored as they follow lstype, such as trtype:tv_co_trigger@\proj. Commands do not
    // change the set, so a type stays present even after its rmtype.
    std::set<std::string> existing;
    std::set<std::string> failing;
    std::vector<std::string> lines;
    // The lambda keeps a pointer to this object, so the fake must outlive the runner. A result of
    // 0 means success, and the seven characters cut from an lstype line are the command and its
    // blank.
    LineRunner runner() {
        return [this](const std::string& line) {
            lines.push_back(line);
            if (line.rfind("lstype ", 0) == 0) return existing.count(line.substr(7)) ? 0 : 1;
            for (const std::string& f : failing)
                if (line.find(f) != std::string::npos) return 1;
            return 0;
        };
    }
};

// A policy of 0 means never and 1 an optional prompt; a checkin policy of 2 makes the request
// compulsory and adds -required to the checkin action. Both platforms use the V1 programs unless a
// test passes something else.
PolicySettings settings(int checkout, int checkin, int win = kV1, int unx = kV1) {
    PolicySettings s;
    s.vob = "\\proj";
    s.checkout = checkout;
    s.checkin = checkin;
    s.windows_flavour = win;
    s.unix_flavour = unx;
    s.record_type = "defect";
    return s;
}

// On a VOB with none of these types only the three questions are asked; an rmtype follows a
// question only when the type exists. The uncheckout type has no question of its own, as it goes
// with the checkout type.
const std::vector<std::string> kRemovalTests = {
    "lstype trtype:tv_co_trigger@\\proj", "lstype trtype:tv_ci_trigger@\\proj", "lstype trtype:tv_postci_trigger@\\proj"};

TEST(PolicyLines, BothNeverOnlyRemoves) {
    FakeInterpreter fake;
    fake.existing = {"trtype:tv_co_trigger@\\proj", "trtype:tv_ci_trigger@\\proj"};
    EXPECT_TRUE(write_policy(settings(0, 0), fake.runner()).empty());
    // The hyperlink type is removed without asking first, because neither policy needs it. The
    // checkout and checkin types exist and are removed, and the uncheckout type goes in the same
    // step as checkout. The absent post-checkin type gets only its lstype.
    EXPECT_THAT(fake.lines, ElementsAre("rmtype hltype:CrmRequest@\\proj", "lstype trtype:tv_co_trigger@\\proj",
                                        "rmtype -rmall trtype:tv_co_trigger@\\proj",
                                        "rmtype -rmall trtype:tv_unco_trigger@\\proj",
                                        "lstype trtype:tv_ci_trigger@\\proj",
                                        "rmtype -rmall trtype:tv_ci_trigger@\\proj",
                                        "lstype trtype:tv_postci_trigger@\\proj"));
}

TEST(PolicyLines, HyperlinkTypeMadeOnceThenReplaced) {
    FakeInterpreter fresh;
    write_policy(settings(1, 1), fresh.runner());
    EXPECT_EQ(fresh.lines.at(0), "lstype hltype:CrmRequest@\\proj");
    // The failed lstype before this line means that the type is new. When lstype succeeds, as in
    // the second half of the test, -replace is added.
    EXPECT_EQ(fresh.lines.at(1), "mkhltype -shared -c " + C + " CrmRequest@\\proj");

    FakeInterpreter again;
    again.existing = {"hltype:CrmRequest@\\proj"};
    write_policy(settings(0, 2), again.runner());
    EXPECT_EQ(again.lines.at(1), "mkhltype -replace -shared -c " + C + " CrmRequest@\\proj");
}

TEST(PolicyLines, PromptingBothWithV1Programs) {
    FakeInterpreter fake;
    write_policy(settings(1, 2), fake.runner());
    std::vector<std::string> expected = {"lstype hltype:CrmRequest@\\proj",
                                         "mkhltype -shared -c " + C + " CrmRequest@\\proj"};
    expected.insert(expected.end(), kRemovalTests.begin(), kRemovalTests.end());
    // An action of several words is quoted to stay one option value, while tvtrigger_unco.exe
    // needs no quotes. The uncheckout action is given no record type, and with V1 on both
    // platforms no post-checkin type is made.
    expected.push_back("mktrtype -c " + C +
                       " -element -all -postop checkout -execwin \"tvtrigger_coci.exe -entitydef defect\" -execunix "
                       "\"tvmx_trigger -entitydef defect\" tv_co_trigger@\\proj");
    expected.push_back("mktrtype -c " + C +
                       " -element -all -preop uncheckout -execwin tvtrigger_unco.exe -execunix tvmx_trigger "
                       "tv_unco_trigger@\\proj");
    expected.push_back("mktrtype -c " + C +
                       " -element -all -preop checkin -execwin \"tvtrigger_coci.exe -required -entitydef defect\" "
                       "-execunix \"tvmx_trigger -required -entitydef defect\" tv_ci_trigger@\\proj");
    EXPECT_THAT(fake.lines, ElementsAreArray(expected));
}

// The trigger-type lines alone (after the hyperlink type and the removals).
std::vector<std::string> type_lines(const PolicySettings& s) {
    FakeInterpreter fake;
    write_policy(s, fake.runner());
    std::vector<std::string> out;
    for (const std::string& l : fake.lines)
        if (l.rfind("mktrtype", 0) == 0) out.push_back(l);
    return out;
}

TEST(PolicyLines, FormsOfTheActions) {
    struct Case {
        const char* what;
        PolicySettings s;
        std::vector<std::string> lines;
    };
    PolicySettings v2 = settings(1, 1, kV2, kV2);
    // With V2 on Windows and V1 on UNIX, checkin types are made for the sake of the V2 side
    // although checkin never prompts.
    PolicySettings silent = settings(1, 0, kV2, kV1);
    PolicySettings central = settings(1, 0, kV2, kV2);
    // A central script is split at its last separator: \\host\share\dir\config.pl gives the folder
    // for the launcher and for -central, and config.pl as the script's name. Without central use
    // the relative path is passed whole to a launcher named without a folder.
    central.windows_central = true;
    central.windows_path = "\\\\host\\share\\dir\\config.pl";
    central.unix_central = true;
    central.unix_path = "/net/dir/config.pl";
    PolicySettings checkout_only_v1 = settings(1, 0);

    // A trigger type carries an action for each platform, so the V1 side, which has nothing to do
    // at this point, gets a command without effect.
    const std::string noop_win = "-execwin \"cmd /c set NULL_V1_TRIGGER=-silent\"";
    const std::string noop_unix = "-execunix \"echo set NULL_V1_TRIGGER=-silent > /dev/null\"";
    const std::string h = "mktrtype -c " + C + " -element -all ";
    // The rows show when each type is made. Checkout and uncheckout types need a checkout policy.
    // Checkin types are made for a checkin policy, and also for checkout-only when a platform uses
    // V2, whose checkin action then gets -silent. The post-checkin type appears only where a
    // platform uses V2.
    Case cases[] = {
        {"V2 on both platforms", v2,
         {h + "-postop checkout -execwin \"tvmx_launch.bat TVMX\\config.pl -entitydef defect\" -execunix "
              "\"tvmx_launch TVMX/config.pl -entitydef defect\" tv_co_trigger@\\proj",
          h + "-preop uncheckout -execwin \"tvmx_launch.bat TVMX\\config.pl\" -execunix \"tvmx_launch "
              "TVMX/config.pl\" tv_unco_trigger@\\proj",
          h + "-preop checkin -execwin \"tvmx_launch.bat TVMX\\config.pl -entitydef defect\" -execunix "
              "\"tvmx_launch TVMX/config.pl -entitydef defect\" tv_ci_trigger@\\proj",
          h + "-postop checkin -execwin \"tvmx_launch.bat TVMX\\config.pl -postop\" -execunix \"tvmx_launch "
              "TVMX/config.pl -postop\" tv_postci_trigger@\\proj"}},
        {"checkout-only: the V2 side is silent, the V1 side a no-op", silent,
         {h + "-postop checkout -execwin \"tvmx_launch.bat TVMX\\config.pl -entitydef defect\" -execunix "
              "\"tvmx_trigger -entitydef defect\" tv_co_trigger@\\proj",
          h + "-preop uncheckout -execwin \"tvmx_launch.bat TVMX\\config.pl\" -execunix tvmx_trigger "
              "tv_unco_trigger@\\proj",
          h + "-preop checkin -execwin \"tvmx_launch.bat TVMX\\config.pl -silent -entitydef defect\" " + noop_unix +
              " tv_ci_trigger@\\proj",
          h + "-postop checkin -execwin \"tvmx_launch.bat TVMX\\config.pl -postop\" " + noop_unix +
              " tv_postci_trigger@\\proj"}},
        {"central scripts", central,
         {h + "-postop checkout -execwin \"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central "
              "\\\\host\\share\\dir -entitydef defect\" -execunix \"/net/dir/tvmx_launch config.pl -central /net/dir "
              "-entitydef defect\" tv_co_trigger@\\proj",
          h + "-preop uncheckout -execwin \"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central "
              "\\\\host\\share\\dir\" -execunix \"/net/dir/tvmx_launch config.pl -central /net/dir\" "
              "tv_unco_trigger@\\proj",
          h + "-preop checkin -execwin \"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -silent -central "
              "\\\\host\\share\\dir -entitydef defect\" -execunix \"/net/dir/tvmx_launch config.pl -silent -central "
              "/net/dir -entitydef defect\" tv_ci_trigger@\\proj",
          h + "-postop checkin -execwin \"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central "
              "\\\\host\\share\\dir -postop\" -execunix \"/net/dir/tvmx_launch config.pl -central /net/dir -postop\" "
              "tv_postci_trigger@\\proj"}},
        {"checkout-only with V1 makes no checkin types", checkout_only_v1,
         {h + "-postop checkout -execwin \"tvtrigger_coci.exe -entitydef defect\" -execunix \"tvmx_trigger "
              "-entitydef defect\" tv_co_trigger@\\proj",
          h + "-preop uncheckout -execwin tvtrigger_unco.exe -execunix tvmx_trigger tv_unco_trigger@\\proj"}},
        {"checkin only, V1 on Windows, V2 on UNIX", settings(0, 1, kV1, kV2),
         {h + "-preop checkin -execwin \"tvtrigger_coci.exe -entitydef defect\" -execunix \"tvmx_launch "
              "TVMX/config.pl -entitydef defect\" tv_ci_trigger@\\proj",
          h + "-postop checkin " + noop_win + " -execunix \"tvmx_launch TVMX/config.pl -postop\" "
              "tv_postci_trigger@\\proj"}},
    };
    for (const Case& c : cases) EXPECT_THAT(type_lines(c.s), ElementsAreArray(c.lines)) << c.what;
}

TEST(PolicyLines, RestrictionsStandBeforeTheTypeName) {
    PolicySettings s = settings(1, 0);
    s.branch_selected = true;
    s.branch_types = {"a", "b"};
    s.element_selected = true;
    s.element_types = {"text_file"};
    for (const std::string& line : type_lines(s)) {
        // The leading blank and the trailing tv_ pin the place: after the actions and right before
        // the type name. List entries are joined by commas without blanks.
        std::size_t at = line.find(" -brtype a,b -eltype text_file tv_");
        EXPECT_NE(at, std::string::npos) << line;
    }
    // The flag decides, not the list: element_types still holds text_file, yet no -eltype is
    // written.
    s.element_selected = false;
    EXPECT_EQ(restriction_text(s), " -brtype a,b");
}

TEST(PolicyLines, FailingTypesAreReportedAndTheRestStillRuns) {
    FakeInterpreter fake;
    fake.existing = {"trtype:tv_ci_trigger@\\proj"};
    fake.failing = {"tv_unco_trigger@", "tv_postci_trigger@"};
    std::vector<unsigned> shown;
    std::vector<unsigned> failures =
        write_policy(settings(1, 1, kV2, kV2), fake.runner(), [&](unsigned id) { shown.push_back(id); });
    // 112 belongs to the uncheckout type and 114 to the post-checkin type, in the order in which
    // their lines ran.
    EXPECT_THAT(failures, ElementsAre(112u, 114u));
    EXPECT_EQ(shown, failures);
    EXPECT_EQ(std::count_if(fake.lines.begin(), fake.lines.end(),
                            [](const std::string& l) { return l.rfind("mktrtype", 0) == 0; }),
              4);
    // Without an existing checkout type the uncheckout type is left in place.
    EXPECT_EQ(std::count(fake.lines.begin(), fake.lines.end(), "rmtype -rmall trtype:tv_unco_trigger@\\proj"), 0);
}

TEST(PolicyLines, NamesWithBlanksStayOneWord) {
    PolicySettings s = settings(1, 0);
    s.vob = "\\my proj";
    s.branch_selected = true;
    s.branch_types = {"rel 1", "dev"};
    FakeInterpreter fake;
    write_policy(s, fake.runner());
    // Only the tag after the @ is quoted, and the branch list is quoted as one word, not name by
    // name. The last line is the uncheckout type, because checkout-only with V1 makes nothing
    // after it.
    EXPECT_EQ(fake.lines.at(0), "lstype hltype:CrmRequest@\"\\my proj\"");
    EXPECT_NE(fake.lines.back().find(" -brtype \"rel 1,dev\" tv_unco_trigger@\"\\my proj\""), std::string::npos)
        << fake.lines.back();
}

TEST(PolicyLines, ValuesThatWouldChangeTheLineAreRefused) {
    struct Case {
        const char* what;
        void (*change)(PolicySettings&);
        bool refused;
    };
    // A record type may hold letters, digits, -, _ and a dot; a blank would split it and a quote
    // would end the action's text early. The quote in the UNIX path passes because a V1 action
    // does not contain that path. A comma inside a branch name would make it read as two types, a
    // and b.
    Case cases[] = {
        {"plain settings", [](PolicySettings&) {}, false},
        {"record type with a blank", [](PolicySettings& s) { s.record_type = "Change Request"; }, true},
        {"record type with a quote", [](PolicySettings& s) { s.record_type = "defect\" -execwin \"evil"; }, true},
        {"record type with a command separator", [](PolicySettings& s) { s.record_type = "defect&calc"; }, true},
        {"record type with - _ . and digits", [](PolicySettings& s) { s.record_type = "mx_change-set.2"; }, false},
        {"Windows path with a quote", [](PolicySettings& s) { s.windows_path = "a\"b"; }, true},
        {"quote in a V1 path that is not written", [](PolicySettings& s) { s.unix_flavour = kV1; s.unix_path = "\""; }, false},
        {"UNIX path with a line break", [](PolicySettings& s) { s.unix_path = "a\nb"; }, true},
        {"VOB tag with a quote", [](PolicySettings& s) { s.vob = "\\p\"q"; }, true},
        {"branch type with a comma", [](PolicySettings& s) { s.branch_types = {"a,b"}; }, true},
    };
    for (const Case& c : cases) {
        // Each row starts from fresh settings with V2 on both platforms, so both paths are in use
        // and no change carries over.
        PolicySettings s = settings(1, 1, kV2, kV2);
        c.change(s);
        EXPECT_EQ(unsafe_value(s).has_value(), c.refused) << c.what;
    }
}

TEST(PolicyLines, ScriptPathsReadBackAsWrittenOrAreRefused) {
    struct Case {
        bool windows;
        const char* path;
        bool central;
        int checkout, checkin;
        bool refused;
    };
    const Case cases[] = {
        {true, "TVMX\\config.pl", false, 1, 0, false},
        {true, "\\\\host\\share\\dir\\config.pl", true, 1, 2, false},
        {false, "/net/tvmx/config.pl", true, 0, 1, false},
        {false, "my\\tvmx\\config.pl", false, 1, 2, false},
        {false, "/opt/d\xc3\xa9" "faut/config.pl", false, 1, 1, false},
        {true, "C:\\Program Files\\tvmx\\config.pl", false, 1, 1, true},
        {false, "/opt/tv mx/config.pl", true, 1, 1, true},
        {true, "C:\\tvmx\\-required\\config.pl", false, 1, 1, true},
        {false, "/opt/tv-silent/config.pl", false, 1, 2, true},
        {true, "\\\\host\\share\\x-central\\config.pl", true, 1, 0, true},
        {false, "tv-entitydef/config.pl", false, 0, 1, true},
        {true, "//host/share/dir/config.pl", true, 1, 1, true},   // read back with '\\' before the file
        {false, "/net/tvmx\\config.pl", true, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PolicySettings s = settings(c.checkout, c.checkin, kV2, kV2);
        s.record_type = "d\xc3\xa9" "faut";
        (c.windows ? s.windows_path : s.unix_path) = c.path;
        (c.windows ? s.windows_central : s.unix_central) = c.central;
        EXPECT_EQ(unreadable_script_path(s), c.refused ? std::optional<std::string>(c.path) : std::nullopt);
        if (c.refused) continue;
        // The definition the page reads back: the checkin type's, as written.
        PlatformActions w = windows_actions(s), u = unix_actions(s);
        ASSERT_TRUE(makes_checkin_type(s));
        std::vector<Action> actions = {{kWindowsAction, checkin_action_text(s, w, silent_windows(s))},
                                       {kUnixAction, checkin_action_text(s, u, silent_unix(s))}};
        for (auto [kind, path, central] : {std::tuple{kWindowsAction, s.windows_path, s.windows_central},
                                           std::tuple{kUnixAction, s.unix_path, s.unix_central}}) {
            FlavourRead read = flavour_of(actions, kind);
            EXPECT_EQ(read.path, path);
            EXPECT_EQ(read.central, central);
        }
        EXPECT_EQ(checkin_policy_of(actions.front().text), c.checkin);
        EXPECT_EQ(record_type_of(actions), s.record_type);
    }
    // A path that is not written (V1, or no policy) is not read back either.
    PolicySettings v1 = settings(1, 1, kV1, kV2);
    v1.windows_path = "C:\\Program Files\\x.pl";
    EXPECT_EQ(unreadable_script_path(v1), std::nullopt);
    PolicySettings none = settings(0, 0, kV2, kV2);
    none.unix_path = "/a b";
    EXPECT_EQ(unreadable_script_path(none), std::nullopt);
}

}  // namespace
}  // namespace tvconfig
