/*
 * Runs real child programs to check how processes are started and how command files are
 * interpreted. The child writes its arguments, selected environment variables and current folder
 * to the file named in WIN_TEST_OUT, and the tests compare that report line by line. Later
 * children add to the same file, so it is removed wherever a test needs a fresh report. Splitting
 * and quoting of command lines is tested separately, without starting a process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/process.h"

namespace {

// A final newline does not add an empty line, but empty lines in between are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class Process : public ::testing::Test {
protected:
    tvmx_test::TempDir dir;
    // Built from dir, so dir has to stay declared before it: members are initialised in order of
    // declaration.
    std::string out = (dir.path() / "out.txt").string();
    win::ProcessOptions options() const {
        win::ProcessOptions o;
        o.env["WIN_TEST_OUT"] = out;
        return o;
    }
};

TEST_F(Process, ArgumentsPassThroughUnchanged) {
    // These would be split, expanded or dropped if a shell or a command line string came between
    // caller and child. The empty argument must arrive as well.
    const std::vector<std::string> args = {"two words", "\"quoted\"", "back\\slash\\", "", "$HOME", "*", "a'b", "tab\there",
                                           "line\nbreak", "%PATH%", ";|&"};
    std::error_code ec;
    EXPECT_EQ(win::run_process("win_test_child", args, options(), ec), 0) << ec.message();
    auto lines = lines_of(tvmx_test::read_file(out));
    std::vector<std::string> expected{"start"};
    for (const auto& a : args) {
        // The child prints the length before the text, as in "arg 9 two words", so that an empty
        // argument or trailing characters show up.
        std::string line = "arg " + std::to_string(a.size()) + " " + a;
        // An argument with a line break covers two lines of the report, so the expected text is
        // split in the same way.
        for (const auto& l : lines_of(line + "\n")) expected.push_back(l);
    }
    // Drops what the child reports after its arguments. A report that is too short is padded with
    // empty lines and still fails the comparison.
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
}

TEST_F(Process, ExitCodesEnvironmentAndFolder) {
    std::error_code ec;
    // An exit status has eight bits, so 0 and 255 are the ends of the range.
    for (int code : {0, 1, 5, 255}) {
        auto o = options();
        o.env["WIN_TEST_EXIT"] = std::to_string(code);
        EXPECT_EQ(win::run_process("win_test_child", {}, o, ec), code);
    }
    ::setenv("WIN_TEST_INHERITED", "from parent", 1);
    ::setenv("WIN_TEST_REMOVED", "should go", 1);
    auto o = options();
    o.env["WIN_TEST_SHOW_ENV"] = "WIN_TEST_INHERITED,WIN_TEST_REMOVED,WIN_TEST_ADDED";
    // An entry without a value removes the variable from the child, one with a value sets it, and
    // a variable not mentioned is inherited from the parent.
    o.env["WIN_TEST_REMOVED"] = std::nullopt;
    o.env["WIN_TEST_ADDED"] = "new value";
    o.cwd = dir.path();
    // The runs above reported to the same file.
    std::remove(out.c_str());
    ASSERT_EQ(win::run_process("win_test_child.exe", {}, o, ec), 0) << "a trailing .exe finds the program";
    auto text = tvmx_test::read_file(out);
    // The newline in the search text makes sure that the value ends there and is not just a
    // prefix.
    EXPECT_NE(text.find("env WIN_TEST_INHERITED from parent\n"), std::string::npos) << text;
    EXPECT_NE(text.find("env WIN_TEST_REMOVED (unset)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("env WIN_TEST_ADDED new value\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cwd " + std::filesystem::canonical(dir.path()).string() + "\n"), std::string::npos) << text;
    ::unsetenv("WIN_TEST_INHERITED");
    ::unsetenv("WIN_TEST_REMOVED");

    // -1 lies outside the range of exit codes, so a program that could not be started is not
    // mistaken for one that failed.
    EXPECT_EQ(win::run_process(dir.path() / "missing-program", {}, o, ec), -1);
    EXPECT_TRUE(ec);
}

TEST(CommandLine, SplitAndQuoteRoundTrip) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes may open and close inside a word, and an empty pair makes an empty word. A backslash
    // is ordinary unless it stands before a quote: \" is a literal quote, while \\" is one
    // backslash followed by a closing quote.
    const Case cases[] = {
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"c:\\path\\to\\file", {"c:\\path\\to\\file"}},
        {"\\\"quote\\\"", {"\"quote\""}},
        {"\"ends\\\\\" next", {"ends\\", "next"}},
    };
    for (const auto& c : cases) EXPECT_EQ(win::split_command_line(c.line), c.words) << c.line;

    // Quoting for a command file also doubles percent signs, which the splitter does not undo. The
    // loop below collapses each pair first, so "100%%" becomes "100%" again before splitting.
    for (std::string value : {"plain", "two words", "\"", "a\\\"b", "trail\\", "100%", "%PATH%", "&|<>^", ""}) {
        std::string quoted = win::quote_for_command_file(value);
        std::string unpercent;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            unpercent.push_back(quoted[i]);
            if (quoted[i] == '%' && i + 1 < quoted.size() && quoted[i + 1] == '%') ++i;
        }
        EXPECT_EQ(win::split_command_line("x " + unpercent), (std::vector<std::string>{"x", value})) << value;
    }
}

TEST_F(Process, CommandFile) {
    std::string child = tvmx_test::bin_path("win_test_child");
    std::string sub = (dir.path() / "sub").string();
    std::filesystem::create_directory(sub);
    std::string batch = (dir.path() / "run.bat").string();
    // The first child exits with 0, so both "if errorlevel 1" lines are skipped and "if not
    // errorlevel 1" starts the second child. "exit 0" then ends the file before the last line. The
    // remark, the lone @ and the blank line must have no effect.
    tvmx_test::write_file(batch,
                          "@echo off\r\n"
                          "rem a remark\r\n"
                          "@\r\n"
                          "@cd \"" + sub + "\"\r\n"
                          "@\"" + child + "\" first " + win::quote_for_command_file("100% \"sure\"") + "\r\n"
                          "\r\n"
                          "@if errorlevel 1 pause\r\n"
                          "@if errorlevel 1 exit 1\r\n"
                          "@if not errorlevel 1 \"" + child + "\" second\r\n"
                          "@exit 0\r\n"
                          "\"" + child + "\" never\r\n");
    std::error_code ec;
    EXPECT_EQ(win::run_command_file(batch, options(), ec), 0) << ec.message();
    auto lines = lines_of(tvmx_test::read_file(out));
    std::string cwd = "cwd " + std::filesystem::canonical(sub).string();
    // Both children report the folder set by cd, so it stays in force for later commands. The
    // quoted argument arrives with a single percent sign and its quotes, 11 characters in all.
    EXPECT_EQ(lines, (std::vector<std::string>{"start", "arg 5 first", "arg 11 100% \"sure\"", cwd, "start",
                                               "arg 6 second", cwd}));

    // A failing command ends the file with its status.
    std::remove(out.c_str());
    tvmx_test::write_file(batch, "\"" + child + "\" one\n\"" + child + "\" two\n");
    auto o = options();
    o.env["WIN_TEST_EXIT"] = "3";
    EXPECT_EQ(win::run_command_file(batch, o, ec), 3);
    // One child writes three lines here: start, its argument and its folder.
    EXPECT_EQ(lines_of(tvmx_test::read_file(out)).size(), 3u) << "the second command never ran";

    // The same through the tvcmd program.
    std::remove(out.c_str());
    tvmx_test::RunOptions run_options;
    run_options.env = {{"WIN_TEST_OUT", out}, {"WIN_TEST_EXIT", "4"}};
    // The command file's status has to become the exit code of tvcmd itself.
    EXPECT_EQ(tvmx_test::run("tvcmd", {batch}, run_options).exit_code, 4);
    EXPECT_EQ(lines_of(tvmx_test::read_file(out)).size(), 3u);

    // A command that cannot be started gives -1 and an error code, as does a missing command file,
    // unlike a child that ran and returned 3.
    tvmx_test::write_file(batch, "\"" + (dir.path() / "nothing-here").string() + "\"\n");
    EXPECT_EQ(win::run_command_file(batch, o, ec), -1);
    EXPECT_TRUE(ec);
    EXPECT_EQ(win::run_command_file(dir.path() / "missing.bat", o, ec), -1);
    EXPECT_TRUE(ec);
}

}  // namespace
