#pragma once
// The schema upgrade: finding the tracker's load tool, writing the batch
// file that runs it on the schema description beside this program, and
// running it. Each value the user typed reaches the load tool as exactly one
// argument with its text unchanged; nothing of it is ever read as a command.
// The password is the exception: it stands on no command line and in no file
// (any local user can list a process's arguments). The load tool reads it from
// a pipe that it inherits, named by TVLOAD_PASSWORD_FD.
#include <filesystem>
#include <string>
#include <vector>

namespace tvconfig {

struct SchemaValues {
    std::string user;
    std::string password;
    std::string schema;
    std::string record_type;
    std::string form;
};

// The default value of an HKEY_LOCAL_MACHINE key; empty on any failure.
std::string ReadAppPath(const std::string& key);

// Where the load tool is: the App Paths entry of tvload.exe, else the
// directory of Tavrel.exe's entry and the tool's name. Empty when neither
// names a directory.
std::string find_load_tool();

// The directory part of a path, up to its last separator ('\' or '/').
std::string directory_of(const std::string& path);

// The command line of the batch file: the tool in quotes, then its arguments.
// The password's place holds an empty argument (see run_batch_file).
std::string load_tool_command(const std::string& tool, const SchemaValues& v);
// The batch file's lines (each ends with CR LF).
std::string batch_file_text(const std::string& program_dir, const std::string& command);

// True when a value holds a character that a batch line cannot carry
// (line breaks and other control characters).
bool has_control_characters(const SchemaValues& v);

// Writes `text` as <temp>/tvitmp.bat (a former file is replaced; the new one
// is made exclusively, readable by its owner only), runs it through the
// command processor, waits and deletes it. The programs it starts inherit the
// read end of a pipe holding `password`, and its number in the environment
// variable TVLOAD_PASSWORD_FD. Returns the batch file's exit status, or -1
// when the file cannot be written (`written` false) or run, or the password
// cannot be handed down.
int run_batch_file(const std::filesystem::path& temp_dir, const std::string& text, const std::string& password,
                   bool& written);

}  // namespace tvconfig
