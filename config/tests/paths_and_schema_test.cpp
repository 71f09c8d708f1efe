// Path helpers and the schema upgrade's batch file: found, written, run with
// every typed value as one unchanged argument, and deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform_calls.h"
#include "schema_upgrade.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"
#include "win/text.h"

namespace tvconfig {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Paths, SplitAndKindOfPath) {
    EXPECT_EQ(strip_leaf("\\\\host\\share\\dir\\config.pl").dir, "\\\\host\\share\\dir");
    EXPECT_EQ(strip_leaf("\\\\host\\share\\dir\\config.pl").leaf, "config.pl");
    EXPECT_EQ(strip_leaf("/net/dir/config.pl").dir, "/net/dir");
    EXPECT_EQ(strip_leaf("config.pl").dir, "");
    EXPECT_EQ(strip_leaf("config.pl").leaf, "config.pl");

    struct Case {
        const char* path;
        bool unc, absolute;
    } cases[] = {
        {"\\\\host\\share\\config.pl", true, true}, {"//host/share/x", true, true},
        {"\\\\host", false, true},                   {"\\\\\\x\\y", false, true},
        {"TVMX\\config.pl", false, false},           {"/net/dir/config.pl", false, true},
        {"C:\\scripts\\config.pl", false, true},     {"C:config.pl", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_unc_path(c.path), c.unc) << c.path;
        EXPECT_EQ(is_absolute_path(c.path), c.absolute) << c.path;
        // A UNIX host's absolute paths start at "/": no drive, no backslash root.
        EXPECT_EQ(is_unix_absolute_path(c.path), c.absolute && c.path[0] == '/') << c.path;
    }
}

TEST(SchemaUpgrade, BatchFileLines) {
    SchemaValues v{"admin", "pw", "defaultapp", "defect", "defect"};
    std::string command = load_tool_command("C:\\Tavrel\\tvload.exe", v);
    EXPECT_EQ(command,
              "\"C:\\Tavrel\\tvload.exe\" importintegration \"admin\" \"\" \"defaultapp\" \"defect\" morvex 1 "
              "tvschema.txt morvexonly \"defect\"");
    EXPECT_EQ(batch_file_text("C:\\Program Files\\tvmx", "X"),
              "@C:\r\n@cd \"C:\\Program Files\\tvmx\"\r\n@X\r\n\r\n@if errorlevel 1 pause\r\n@if errorlevel 1 exit "
              "1\r\n@exit 0\r\n");
    EXPECT_EQ(batch_file_text("/opt/tvmx/bin", "X").substr(0, 3), "@\r\n");
}

TEST(SchemaUpgrade, LoadToolFoundThroughAppPaths) {
    tvmx_test::TempHost host;
    ASSERT_EQ(tvmx_test::run("mx", {"host", "init"}).exit_code, 0);
    const std::u16string app_paths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    EXPECT_EQ(find_load_tool(), "");
    // The tool is looked for beside the registered program: the last part of /opt/tavrel/tv is
    // replaced by tvload.exe.
    ASSERT_EQ(win::reg_set_string(HKEY_LOCAL_MACHINE, app_paths + u"Tavrel.exe", u"", u"/opt/tavrel/tv"), ERROR_SUCCESS);
    EXPECT_EQ(find_load_tool(), "/opt/tavrel/tvload.exe");
    ASSERT_EQ(win::reg_set_string(HKEY_LOCAL_MACHINE, app_paths + u"Tavrel.exe", u"", u"tv"), ERROR_SUCCESS);
    EXPECT_EQ(find_load_tool(), "") << "a value without a directory names none";
    // The tool's own entry is enough even while the Tavrel.exe entry names no directory, and its
    // value comes back as it stands, with no .exe added.
    ASSERT_EQ(win::reg_set_string(HKEY_LOCAL_MACHINE, app_paths + u"tvload.exe", u"", u"/x/tvload"), ERROR_SUCCESS);
    EXPECT_EQ(find_load_tool(), "/x/tvload");
}

// A load tool that writes its folder and arguments, one per line, to
// `record`, the password it is handed to `record`.pw, the batch file that runs
// it to `record`.bat, and exits with the code in TOOL_EXIT.
void write_recording_tool(const fs::path& tool, const fs::path& record, const fs::path& batch) {
    const std::string r = record.string();
    tvmx_test::write_file(tool.string(), "#!/bin/sh\npwd > '" + r + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                             r + "'; done\neval \"cat <&$TVLOAD_PASSWORD_FD\" > '" + r + ".pw'\ncat '" +
                                             batch.string() + "' > '" + r + ".bat'\nexit ${TOOL_EXIT:-0}\n");
    ::chmod(tool.c_str(), 0700);
}

TEST(SchemaUpgrade, EveryValueArrivesAsOneUnchangedArgumentAndTheFileGoes) {
    tvmx_test::TempDir dir("tvconfig-schema");
    fs::path tool = dir.path() / "tvload";
    fs::path record = dir.path() / "args.txt";
    fs::path program_dir = dir.path() / "prog dir";
    fs::path temp = dir.path() / "tmp";
    fs::create_directories(program_dir);
    fs::create_directories(temp);
    write_recording_tool(tool, record, temp / "tvitmp.bat");
    fs::path planted = dir.path() / "other";
    tvmx_test::write_file(planted.string(), "keep");
    fs::create_symlink(planted, temp / "tvitmp.bat");   // a former file (here a link) is replaced, never followed

    SchemaValues v{"a b", "p&%\"^!q %PATH% \\\"", "my app", "defect", "my form"};
    for (int exit_code : {0, 3}) {
        setenv("TOOL_EXIT", std::to_string(exit_code).c_str(), 1);
        bool written = false;
        int status = run_batch_file(temp, batch_file_text(program_dir.string(), load_tool_command(tool.string(), v)),
                                    v.password, written);
        unsetenv("TOOL_EXIT");
        EXPECT_TRUE(written);
        EXPECT_EQ(status != 0, exit_code != 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "tvitmp.bat"))) << "the batch file must be deleted";
        EXPECT_EQ(tvmx_test::read_file(planted.string()), "keep");
        EXPECT_EQ(tvmx_test::read_file(record.string()),
                  program_dir.string() + "\nimportintegration\na b\n\nmy app\ndefect\nmorvex\n1\n"
                                         "tvschema.txt\nmorvexonly\nmy form\n");
        // The password comes through the pipe, unchanged, and stands in no file.
        EXPECT_EQ(tvmx_test::read_file(record.string() + ".pw"), v.password);
        std::string batch = tvmx_test::read_file(record.string() + ".bat");
        EXPECT_THAT(batch, HasSubstr("importintegration"));
        EXPECT_THAT(batch, Not(HasSubstr("p&%")));
    }
    EXPECT_TRUE(has_control_characters({"a", "b\r\n@evil", "c", "d", "e"}));
    EXPECT_FALSE(has_control_characters(v));
}

}  // namespace
}  // namespace tvconfig
