// tvreg: reads and writes the host's registry from the command line, for
// people setting up a host and for tests.
//
//   tvreg get <key> [<value>]                 print a value (default value when omitted)
//   tvreg set <key> <value> <type> <data>     type: sz, expand_sz, dword, qword, multi_sz (data split on '|'), binary (hex)
//   tvreg create <key>
//   tvreg delete-value <key> <value>
//   tvreg delete-key <key>                    the key and everything below it
//   tvreg list <key>                          subkeys (ending in '\') and values
//
// <key> starts with its root: HKLM, HKCU, HKCR, HKU (or the full names), e.g.
// HKLM\Software\Example. A value name "" or "@" is the default value.
// Exit codes: 0 done, 1 not found, 2 usage, 3 other failure.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "win/registry.h"
#include "win/text.h"

namespace {

// One row of the root table: either spelling of a root leads to the same predefined handle.
// split_key is its only user, so supporting another root means adding one row there.
struct Root {
    const char* shortName;
    const char* longName;
    HKEY key;
};

// Cuts the text at the first backslash and looks the head up without regard to case.
// "hklm\Software\Example" gives the head "hklm" and the subkey "Software\Example"; "HKLM" and
// "HKLM\" both give an empty subkey, which means the root itself. When no row matches, root and
// sub are left untouched, so the caller may use them only after true.
bool split_key(const std::string& text, HKEY& root, std::u16string& sub) {
    const Root roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                          {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                          {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                          {"HKU", "HKEY_USERS", HKEY_USERS}};
    std::string head = text.substr(0, text.find('\\'));
    std::string rest = head.size() < text.size() ? text.substr(head.size() + 1) : std::string();
    for (const auto& r : roots) {
        if (win::compare_nocase(head, r.shortName) == 0 || win::compare_nocase(head, r.longName) == 0) {
            root = r.key;
            sub = win::narrow_to_wide(rest);
            return true;
        }
    }
    return false;
}

std::u16string value_name(const std::string& text) { return text == "@" ? std::u16string() : win::narrow_to_wide(text); }

// Turns a registry status into the exit code while reporting it on stderr. Only
// ERROR_FILE_NOT_FOUND becomes 1, so scripts can tell a missing key or value from every other
// failure, which becomes 3. Callers pass a status already known not to be ERROR_SUCCESS.
int fail(LONG rc, const std::string& what) {
    std::cerr << "tvreg: " << what << ": " << win::reg_status_text(rc) << "\n";
    return rc == ERROR_FILE_NOT_FOUND ? 1 : 3;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[3];
    // The bytes are taken as unsigned char because a negative char would be widened to something
    // like ffffffff, of which the three-byte buffer would keep just "ff" for any such value's
    // leading digits.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// Formats raw registry bytes by type. A DWORD or QWORD whose size is not exactly 4 or 8 bytes
// breaks out of the switch and is printed as hex, as are the types without a case here, so
// malformed numbers are still visible instead of being read past their end.
std::string show(DWORD type, const std::string& data) {
    auto wide = [&] {
        // Stored data may have an odd length; the division drops the last lone byte. The copy also
        // avoids reading a char buffer through a char16_t pointer.
        std::u16string w(data.size() / 2, u'\0');
        std::memcpy(w.data(), data.data(), w.size() * 2);
        return w;
    };
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            auto w = wide();
            // The text ends at the first NUL. Data stored without a terminator is kept whole,
            // because find then returns npos and substr takes everything.
            return win::wide_to_narrow(w.substr(0, w.find(u'\0')));
        }
        case REG_MULTI_SZ: {
            auto w = wide();
            std::string out;
            std::size_t start = 0;
            // An empty string ends the list, and so does the end of the data when the closing NUL
            // is absent. The units a, NUL, b, NUL, NUL give "a" from 0 to 1, then "b" from 2 to 3,
            // and stop at index 4 with "a|b".
            while (start < w.size() && w[start]) {
                std::size_t end = w.find(u'\0', start);
                if (end == std::u16string::npos) end = w.size();
                if (!out.empty()) out += "|";
                out += win::wide_to_narrow(w.substr(start, end - start));
                start = end + 1;
            }
            return out;
        }
        case REG_DWORD:
            if (data.size() == 4) {
                DWORD v;
                std::memcpy(&v, data.data(), 4);
                return std::to_string(v);
            }
            break;
        case REG_QWORD:
            if (data.size() == 8) {
                ULONGLONG v;
                std::memcpy(&v, data.data(), 8);
                return std::to_string(v);
            }
            break;
        default:
            break;
    }
    return hex(data);
}

// Builds the type code and the exact bytes to store, the reverse of show for the types it knows.
// It expects data to be empty, since the binary branch appends. On false, regType and data may
// already have been changed and must not be used.
bool encode(const std::string& type, const std::string& text, DWORD& regType, std::string& data) {
    auto wide_bytes = [](const std::u16string& w) {
        // The terminator is counted in, as registry strings are stored with it: "ab" becomes (2 +
        // 1) * 2 = 6 bytes.
        return std::string(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * 2);
    };
    try {
        if (type == "sz" || type == "expand_sz") {
            regType = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
            data = wide_bytes(win::narrow_to_wide(text));
        } else if (type == "multi_sz") {
            regType = REG_MULTI_SZ;
            std::u16string w = win::narrow_to_wide(text);
            for (auto& c : w)
                if (c == u'|') c = u'\0';
            // This NUL closes the last string and the one added by wide_bytes closes the list.
            // "a|b" becomes a, NUL, b, NUL, NUL: five units, ten bytes.
            w.push_back(u'\0');
            data = wide_bytes(w);
        } else if (type == "dword") {
            regType = REG_DWORD;
            // Base 0 lets the prefix choose the base: "16", "0x10" and "020" all store 16.
            unsigned long v = std::stoul(text, nullptr, 0);
            // Needed where unsigned long has 64 bits; where it has 32, stoul itself throws for
            // larger numbers and the catch below returns false.
            if (v > 0xFFFFFFFFul) return false;
            DWORD d = static_cast<DWORD>(v);
            data.assign(reinterpret_cast<const char*>(&d), 4);
        } else if (type == "qword") {
            regType = REG_QWORD;
            ULONGLONG q = std::stoull(text, nullptr, 0);
            data.assign(reinterpret_cast<const char*>(&q), 8);
        } else if (type == "binary") {
            regType = REG_BINARY;
            // Two digits make one byte, so "0aff" is stored as 0a ff and an odd count is refused
            // before anything is appended.
            if (text.size() % 2) return false;
            for (std::size_t i = 0; i < text.size(); i += 2)
                data.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        } else {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

int usage() {
    std::cerr << "usage: tvreg get|set|create|delete-value|delete-key|list <key> [...]\n";
    return 2;
}

}  // namespace

// Each command is matched together with its argument count, so a known command with the wrong
// number of arguments falls through to the usage text at the end, just like an unknown one.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return usage();
    const std::string& command = args[0];
    HKEY root;
    std::u16string sub;
    if (!split_key(args[1], root, sub)) {
        std::cerr << "tvreg: unknown root in '" << args[1] << "'\n";
        return 2;
    }
    win::UniqueHKey key;
    if (command == "get" && args.size() <= 3) {
        LONG rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.put());
        if (rc != ERROR_SUCCESS) return fail(rc, args[1]);
        std::u16string name = args.size() == 3 ? value_name(args[2]) : std::u16string();
        DWORD type = 0, size = 0;
        // The first query passes no buffer and only learns the size; the second fetches the data.
        // If the first fails, its status skips the second and is reported below.
        rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size);
        std::string data(size, '\0');
        if (rc == ERROR_SUCCESS)
            rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
        if (rc != ERROR_SUCCESS) return fail(rc, "value");
        // The second call writes back the number of bytes it delivered, which can be smaller than
        // the first answer if the value changed in between.
        data.resize(size);
        std::cout << show(type, data) << "\n";
        return 0;
    }
    if (command == "set" && args.size() == 5) {
        DWORD type;
        std::string data;
        // Encoding comes before the key is opened, so a bad type or bad data does not leave a
        // newly created empty key behind.
        if (!encode(args[3], args[4], type, data)) return usage();
        LONG rc = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
        if (rc != ERROR_SUCCESS) return fail(rc, args[1]);
        rc = RegSetValueExW(key.get(), value_name(args[2]).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
        return rc == ERROR_SUCCESS ? 0 : fail(rc, "value");
    }
    if (command == "create" && args.size() == 2) {
        LONG rc = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
        return rc == ERROR_SUCCESS ? 0 : fail(rc, args[1]);
    }
    if (command == "delete-value" && args.size() == 3) {
        LONG rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE, key.put());
        // The delete runs only if the key was opened; a failure of either step ends in the same
        // report, which names the key.
        if (rc == ERROR_SUCCESS) rc = RegDeleteValueW(key.get(), value_name(args[2]).c_str());
        return rc == ERROR_SUCCESS ? 0 : fail(rc, args[1]);
    }
    if (command == "delete-key" && args.size() == 2) {
        // An empty subkey means that only a root was named. Stopping here keeps RegDeleteTreeW
        // from being pointed at everything below that root.
        if (sub.empty()) {
            std::cerr << "tvreg: refusing to delete a root\n";
            return 2;
        }
        LONG rc = RegDeleteTreeW(root, sub.c_str());
        return rc == ERROR_SUCCESS ? 0 : fail(rc, args[1]);
    }
    if (command == "list" && args.size() == 2) {
        std::vector<std::u16string> names;
        // Subkeys are collected and printed before the key is opened for its values, so a failure
        // further down can follow lines that are already on stdout.
        LONG rc = win::reg_subkey_names(root, sub, names);
        if (rc != ERROR_SUCCESS) return fail(rc, args[1]);
        for (const auto& n : names) std::cout << win::wide_to_narrow(n) << "\\\n";
        rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.put());
        if (rc != ERROR_SUCCESS) return fail(rc, args[1]);
        for (DWORD i = 0;; ++i) {
            // Value names have at most 16383 characters, so this buffer also has room for the
            // terminator and no retry with a larger one is needed.
            char16_t name[16384];
            // The sizes are set anew for each value because the call overwrites them: cch goes in
            // as the buffer's capacity and comes back as the name's length without the terminator.
            DWORD cch = 16384, type = 0, size = 0;
            rc = RegEnumValueW(key.get(), i, name, &cch, nullptr, &type, nullptr, &size);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            if (rc != ERROR_SUCCESS) return fail(rc, "values");
            std::u16string n(name, cch);
            std::string data(size, '\0');
            // The enumeration asked only for name and size, so the data is fetched by name here.
            rc = RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
            if (rc != ERROR_SUCCESS) return fail(rc, "values");
            data.resize(size);
            std::cout << (n.empty() ? "@" : win::wide_to_narrow(n)) << " = " << show(type, data) << "\n";
        }
        return 0;
    }
    return usage();
}
