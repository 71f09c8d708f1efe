#include "src/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>

namespace ui::detail {

namespace {

std::string trim(const std::string& s) {
    // A carriage return counts as blank, so files with Windows line endings parse the same way.
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits off the first blank-separated word.
std::string take_word(std::string& rest) {
    // The remainder is left trimmed, so callers can use rest.empty() to detect stray words after
    // the last argument.
    rest = trim(rest);
    std::size_t end = rest.find_first_of(" \t");
    std::string word = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : trim(rest.substr(end));
    return word;
}

std::string unquote(const std::string& s) {
    // Removes one outer pair, which lets a value keep blanks at its ends. Quotes inside stay, and
    // there are no escapes.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

bool is_number(const std::string& s) {
    if (s.empty()) return false;
    // A lone minus is rejected, and so is a leading plus.
    std::size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A control id: a number that fits an int.
bool is_control_id(const std::string& s) {
    // The longest int, -2147483648, has 11 characters. The limit keeps std::stoll from
    // overflowing; 99999999999 passes it and then fails the range test.
    if (!is_number(s) || s.size() > 11) return false;
    long long v = std::stoll(s);
    return v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

bool parse_script_text(const std::string& text, const std::string& path, Script& out, std::string& error) {
    static const std::set<std::string> with_id_and_value = {"set", "select", "addselect", "expand"};
    static const std::set<std::string> with_id = {"click", "focus", "dropdown"};
    static const std::set<std::string> with_key = {"window", "page", "tab"};
    out.path = path;
    out.lines.clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        ScriptLine sl;
        sl.number = number;
        sl.source = line;
        std::string rest = line;
        sl.verb = take_word(rest);
        if (with_key.count(sl.verb)) {
            sl.value = unquote(rest);
            if (sl.value.empty()) return fail(sl.verb + " needs a title, a template id or *");
        } else if (with_id_and_value.count(sl.verb)) {
            sl.id = take_word(rest);
            if (!is_control_id(sl.id)) return fail(sl.verb + " needs a control id");
            sl.value = unquote(rest);
        } else if (with_id.count(sl.verb)) {
            sl.id = take_word(rest);
            if (!is_control_id(sl.id) || !rest.empty()) return fail(sl.verb + " takes one control id");
        } else if (sl.verb == "check") {
            sl.id = take_word(rest);
            std::string v = take_word(rest);
            if (!is_control_id(sl.id) || (v != "0" && v != "1") || !rest.empty())
                return fail("check needs a control id and 0 or 1");
            sl.flag = v == "1";
        } else if (sl.verb == "checkitem") {
            sl.id = take_word(rest);
            std::string v = take_word(rest);
            if (!is_control_id(sl.id) || (v != "0" && v != "1"))
                return fail("checkitem needs a control id, 0 or 1, and the item's text");
            sl.flag = v == "1";
            sl.value = unquote(rest);
        } else if (sl.verb == "press") {
            sl.id = unquote(rest);
            if (sl.id.empty()) return fail("press needs a button: OK, Cancel, Apply, Help, Back, Next, Finish or an id");
        } else if (sl.verb == "answer") {
            sl.id = take_word(rest);
            for (auto& c : sl.id) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (sl.id != "OK" && sl.id != "CANCEL" && sl.id != "YES" && sl.id != "NO")
                return fail("answer needs OK, CANCEL, YES or NO");
            sl.value = unquote(rest);
        } else if (sl.verb == "file") {
            sl.value = unquote(rest);
            if (sl.value.empty()) return fail("file needs a path (nofile cancels the dialog)");
        } else if (sl.verb == "picture") {
            sl.value = unquote(rest);
            if (sl.value.empty() || sl.value.find('/') != std::string::npos)
                return fail("picture needs a file name (without /) for the picture");
        } else if (sl.verb == "nofile" || sl.verb == "end") {
            if (!rest.empty()) return fail(sl.verb + " takes nothing after it");
        } else {
            return fail("unknown word \"" + sl.verb + "\"");
        }
        out.lines.push_back(std::move(sl));
    }
    return true;
}

bool load_script(const std::string& path, Script& out, std::string& error) {
    const std::string what = "the answer script " + path + " (TVMX_UI_SCRIPT)";
    const std::string too_large = what + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
    // Non-blocking, so that a FIFO without a writer is refused instead of
    // waiting for one; only a regular file of bounded size is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + what + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = "cannot read " + what + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = what + " is not a regular file";
        ok = false;
    } else if (st.st_size > kMaxScriptBytes) {
        error = too_large;
        ok = false;
    }
    // The file may grow while it is read: never more than the limit is taken.
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + what + ": " + std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text.size() + std::size_t(n) > std::size_t(kMaxScriptBytes)) {
            error = too_large;
            ok = false;
        } else {
            text.append(buffer, std::size_t(n));
        }
    }
    ::close(fd);
    return ok && parse_script_text(text, path, out, error);
}

}  // namespace ui::detail
