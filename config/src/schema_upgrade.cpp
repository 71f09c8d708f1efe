#include "schema_upgrade.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "win/process.h"
#include "win/registry.h"
#include "win/temp.h"

namespace tvconfig {

namespace {
constexpr const char* kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr DWORD kValueBuffer = 260;

bool has_control(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}
constexpr const char* kPasswordDescriptorVariable = "TVLOAD_PASSWORD_FD";

// A pipe that holds the password for the programs the batch file starts:
// they inherit its read end; the write end is closed once the password is in,
// so a reader sees its end. Both ends close with the object.
class PasswordPipe {
public:
    PasswordPipe() = default;
    ~PasswordPipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    PasswordPipe(const PasswordPipe&) = delete;
    PasswordPipe& operator=(const PasswordPipe&) = delete;

    // False when no pipe can be made or the password does not fit in it
    // (it is written before any reader starts, so the write must not wait).
    bool hold(const std::string& password) {
        if (::pipe2(fds_, O_CLOEXEC) != 0) return false;
        if (::fcntl(fds_[1], F_SETFL, O_NONBLOCK) != 0) return false;
        std::size_t done = 0;
        while (done < password.size()) {
            ssize_t n = ::write(fds_[1], password.data() + done, password.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        ::close(fds_[1]);
        fds_[1] = -1;
        // Only the read end is handed down to the programs started.
        return ::fcntl(fds_[0], F_SETFD, 0) == 0;
    }
    int read_end() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

}  // namespace

std::string ReadAppPath(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return {};
    char buffer[kValueBuffer] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // A value longer than the buffer makes the query fail with ERROR_MORE_DATA, so it yields an
    // empty string and not a cut path.
    LSTATUS status = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    buffer[kValueBuffer - 1] = '\0';
    return buffer;
}

std::string directory_of(const std::string& path) {
    std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string find_load_tool() {
    std::string tool = ReadAppPath(std::string(kAppPaths) + "tvload.exe");
    if (!tool.empty()) return tool;
    std::string tracker = ReadAppPath(std::string(kAppPaths) + "Tavrel.exe");
    std::size_t at = tracker.find_last_of("\\/");
    if (at == std::string::npos) return {};
    return tracker.substr(0, at + 1) + "tvload.exe";
}

std::string load_tool_command(const std::string& tool, const SchemaValues& v) {
    auto q = [](const std::string& s) { return win::quote_for_command_file(s); };
    return q(tool) + " importintegration " + q(v.user) + " \"\" " + q(v.schema) + " " +
           q(v.record_type) + " morvex 1 tvschema.txt morvexonly " + q(v.form);
}

// For D:\Tv the first line is "@D:", needed because a plain cd does not change the current drive.
// The leading @ keeps each line, and with it the password, from being echoed.
std::string batch_file_text(const std::string& program_dir, const std::string& command) {
    std::size_t colon = program_dir.rfind(':');
    std::string drive = colon == std::string::npos ? std::string() : program_dir.substr(0, colon + 1);
    const std::string crlf = "\r\n";
    return "@" + drive + crlf + "@cd " + win::quote_for_command_file(program_dir) + crlf + "@" + command + crlf + crlf +
           "@if errorlevel 1 pause" + crlf + "@if errorlevel 1 exit 1" + crlf + "@exit 0" + crlf;
}

bool has_control_characters(const SchemaValues& v) {
    return has_control(v.user) || has_control(v.password) || has_control(v.schema) || has_control(v.record_type) ||
           has_control(v.form);
}

int run_batch_file(const std::filesystem::path& temp_dir, const std::string& text, const std::string& password,
                   bool& written) {
    written = false;
    PasswordPipe pipe;
    if (!pipe.hold(password)) return -1;
    const std::filesystem::path path = temp_dir / "tvitmp.bat";
    std::error_code ec;
    std::filesystem::remove(path, ec);   // a former file (or a link planted in its place) goes
    int fd = win::create_exclusive(path, ec);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    if (done != text.size()) {
        std::filesystem::remove(path, ec);
        return -1;
    }
    written = true;
    win::ProcessOptions options;
    options.env[kPasswordDescriptorVariable] = std::to_string(pipe.read_end());
    int status = win::run_command_file(path, options, ec);
    std::filesystem::remove(path, ec);
    return status;
}

}  // namespace tvconfig
