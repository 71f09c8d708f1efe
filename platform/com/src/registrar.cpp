// The registrar: reads a registration script into a tree, then registers or
// unregisters it. Nothing is written when the script cannot be read.
#include "com/registrar.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "win/registry.h"
#include "win/text.h"

namespace {

// Where a token came from matters: quoted text can be a name or data, but never a brace, '=',
// flag, value type or root key. line is where the token starts, for error messages.
struct Token {
    std::u16string text;
    bool quoted = false;
    int line = 1;
};

struct Value {
    std::u16string name;  // empty: the default value
    DWORD type = REG_SZ;
    std::u16string text;
    DWORD number = 0;
};

// One key of the script. Its own "= type value" is stored in values under the empty name, beside
// the named ones.
struct Node {
    std::u16string name;
    bool no_remove = false;
    bool force_remove = false;
    bool remove = false;  // "Delete": deleted in register mode
    std::vector<Value> values;
    std::vector<Node> children;
};

// key is one of the predefined registry handles, so nothing has to close it.
struct Root {
    HKEY key;
    std::vector<Node> children;
};

// Recursive descent over a token list built in the constructor. Each parse function returns false
// on the first error, and callers pass that straight up, so pos_ and depth_ mean nothing after a
// failure. Replacements are applied to single tokens after splitting, so a replacement containing
// spaces or braces cannot change the structure of the script.
class Parser {
public:
    Parser(std::string_view script, const std::map<std::u16string, std::u16string>& replacements)
        : replacements_(replacements) {
        tokenize(win::utf8_to_utf16(script));
    }

    bool parse(std::vector<Root>& roots) {
        // The constructor cannot return a result, so an error from tokenize is reported here.
        if (!error_.empty()) return false;
        while (pos_ < tokens_.size()) {
            const Token& t = tokens_[pos_++];
            HKEY key = root_key(t.text);
            if (t.quoted || !key) return fail(t, "unknown root key");
            Root root{key, {}};
            if (!expect(u"{") || !parse_body(root.children)) return false;
            roots.push_back(std::move(root));
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Splits at whitespace and quotes only. Braces and '=' must therefore stand apart: "Key {"
    // gives two tokens, "Key{" just one.
    void tokenize(const std::u16string& s) {
        int line = 1;
        std::size_t i = 0;
        while (i < s.size()) {
            char16_t c = s[i];
            if (c == u'\n') ++line;
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++i;
                continue;
            }
            Token t;
            t.line = line;
            if (c == u'\'') {
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    if (s[i] == u'\'') {
                        // A doubled quote stands for one quote inside quoted text: 'it''s' yields
                        // it's.
                        if (i + 1 < s.size() && s[i + 1] == u'\'') {
                            t.text.push_back(u'\'');
                            i += 2;
                            continue;
                        }
                        closed = true;
                        ++i;
                        break;
                    }
                    // Quoted text may span lines; the token keeps its starting line while the
                    // counter moves on.
                    if (s[i] == u'\n') ++line;
                    t.text.push_back(s[i++]);
                }
                if (!closed) {
                    error_ = "line " + std::to_string(t.line) + ": unterminated quoted text";
                    return;
                }
            } else {
                // A quote also ends a bare word, so abc'def' becomes the two tokens abc and def.
                while (i < s.size() && s[i] != u' ' && s[i] != u'\t' && s[i] != u'\r' && s[i] != u'\n' &&
                       s[i] != u'\'')
                    t.text.push_back(s[i++]);
            }
            tokens_.push_back(std::move(t));
        }
    }

    static HKEY root_key(const std::u16string& name) {
        if (win::equal_nocase(name, u"HKCR") || win::equal_nocase(name, u"HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (win::equal_nocase(name, u"HKCU") || win::equal_nocase(name, u"HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        if (win::equal_nocase(name, u"HKLM") || win::equal_nocase(name, u"HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        if (win::equal_nocase(name, u"HKU") || win::equal_nocase(name, u"HKEY_USERS")) return HKEY_USERS;
        return nullptr;
    }

    // Exact match for punctuation; is_keyword below ignores case. Both reject quoted tokens and
    // are false at the end of the script.
    bool is(const char16_t* word) const {
        return pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == word;
    }
    bool is_keyword(const char16_t* word) const {
        return pos_ < tokens_.size() && !tokens_[pos_].quoted && win::equal_nocase(tokens_[pos_].text, word);
    }
    bool expect(const char16_t* word) {
        if (is(word)) {
            ++pos_;
            return true;
        }
        return fail_here(std::string("expected '") + win::utf16_to_utf8(word) + "'");
    }
    bool fail(const Token& t, const std::string& what) {
        // Only the first error is kept, since it is the one closest to the cause.
        if (error_.empty()) error_ = "line " + std::to_string(t.line) + ": " + what + " near '" + win::utf16_to_utf8(t.text) + "'";
        return false;
    }
    bool fail_here(const std::string& what) {
        if (pos_ < tokens_.size()) return fail(tokens_[pos_], what);
        if (error_.empty()) error_ = "end of script: " + what;
        return false;
    }

    // %NAME% replacements; false for an unknown name.
    bool replace(const Token& t, std::u16string& out) {
        // Copies the token, swapping each %NAME% for its value. With X mapped to 1, "a%X%b" finds
        // the signs at 1 and 3, appends 1 and goes on at b, giving "a1b"; "%%" gives a single
        // percent sign. Inserted text is not scanned again, so a value may itself contain '%'.
        out.clear();
        const std::u16string& s = t.text;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != u'%') {
                out.push_back(s[i]);
                continue;
            }
            std::size_t end = s.find(u'%', i + 1);
            if (end == std::u16string::npos) return fail(t, "unmatched '%'");
            if (end == i + 1) {
                out.push_back(u'%');
            } else {
                // Upper-cased to match the keys stored by AddReplacement.
                auto it = replacements_.find(win::to_upper(s.substr(i + 1, end - i - 1)));
                if (it == replacements_.end()) return fail(t, "unknown replacement");
                out += it->second;
            }
            i = end;
        }
        return true;
    }

    bool name_token(std::u16string& out) {
        if (pos_ >= tokens_.size()) return fail_here("expected a name");
        const Token& t = tokens_[pos_];
        // Tested on the raw token, before replacement, so a quoted '{' is still accepted as a
        // name.
        if (!t.quoted && (t.text == u"{" || t.text == u"}" || t.text == u"=")) return fail(t, "expected a name");
        ++pos_;
        if (!replace(t, out)) return false;
        // An empty value name is reserved for a key's default value; this also catches names whose
        // replacement is empty.
        if (out.empty()) return fail(t, "empty name");
        return true;
    }

    // "= s 'text'" / "= d 5" / "= e 'text'" after the name.
    bool parse_value(Value& value) {
        if (!expect(u"=")) return false;
        if (pos_ >= tokens_.size()) return fail_here("expected a value type");
        // References into tokens_ stay valid while pos_ moves, because the list no longer grows
        // once parsing starts.
        const Token& type = tokens_[pos_++];
        if (pos_ >= tokens_.size()) return fail_here("expected a value");
        const Token& data = tokens_[pos_++];
        std::u16string text;
        if (!replace(data, text)) return false;
        if (!type.quoted && win::equal_nocase(type.text, u"s")) {
            value.type = REG_SZ;
            value.text = text;
        } else if (!type.quoted && win::equal_nocase(type.text, u"e")) {
            value.type = REG_EXPAND_SZ;
            value.text = text;
        } else if (!type.quoted && win::equal_nocase(type.text, u"d")) {
            std::string narrow = win::utf16_to_utf8(text);
            char* end = nullptr;
            // Base 0 lets the prefix decide: 16, 0x10 and 020 all give 16. Trailing characters
            // leave *end nonzero. A number too big for strtoull comes back as its maximum and
            // fails the range test, and a leading '-' is refused because strtoull would wrap it to
            // a positive number.
            unsigned long long n = std::strtoull(narrow.c_str(), &end, 0);
            if (narrow.empty() || *end != 0 || n > 0xFFFFFFFFull || narrow[0] == '-')
                return fail(data, "not a 32-bit number");
            value.type = REG_DWORD;
            value.number = DWORD(n);
        } else {
            return fail(type, "unknown value type");
        }
        return true;
    }

    // Keys directly under a root: no named values there.
    bool parse_body(std::vector<Node>& nodes) {
        while (true) {
            if (pos_ >= tokens_.size()) return fail_here("expected '}'");
            if (is(u"}")) {
                ++pos_;
                return true;
            }
            if (is_keyword(u"val")) return fail(tokens_[pos_], "named value outside a key");
            Node node;
            if (!parse_key(node)) return false;
            nodes.push_back(std::move(node));
        }
    }

    // [flags] name [= type value] [{ body }]
    bool parse_key(Node& node) {
        // Flags may come in any order and be repeated. To name a key like a flag, quote it.
        while (true) {
            if (is_keyword(u"NoRemove")) node.no_remove = true;
            else if (is_keyword(u"ForceRemove")) node.force_remove = true;
            else if (is_keyword(u"Delete")) node.remove = true;
            else break;
            ++pos_;
        }
        if (!name_token(node.name)) return false;
        if (is(u"=")) {
            Value value;
            if (!parse_value(value)) return false;
            node.values.push_back(std::move(value));
        }
        if (is(u"{")) {
            ++pos_;
            return parse_key_body(node);
        }
        return true;
    }

    bool parse_key_body(Node& node) {
        // Bounds the recursion here and, because the tree is no deeper, in register_node and
        // unregister_node too. The root's own braces do not count; the 65th nested key body fails.
        if (++depth_ > kMaxDepth) return fail_here("keys nested too deeply");
        while (true) {
            if (pos_ >= tokens_.size()) return fail_here("expected '}'");
            if (is(u"}")) {
                ++pos_;
                --depth_;
                return true;
            }
            if (is_keyword(u"val")) {
                ++pos_;
                Value value;
                if (!name_token(value.name) || !parse_value(value)) return false;
                node.values.push_back(std::move(value));
                continue;
            }
            Node child;
            if (!parse_key(child)) return false;
            node.children.push_back(std::move(child));
        }
    }

    // A reference, not a copy: the map must outlive the parser and stay unchanged while it works.
    const std::map<std::u16string, std::u16string>& replacements_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    static constexpr int kMaxDepth = 64;
    std::string error_;
};

HRESULT from_status(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(status)); }

// Deletes the key with everything below it. A key that is already missing counts as success, so a
// script can be run again.
LSTATUS delete_tree(HKEY parent, const std::u16string& name) {
    LSTATUS status = RegDeleteTreeW(parent, name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS set_value(HKEY key, const Value& v) {
    if (v.type == REG_DWORD)
        return RegSetValueExW(key, v.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof(DWORD));
    // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
    return RegSetValueExW(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.text.c_str()),
                          DWORD((v.text.size() + 1) * sizeof(char16_t)));
}

// Writes a key, its values and then its children, stopping at the first failure. A Delete node
// only removes its key; values and children given with it are not used.
LSTATUS register_node(HKEY parent, const Node& node) {
    if (node.remove) return delete_tree(parent, node.name);
    // ForceRemove starts from an empty key; without it, an existing key is opened and content the
    // script does not mention stays.
    if (node.force_remove) {
        LSTATUS status = delete_tree(parent, node.name);
        if (status != ERROR_SUCCESS) return status;
    }
    win::UniqueHKey key;
    LSTATUS status = RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                     nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    for (const Value& v : node.values)
        if ((status = set_value(key.get(), v)) != ERROR_SUCCESS) return status;
    for (const Node& child : node.children)
        if ((status = register_node(key.get(), child)) != ERROR_SUCCESS) return status;
    return ERROR_SUCCESS;
}

// Undoes register_node. A key without NoRemove goes with its whole subtree, including content the
// script never named, so a NoRemove on one of its children has no effect. A key with NoRemove is
// kept, and only its listed children and named values are treated.
LSTATUS unregister_node(HKEY parent, const Node& node) {
    // Registering deleted this key, so there is nothing to take back.
    if (node.remove) return ERROR_SUCCESS;
    if (!node.no_remove) return delete_tree(parent, node.name);
    win::UniqueHKey key;
    LSTATUS status = RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_ALL_ACCESS, key.put());
    // With the key gone, its children and values are gone as well.
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    for (const Node& child : node.children)
        if ((status = unregister_node(key.get(), child)) != ERROR_SUCCESS) return status;
    for (const Value& v : node.values) {
        if (v.name.empty()) continue;  // a kept key keeps its default value
        status = RegDeleteValueW(key.get(), v.name.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    return ERROR_SUCCESS;
}

}  // namespace

namespace com {

void Registrar::AddReplacement(std::u16string_view name, std::u16string_view value) {
    // Names are stored in upper case, which makes lookups ignore case. Adding a name again
    // replaces its value.
    replacements_[win::to_upper(name)] = std::u16string(value);
}

void Registrar::ClearReplacements() { replacements_.clear(); }

HRESULT Registrar::StringRegister(std::string_view script) { return run(script, true); }
HRESULT Registrar::StringUnregister(std::string_view script) { return run(script, false); }

// The whole script is parsed before the first registry call. Nodes are then handled in script
// order up to the first failure, and earlier changes are not rolled back. error_ holds text only
// for script errors; registry failures show in the HRESULT alone.
HRESULT Registrar::run(std::string_view script, bool do_register) {
    error_.clear();
    std::vector<Root> roots;
    Parser parser(script, replacements_);
    if (!parser.parse(roots)) {
        error_ = parser.error();
        return E_INVALIDARG;
    }
    for (const Root& root : roots) {
        for (const Node& node : root.children) {
            LSTATUS status = do_register ? register_node(root.key, node) : unregister_node(root.key, node);
            if (status != ERROR_SUCCESS) return from_status(status);
        }
    }
    return S_OK;
}

}  // namespace com
