// Message redirection, message printing by table position, and the
// internal-error log.
#include "morvex/imsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/rgy.h"
#include "morvex/tbs.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Tests that printed messages are split into lines and sent to the redirection procedure of their
// class, and that internal errors are both logged and shown. Recorder installs a set of recording
// procedures, each of which appends a Line with its own index, the context and the text to the
// list behind g_lines. Tests then compare that list with what they expect. Procedures and g_lines
// are shared by the whole process, so a Recorder must be destroyed before the state it replaced
// applies again.
struct Line {
    int procedure;
    void* context;
    std::string text;
    bool operator==(const Line&) const = default;
};

// Redirect procedures are plain function pointers and cannot carry a Recorder, so they find the
// active list here. It must be set whenever recording procedures are installed.
std::vector<Line>* g_lines = nullptr;

// Each N makes a separate function, which is how a recorded line can tell which slot of the
// procedure set was called.
template <int N>
void record(void* context, const char* line) {
    g_lines->push_back({N, context, line});
}

// Installs eleven recording procedures for the scope and puts back what was
// installed before.
class Recorder {
public:
    explicit Recorder(void* context = nullptr) {
        // The old set has to be read before the new one is installed, or the destructor would
        // restore the recorders themselves.
        EXPECT_EQ(imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_, &saved_context_), 0);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT] = {record<0>, record<1>, record<2>, record<3>,
                                                      record<4>, record<5>, record<6>, record<7>,
                                                      record<8>, record<9>, record<10>};
        g_lines = &lines;
        EXPECT_EQ(imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, context), 0);
    }
    ~Recorder() {
        // The procedures go back first, so no recording procedure is installed by this object once
        // g_lines is null.
        imsg_set_redirect_procs(saved_, IMSG_PROC_COUNT, saved_context_);
        g_lines = nullptr;
    }
    std::vector<Line> lines;

private:
    imsg_redirect_proc_t saved_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
};

// The second text holds two lines and the third has no line end, to cover splitting and unfinished
// lines.
const char* const kTexts[] = {"Unable to mount: %s\n", "%d of %d\nsecond line\n", "no line end"};
const std::uint16_t kIds[] = {60, 61, 62};
const msg_table kTable = {"test_lib", "test", 9, 3, kTexts, kIds};

TEST(Messages, LinesReachTheProcedureOfTheirClassWithTheContext) {
    int context = 0;
    Recorder r(&context);
    imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "busy");
    // One call gives two recorded lines, "3 of 4" and "second line", each with its own line end
    // and both on the same procedure.
    imsg_print(IMSG_CLASS_WARNING, &kTable, 1, 3, 4);
    imsg_print(IMSG_CLASS_INFO, &kTable, 2);
    // Position -1 takes no text from the table: the second argument is then the format itself.
    imsg_print(IMSG_CLASS_ERROR_CONT, "trace %s:%d\n", -1, "a", 7);
    const std::vector<Line> expected = {
        {6, &context, "Unable to mount: busy\n"},
        {4, &context, "3 of 4\n"},
        {4, &context, "second line\n"},
        {0, &context, "no line end"},
        {7, &context, "trace a:7\n"},
    };
    EXPECT_EQ(r.lines, expected);
}

// Valid positions are 0 to 2, so 3 is just past the end and -2 is neither a position nor the
// direct format marker. Each bad call gives one line on the error procedure, although the class
// asked for was information.
TEST(Messages, BadPositionsAndTablesAreReportedNotRead) {
    Recorder r;
    imsg_print(IMSG_CLASS_INFO, &kTable, 3);
    imsg_print(IMSG_CLASS_INFO, &kTable, -2);
    imsg_print(IMSG_CLASS_INFO, nullptr, 0);
    ASSERT_EQ(r.lines.size(), 3u);
    for (const auto& l : r.lines) EXPECT_EQ(l.procedure, IMSG_CLASS_ERROR) << l.text;
    EXPECT_NE(r.lines[0].text.find("position 3"), std::string::npos);
}

TEST(Messages, ProceduresAreRestoredAndNullRestoresTheDefault) {
    imsg_redirect_proc_t before[IMSG_PROC_COUNT];
    void* before_context = nullptr;
    ASSERT_EQ(imsg_get_redirect_procs(IMSG_PROC_COUNT, before, &before_context), 0);
    {
        Recorder outer;
        {
            Recorder inner;
            imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "inner");
            EXPECT_EQ(inner.lines.size(), 1u);
        }
        // The inner recorder put the outer procedures back; they point at the
        // inner list no more, so re-point them at the outer one.
        g_lines = &outer.lines;
        imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "outer");
        EXPECT_EQ(outer.lines, (std::vector<Line>{{6, nullptr, "Unable to mount: outer\n"}}));
    }
    imsg_redirect_proc_t after[IMSG_PROC_COUNT];
    // Starts with an address that differs from the expected context, so the final check fails if
    // the call does not write it.
    void* after_context = &before;
    ASSERT_EQ(imsg_get_redirect_procs(IMSG_PROC_COUNT, after, &after_context), 0);
    for (int i = 0; i < IMSG_PROC_COUNT; ++i) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(after_context, before_context);

    // A null set installs the platform's defaults again.
    {
        // This Recorder makes the installed set differ from the defaults, so the null set has
        // something to replace. Its destructor then puts the earlier procedures back.
        Recorder r;
        ASSERT_EQ(imsg_set_redirect_procs(nullptr, IMSG_PROC_COUNT, nullptr), 0);
        imsg_redirect_proc_t now[IMSG_PROC_COUNT];
        void* ctx = nullptr;
        imsg_get_redirect_procs(IMSG_PROC_COUNT, now, &ctx);
        for (int i = 0; i < IMSG_PROC_COUNT; ++i) EXPECT_EQ(now[i], before[i]) << "default procedure " << i;
    }
    // Twelve is one more than the eleven procedures of a set, so the count is refused.
    EXPECT_EQ(imsg_set_redirect_procs(nullptr, 12, nullptr), TBS_ST_ERROR);
    EXPECT_EQ(imsg_get_redirect_procs(IMSG_PROC_COUNT, nullptr, nullptr), TBS_ST_ERROR);
}

TEST(Messages, AFailingCallPrintsItsReasonThroughTheProcedures) {
    tvmx_test::TempHost host;   // never initialised
    // Drops the store an earlier test may have opened, so the call has to look at the
    // uninitialised host.
    morvex::api::reset_store();
    Recorder r;
    const char* region = nullptr;
    EXPECT_EQ(rgy_get_default_region(&region), TBS_ST_NO_HOST);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].procedure, IMSG_CLASS_ERROR);
    EXPECT_NE(r.lines[0].text.find("not initialised"), std::string::npos) << r.lines[0].text;
    EXPECT_EQ(r.lines[0].text.back(), '\n');
    // Keeps later tests from meeting a store tied to this temporary host.
    morvex::api::reset_store();
}

TEST(Messages, StyleCharactersAreStripped) {
    char out[16];
    // The control characters 1, 2 and 4 vanish and the rest moves together. Three-digit octal
    // escapes are needed here, since a hexadecimal one would swallow the b of "bold".
    imsg_strip_style_chars(out, "\001bold\002 text\004");
    EXPECT_STREQ(out, "bold text");
}

TEST(InternalErrors, LoggedInTheHostAndShownWithoutTouchingTheCaller) {
    tvmx_test::TempHost host;
    morvex::Host(host.root()).init();
    Recorder r;
    // Set to a known value, because logging does file work that could change errno and the caller
    // must not notice.
    errno = 0;
    tbs_log_int_error("mntrpc", &kTable, 1, "\\lib\\mount.c", 42, 0, 5, 6);
    // Position 9 lies outside the table, yet the error still gets its own log entry and one shown
    // line.
    tbs_log_int_error("mntrpc", &kTable, 9, "x.c", 1, 0);
    EXPECT_EQ(errno, 0);
    std::string log = tvmx_test::read_file((host.root() / "morvex/log/internal_errors.log").string());
    // In the log the line break inside the message becomes a space, so one entry stays on one
    // line.
    EXPECT_NE(log.find("mntrpc\t\\lib\\mount.c:42\t5 of 6 second line"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "one line per entry";
    // The first error shows two lines and the second one, which makes three, against two entries
    // in the log.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0], (Line{6, nullptr, "Internal error in mntrpc: 5 of 6\n"}));
    EXPECT_EQ(r.lines[1].text, "second line\n");

    // A host folder that does not exist is not made by logging.
    const auto missing = host.root() / "not-a-host";
    setenv("TVMX_HOST", missing.c_str(), 1);
    tbs_log_int_error("mntrpc", &kTable, 0, "x.c", 1, 0, "shown only");
    // The variable returns to the real temporary host before the checks, so nothing later runs
    // against the missing folder.
    setenv("TVMX_HOST", host.str().c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(r.lines.back().text, "Internal error in mntrpc: Unable to mount: shown only\n");
}

}  // namespace
