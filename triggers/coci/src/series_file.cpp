/*
 * Stores one answer as a small text file in the temporary folder and reads it back in a later run.
 * The text holds the series id, a line with the number of names, then one name per line, so the
 * formatter and the parser must change together. Writing and reading put that format behind file
 * descriptors, and an empty path counts as no file throughout. A failure to create, write, read or
 * parse comes back as false or nullopt, and the caller decides what happens next.
 */
#include "coci/series_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "win/temp.h"

namespace coci {

namespace {

constexpr std::size_t kTempBuffer = 256;
constexpr std::size_t kMaxFileSize = 1 << 20;

// The next line without its CR LF (or LF); nullopt at the end of the text.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& pos) {
    // An empty line inside the text gives an empty view; nullopt means only that the text is used
    // up. For "a\r\nb" the first call returns "a" and moves pos to 3.
    if (pos >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', pos);
    std::string_view line = end == std::string_view::npos ? text.substr(pos) : text.substr(pos, end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool write_all(int fd, std::string_view data) {
    // One write may take only part of the data, so the loop continues with the rest.
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

std::string format_series_answer(const SeriesAnswer& answer) {
    std::string text = answer.series_id + "\r\n";
    // With two names this line reads " 2 "; the parser strips the blanks again.
    text += " " + std::to_string(answer.names.size()) + " \r\n";
    for (const std::string& name : answer.names) text += name + "\r\n";
    return text;
}

std::optional<SeriesAnswer> parse_series_answer(std::string_view text) {
    std::size_t pos = 0;
    SeriesAnswer answer;
    auto id = next_line(text, pos);
    auto count_line = next_line(text, pos);
    if (!id || !count_line) return std::nullopt;
    answer.series_id = std::string(*id);
    std::string_view count = *count_line;
    while (!count.empty() && (count.front() == ' ' || count.front() == '\t')) count.remove_prefix(1);
    while (!count.empty() && (count.back() == ' ' || count.back() == '\t')) count.remove_suffix(1);
    short n = 0;
    auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // The whole line must be a number that fits a short: "2" passes, while "2x" or "40000" refuses
    // the entire text.
    if (ec != std::errc() || end != count.data() + count.size() || count.empty()) return std::nullopt;
    for (short i = 0; i < n; ++i) {
        auto name = next_line(text, pos);
        if (!name) return std::nullopt;
        answer.names.emplace_back(*name);
    }
    return answer;
}

std::filesystem::path SeriesFileName() {
    char buffer[kTempBuffer + 1] = {};
    DWORD n = GetTempPathA(kTempBuffer, buffer);
    // GetTempPathA returns 0 on failure and the needed length when the buffer is too small; in
    // both cases its contents are unusable.
    if (n == 0 || n > kTempBuffer) return {};
    std::string folder(buffer, n);
    // Either separator ends a folder name here.
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return std::filesystem::path(folder + "tvmxint" + ".tmp");
}

bool write_series_file(const std::filesystem::path& file, const SeriesAnswer& answer) {
    if (file.empty()) return false;
    delete_series_file(file);  // replaces any former file
    std::error_code ec;
    int fd = win::create_exclusive(file, ec);
    if (fd < 0) return false;
    bool ok = write_all(fd, format_series_answer(answer));
    // A write error may surface only at close, so it counts too; a partial file is then removed.
    if (::close(fd) != 0) ok = false;
    if (!ok) delete_series_file(file);
    return ok;
}

std::optional<SeriesAnswer> read_series_file(const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    // O_NOFOLLOW refuses a symbolic link as the last path part, and O_NONBLOCK keeps the open from
    // waiting on a pipe.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    // Checked on the open descriptor, so the answers describe the very file that is read below.
    bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                   (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && std::size_t(st.st_size) <= kMaxFileSize;
    std::string text;
    if (trusted) {
        char chunk[4096];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) trusted = false;
            if (n <= 0) break;
            text.append(chunk, std::size_t(n));
            // The file may grow after fstat, so the limit is enforced on the bytes read as well.
            if (text.size() > kMaxFileSize) {
                trusted = false;
                break;
            }
        }
    }
    ::close(fd);
    if (!trusted) return std::nullopt;
    return parse_series_answer(text);
}

void delete_series_file(const std::filesystem::path& file) {
    if (file.empty()) return;
    std::error_code ec;
    // With an error_code, a file that cannot be removed raises no exception.
    std::filesystem::remove(file, ec);
}

}  // namespace coci
