// Command lines as the configuration program writes them, run through
// cmdsyn_exec, and the definitions read back with the type-information calls.
#include "morvex/cmd/cmd_api.h"
#include "morvex/cmd/interpreter.h"
#include "morvex/cmd/trigger_terms.h"

#include "morvex/api_support.h"
#include "morvex/imsg.h"
#include "morvex/store/store.h"
#include "tvmx_test/temp_host.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace morvex;

namespace {

// Gives each test a temporary host with one VOB, \proj, holding the branch types a and b. Command
// lines reach the VOB by its tag, the type-information calls by handle_, and store() looks at the
// same data directly, so a test can compare what was written with what is read back.
class Interpreter : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is initialised and the store reset before the first store() call, and the VOB
        // exists before a handle to it is taken.
        Host(host_.root()).init();
        api::reset_store();
        store().create_vob("\\proj", "");
        Vob& vob = store().vob("\\proj");
        EventInfo event = EventInfo::current();
        // The -brtype restrictions in the tests name these two types. They have to exist
        // beforehand, because mktrtype refuses a restriction to an unknown type with kNotFound.
        for (const char* name : {"a", "b"}) {
            TypeRecord t;
            t.object.mtype = kMtBranchType;
            t.object.name = name;
            vob.create_type(t, event);
        }
        // Results of the listing and information calls are placed in this area, so the tests need
        // not free the id and name arrays one by one; TearDown drops them together.
        area_ = stg_create_area(4096);
        handle_ = cmd::vob_handle("\\proj");
    }
    void TearDown() override {
        stg_delete_area(&area_);
        api::reset_store();
    }
    Store& store() { return api::store(); }

    // The Windows and UNIX texts, operations, flag and restrictions of a trigger type.
    struct Read {
        std::vector<std::pair<unsigned, std::string>> actions;
        std::vector<int> operations;
        bool preop = false;
        bool all = false;
        std::vector<std::pair<int, std::string>> restrictions;   // kind, type name
        std::string comment;
    };
    // Looks the trigger type up by name, with 0 for the id, and copies everything into standard
    // containers, so the result outlives the platform's structure. It works for trigger types in
    // \proj only.
    Read read_trigger(const char* name) {
        cmd_type_info_t info;
        EXPECT_EQ(cmd_utl_get_type_info(name, handle_, 0, kMtTriggerType, 1, area_, &info), 0) << name;
        Read r;
        // The failed EXPECT above does not end the function. An empty Read lets the caller's
        // comparisons fail instead of following a null pointer.
        if (!info.trtype) return r;
        r.comment = info.comment;
        r.preop = info.trtype->first_flag != 0;
        r.all = info.trtype->second_flag != 0;
        for (int i = 0; i < info.trtype->action_count; ++i)
            r.actions.emplace_back(info.trtype->actions[i].kind, info.trtype->actions[i].text);
        // Operation n is bit (n - 1) % 32 of word (n - 1) / 32: operation 1 is bit 0 of word 0, 33
        // is bit 0 of word 1, and 112 is bit 15 of word 3. The scan goes upwards, so the
        // operations come out in numeric order whatever the order on the command line.
        for (int op = 1; op <= 112; ++op)
            if (info.trtype->operations[(op - 1) / 32] & (1u << ((op - 1) % 32))) r.operations.push_back(op);
        for (int i = 0; i < info.trtype->restriction_count; ++i) {
            // A restriction holds the database id of its type, so the name is fetched from the
            // store. An id with no type behind it becomes "?", which makes the comparison fail
            // visibly.
            auto type = store().vob("\\proj").type(info.trtype->restrictions[i].second);
            r.restrictions.emplace_back(info.trtype->restrictions[i].first, type ? type->name() : "?");
        }
        // Everything needed has been copied into r by now. The free call must also null the
        // pointer it released, which the next check confirms.
        cmd_utl_free_type_info(&info);
        EXPECT_EQ(info.trtype, nullptr);
        return r;
    }

    tvmx_test::TempHost host_;
    stg_area_t area_ = 0;
    vob_t handle_ = 0;
};

// The constants are repeated as unsigned so that they fit the pairs in Read::actions without a
// narrowing conversion in the braces.
constexpr unsigned kWin = cmd::kActionExecWin;
constexpr unsigned kUnix = cmd::kActionExecUnix;

}  // namespace

// Each row is written by cmdsyn_exec, read back, compared and removed again. The removal matters
// to the table itself: tv_co_trigger, for one, is defined by two rows, and without -replace the
// second would meet an existing type. The element types text_file and file are not created in
// SetUp, so a new VOB has to bring them along.
TEST_F(Interpreter, ConfigurationLinesReadBackExactly) {
    // Despite its name this text is expected under kUnix in the third row: the action text is kept
    // as given, whichever platform it is filed under.
    const char* noop_win = "cmd /c set NULL_V1_TRIGGER=-silent";
    const char* noop_unix = "echo set NULL_V1_TRIGGER=-silent > /dev/null";
    struct Case {
        const char* line;
        // The name repeats the one in the line so that the type can be read back and removed; the
        // two have to agree.
        const char* name;
        bool preop;
        int op;
        std::vector<std::pair<unsigned, std::string>> actions;
        std::vector<std::pair<int, std::string>> restrictions;
    } cases[] = {
        {"mktrtype -c \"Tavrel Integration\" -element -all -postop checkout -execwin \"tvtrigger_coci.exe "
         "-entitydef defect\" -execunix \"tvmx_trigger -entitydef defect\" tv_co_trigger@\\proj",
         "tv_co_trigger", false, cmd::kOpCheckout,
         {{kWin, "tvtrigger_coci.exe -entitydef defect"}, {kUnix, "tvmx_trigger -entitydef defect"}}, {}},
        {"mktrtype -c \"Tavrel Integration\" -element -all -preop uncheckout -execwin tvtrigger_unco.exe "
         "-execunix tvmx_trigger -brtype a,b tv_unco_trigger@\\proj",
         "tv_unco_trigger", true, cmd::kOpUncheckout,
         {{kWin, "tvtrigger_unco.exe"}, {kUnix, "tvmx_trigger"}},
         {{kMtBranchType, "a"}, {kMtBranchType, "b"}}},
        {"mktrtype -c \"Tavrel Integration\" -element -all -preop checkin -execwin \"tvtrigger_coci.exe "
         "-required -entitydef Change Request\" -execunix \"cmd /c set NULL_V1_TRIGGER=-silent\" -eltype "
         "text_file tv_ci_trigger@\\proj",
         "tv_ci_trigger", true, cmd::kOpCheckin,
         {{kWin, "tvtrigger_coci.exe -required -entitydef Change Request"}, {kUnix, noop_win}},
         {{kMtElementType, "text_file"}}},
        {"mktrtype -c \"Tavrel Integration\" -element -all -postop checkin -execwin "
         "\"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central \\\\host\\share\\dir -postop\" -execunix "
         "\"echo set NULL_V1_TRIGGER=-silent > /dev/null\" tv_postci_trigger@\\proj",
         "tv_postci_trigger", false, cmd::kOpCheckin,
         {{kWin, "\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central \\\\host\\share\\dir -postop"},
          {kUnix, noop_unix}},
         {}},
        // Both platforms on the launcher script.
        {"mktrtype -c \"Tavrel Integration\" -element -all -postop checkout -execwin \"tvmx_launch.bat "
         "TVMX\\config.pl -entitydef defect\" -execunix \"tvmx_launch TVMX/config.pl -entitydef defect\" "
         "tv_co_trigger@\\proj",
         "tv_co_trigger", false, cmd::kOpCheckout,
         {{kWin, "tvmx_launch.bat TVMX\\config.pl -entitydef defect"}, {kUnix, "tvmx_launch TVMX/config.pl -entitydef defect"}},
         {}},
        // The quoted uncheckout actions with central scripts, both restrictions.
        {"mktrtype -c \"Tavrel Integration\" -element -all -preop uncheckout -execwin "
         "\"\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central \\\\host\\share\\dir\" -execunix "
         "\"/net/dir/tvmx_launch config.pl -central /net/dir\" -brtype b,a -eltype text_file,file "
         "tv_unco_trigger@\\proj",
         "tv_unco_trigger", true, cmd::kOpUncheckout,
         {{kWin, "\\\\host\\share\\dir\\tvmx_launch.bat config.pl -central \\\\host\\share\\dir"},
          {kUnix, "/net/dir/tvmx_launch config.pl -central /net/dir"}},
         {{kMtBranchType, "b"}, {kMtBranchType, "a"}, {kMtElementType, "text_file"}, {kMtElementType, "file"}}},
        // Checkout-only with Windows on the launcher: silent checkin, UNIX no-op.
        {"mktrtype -c \"Tavrel Integration\" -element -all -preop checkin -execwin \"tvmx_launch.bat "
         "TVMX\\config.pl -silent -entitydef defect\" -execunix \"echo set NULL_V1_TRIGGER=-silent > /dev/null\" "
         "tv_ci_trigger@\\proj",
         "tv_ci_trigger", true, cmd::kOpCheckin,
         {{kWin, "tvmx_launch.bat TVMX\\config.pl -silent -entitydef defect"}, {kUnix, noop_unix}},
         {}},
    };
    for (const Case& c : cases) {
        // A line that fails ends the test here, since there would be nothing to read back.
        ASSERT_EQ(cmdsyn_exec(c.line, area_), 0) << c.line;
        Read r = read_trigger(c.name);
        EXPECT_EQ(r.comment, "Tavrel Integration") << c.name;
        EXPECT_EQ(r.preop, c.preop) << c.name;
        // There is no column for this flag because every line in the table carries -all, also the
        // ones with restrictions.
        EXPECT_TRUE(r.all) << c.name;
        EXPECT_EQ(r.operations, std::vector<int>{c.op}) << c.name;
        EXPECT_EQ(r.actions, c.actions) << c.line;
        // Order counts: "-brtype b,a -eltype text_file,file" must give b, a, text_file, file and
        // not a sorted list.
        EXPECT_EQ(r.restrictions, c.restrictions) << c.line;
        // The configuration program's removal before it writes a policy again.
        std::string name = c.name;
        // lstype serves as the existence test: 0 while the type is there and kNotFound once rmtype
        // has taken it away.
        EXPECT_EQ(cmdsyn_exec(("lstype trtype:" + name + "@\\proj").c_str(), area_), 0);
        EXPECT_EQ(cmdsyn_exec(("rmtype -rmall trtype:" + name + "@\\proj").c_str(), area_), 0);
        EXPECT_EQ(cmdsyn_exec(("lstype trtype:" + name + "@\\proj").c_str(), area_), kNotFound);
    }
}

// Three trigger types are made and the middle one is removed, so the listing must close the gap
// and keep the order of the two that remain.
TEST_F(Interpreter, TypeListGivesIdsAndNamesInCreationOrder) {
    for (const char* name : {"tv_co_trigger", "tv_unco_trigger", "tv_ci_trigger"}) {
        std::string line = std::string("mktrtype -nc -element -all -postop checkout -execwin x ") + name + "@\\proj";
        ASSERT_EQ(cmdsyn_exec(line.c_str(), area_), 0);
    }
    ASSERT_EQ(cmdsyn_exec("rmtype trtype:tv_unco_trigger@\\proj", area_), 0);
    // The handle the platform resolves a tag to serves here as it stands.
    vob_t resolved = 0;
    // The VOB was created as \proj and is asked for as /proj, so both spellings of the tag have to
    // lead to the same handle.
    ASSERT_EQ(vob_resolve_vob("/proj", 0, &resolved), 0);
    EXPECT_EQ(resolved, handle_);
    dbid_t* ids = nullptr;
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(cmd_utl_get_types(area_, resolved, kMtTriggerType, 0, &ids, &names, &count), 0);
    // Asserted, because the checks below index both arrays. Entry i of ids and entry i of names
    // describe the same type.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "tv_co_trigger");
    EXPECT_STREQ(names[1], "tv_ci_trigger");
    Vob& vob = store().vob("\\proj");
    EXPECT_EQ(ids[0], vob.find_type(kMtTriggerType, "tv_co_trigger")->dbid());
    EXPECT_EQ(ids[1], vob.find_type(kMtTriggerType, "tv_ci_trigger")->dbid());
    // Branch types by the same call, with the ids the restrictions carry.
    ASSERT_EQ(cmd_utl_get_types(area_, handle_, kMtBranchType, 0, &ids, &names, &count), 0);
    std::vector<std::string> branch_names(names, names + count);
    // Searched for and not expected at a fixed place, since the test does not rely on a and b
    // being the VOB's only branch types.
    EXPECT_NE(std::find(branch_names.begin(), branch_names.end(), "a"), branch_names.end());
    cmd_type_info_t info;
    // With a null name the type is looked up by its id, the opposite of read_trigger, which passes
    // a name and 0.
    ASSERT_EQ(cmd_utl_get_type_info(nullptr, handle_, ids[0], kMtBranchType, 1, area_, &info), 0);
    EXPECT_STREQ(info.name, names[0]);
    cmd_utl_free_type_info(&info);
}

TEST_F(Interpreter, ReplacingATriggerTypeKeepsItsIdAndTakesTheNewDefinition) {
    ASSERT_EQ(cmdsyn_exec("mktrtype -c old -element -all -postop checkout -execwin \"tvtrigger_coci.exe -entitydef "
                          "defect\" -brtype a tv_co_trigger@\\proj",
                          area_),
              0);
    // The id is noted before the replacement so that it can be compared afterwards; the branch
    // type listing test shows ids being used for lookups, so a changed id would break such
    // callers.
    Dbid id = store().vob("\\proj").find_type(kMtTriggerType, "tv_co_trigger")->dbid();
    ASSERT_EQ(cmdsyn_exec("mktrtype -replace -c new -element -all -preop checkin,uncheckout -execunix "
                          "\"tvmx_trigger -entitydef Change Request\" tv_co_trigger@\\proj",
                          area_),
              0);
    Read r = read_trigger("tv_co_trigger");
    EXPECT_EQ(store().vob("\\proj").find_type(kMtTriggerType, "tv_co_trigger")->dbid(), id);
    EXPECT_EQ(r.comment, "new");
    EXPECT_TRUE(r.preop);
    // Both names of the comma list "checkin,uncheckout" must arrive in the one definition.
    EXPECT_EQ(r.operations, (std::vector<int>{cmd::kOpCheckin, cmd::kOpUncheckout}));
    // The old definition had a Windows action and a restriction to branch type a. Neither is named
    // in the new line, so both must be gone: a replacement does not merge with what was there.
    EXPECT_EQ(r.actions, (std::vector<std::pair<unsigned, std::string>>{{kUnix, "tvmx_trigger -entitydef Change Request"}}));
    EXPECT_TRUE(r.restrictions.empty());
    // -replace needs an existing type and does not fall back to creating one.
    EXPECT_EQ(cmdsyn_exec("mktrtype -replace -nc -element -all -postop checkout -execwin x nosuch@\\proj", area_),
              kNotFound);
}

TEST_F(Interpreter, HyperlinkTypeLifecycleOfTheConfigurationProgram) {
    EXPECT_NE(cmdsyn_exec("lstype hltype:CrmRequest@\\proj", area_), 0);
    ASSERT_EQ(cmdsyn_exec("mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj", area_), 0);
    EXPECT_EQ(cmdsyn_exec("lstype hltype:CrmRequest@\\proj", area_), 0);
    // Making the type a second time without -replace is a duplicate, and the next line shows the
    // same command going through with it.
    EXPECT_EQ(cmdsyn_exec("mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj", area_), kDuplicate);
    ASSERT_EQ(cmdsyn_exec("mkhltype -replace -shared -c \"Tavrel Integration\" CrmRequest@\\proj", area_), 0);
    cmd_type_info_t info;
    ASSERT_EQ(cmd_utl_get_type_info("CrmRequest", handle_, 0, kMtHyperlinkType, 1, area_, &info), 0);
    EXPECT_STREQ(info.comment, "Tavrel Integration");
    EXPECT_EQ(info.shared, 1);
    // Only trigger types have trigger data; for another kind the pointer must be null, and
    // read_trigger depends on that to tell the cases apart.
    EXPECT_EQ(info.trtype, nullptr);
    cmd_utl_free_type_info(&info);
    // Removed under the tag /proj although it was made under \proj.
    ASSERT_EQ(cmdsyn_exec("rmtype hltype:CrmRequest@/proj", area_), 0);
    EXPECT_EQ(cmdsyn_exec("lstype hltype:CrmRequest@\\proj", area_), kNotFound);
}

TEST_F(Interpreter, RemovingWithRmallTakesTheHyperlinksAlong) {
    ASSERT_EQ(cmdsyn_exec("mkhltype -nc CrmRequest@\\proj", area_), 0);
    Vob& vob = store().vob("\\proj");
    Dbid type = vob.find_type(kMtHyperlinkType, "CrmRequest")->dbid();
    Dbid root = vob.info().vob_object;
    // One hyperlink of the type, starting from the VOB's own object, is enough to put the type in
    // use.
    vob.create_hyperlink(type, ObjectRef{{}, root}, ObjectRef{}, "defect", "SAMPL1", EventInfo::current());
    EXPECT_NE(cmdsyn_exec("rmtype hltype:CrmRequest@\\proj", area_), 0);   // still in use
    // A refused removal must leave the type in place, otherwise the -rmall step would have nothing
    // to prove.
    EXPECT_TRUE(vob.find_type(kMtHyperlinkType, "CrmRequest"));
    ASSERT_EQ(cmdsyn_exec("rmtype -rmall hltype:CrmRequest@\\proj", area_), 0);
    EXPECT_FALSE(vob.find_type(kMtHyperlinkType, "CrmRequest"));
}

// Each row must return its code, put out at least one message and leave the VOB as it was. The
// messages are caught by replacing the redirect procedures for the length of the table.
TEST_F(Interpreter, BadLinesFailWithAMessageAndChangeNothing) {
    std::vector<std::string> lines;
    imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
    // All classes share one procedure, so a message is caught whatever its class. The lambda
    // captures nothing and reaches the vector through the context pointer instead.
    for (auto& p : procs) p = [](void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); };
    imsg_redirect_proc_t saved[IMSG_PROC_COUNT];
    void* saved_context = nullptr;
    // The current procedures and their context are fetched before the new ones are set, as they
    // could not be restored otherwise.
    ASSERT_EQ(imsg_get_redirect_procs(IMSG_PROC_COUNT, saved, &saved_context), 0);
    imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, &lines);
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"mktrtype -element -all -postop checkout -execwin \"unterminated tv@\\proj", kFailed},
        {"mktrtype -c x -element -all -postop checkout -execwin y -brtype nosuch tv@\\proj", kNotFound},
        {"mktrtype -c x -element -all -postop checkout -execwin y tv@\\nowhere", kNotFound},
        {"rmtype trtype:nosuch@\\proj", kNotFound},
        {"frob", kFailed},
        // The second name fails, so the first is not made either.
        {"mklbtype -nc REL9@\\proj REL9@\\proj", kDuplicate},
        {"mkbrtype -nc dev@\\proj dev@\\nowhere", kNotFound},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a message from an earlier row cannot satisfy the check for
        // this one.
        lines.clear();
        EXPECT_EQ(cmdsyn_exec(c.line, area_), c.code) << c.line;
        EXPECT_FALSE(lines.empty()) << c.line;
    }
    // The registered context points at the local vector, so it must be replaced before the test
    // returns. Between setting and restoring there are only EXPECT checks, which do not leave the
    // function early.
    imsg_set_redirect_procs(saved, IMSG_PROC_COUNT, saved_context);
    // REL9 is valid the first time it appears on its line and dev is valid in \proj; their absence
    // shows that a line with several operands is carried out wholly or not at all.
    EXPECT_FALSE(store().vob("\\proj").find_type(kMtLabelType, "REL9"));
    EXPECT_FALSE(store().vob("\\proj").find_type(kMtBranchType, "dev"));
    dbid_t* ids = nullptr;
    char** names = nullptr;
    // Starts at -1 so that the 0 below can only have been written by the call.
    int count = -1;
    ASSERT_EQ(cmd_utl_get_types(area_, handle_, kMtTriggerType, 0, &ids, &names, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(cmd_utl_get_types(0, handle_, kMtTriggerType, 0, &ids, &names, &count), 0);   // no area
    EXPECT_EQ(count, 0);
    cmd_type_info_t info;
    EXPECT_EQ(cmd_utl_get_type_info("nosuch", handle_, 0, kMtTriggerType, 1, area_, &info), kNotFound);
    // info was never initialised here, so the null name shows that the call clears the structure
    // even when it fails.
    EXPECT_EQ(info.name, nullptr);
}
