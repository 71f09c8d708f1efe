#pragma once
// GCL_String: the libraries' string, a handle over a shared GCL_StringRep.
//
// Copies share one body; an edit works in place when the body is unshared and
// large enough, and otherwise makes a private body (copy on write). Texts are
// narrow, in the process code page; searches go through the platform's
// multibyte-aware string routines. Positions and counts are byte offsets.
// Every operation works on the whole length: a zero byte inside the text is
// a character like any other (only the constructor and append from a bare
// `const char*` with npos stop at a zero, as there is no other end to go by).
// Each search reads only the stretch it searches, forwards or backwards.
// Positions and counts beyond the text are held to it: a position past the
// end counts as the end, a count as what is there (set_char past the end
// changes nothing), so no edit reads or writes outside a body.
#include <istream>
#include <ostream>

#include "foundation/handle.h"

class GCL_StringRep : public GCL_Body {
public:
    // A body of `length` characters with the capacity the capacity rule gives
    // for `hint`; copies `length` bytes from `source` when it is not null.
    GCL_StringRep(unsigned length, unsigned hint, const char* source);
    ~GCL_StringRep() override;

    bool is_null() const override { return length_ == 0; }
    bool is_equal(const GCL_Body* other) const override;

    // The process-wide empty body (capacity 8), never freed.
    static GCL_StringRep* empty_rep();
    // Capacity rule: hint < 64 doubles, < 256 adds half, else adds a quarter;
    // at least 8, and at least length + 1.
    static unsigned capacity_for(unsigned length, unsigned hint);

    unsigned length() const { return length_; }
    unsigned capacity() const { return capacity_; }
    char* data() const { return data_; }
    void set_length(unsigned length) { length_ = length; }

private:
    unsigned length_;
    unsigned capacity_;
    char* data_;
};

class GCL_String : public GCL_Handle<GCL_StringRep> {
public:
    // "All the rest" as a count, "not found" as a position.
    static constexpr unsigned npos = 0x7fffffff;

    // Holds the shared empty body.
    GCL_String();
    // `count` bytes of `text` (npos: up to its zero; null counts as "");
    // a count of 0 gives no body.
    GCL_String(const char* text, unsigned count = npos);
    // `count` copies of `fill`; 0 gives no body.
    GCL_String(char fill, unsigned count);
    GCL_String(unsigned char fill, unsigned count);
    GCL_String(const GCL_String& other) = default;
    GCL_String(GCL_String&& other) noexcept = default;
    // npos shares the other's body; otherwise a new body with its first
    // `count` characters (count <= other.length()).
    GCL_String(const GCL_String& other, unsigned count);
    GCL_String& operator=(const GCL_String& other) = default;
    GCL_String& operator=(GCL_String&& other) noexcept = default;
    ~GCL_String() = default;

    unsigned length() const { return rep() ? rep()->length() : 0; }
    unsigned capacity() const { return rep() ? rep()->capacity() : 0; }
    // The text, zero-terminated; valid until the string changes.
    const char* c_str() const;
    // The character at `pos` (pos <= length(); at the length, the zero).
    char char_at(unsigned pos) const;
    // The characters from `pos` (count npos or beyond the end: the rest).
    GCL_String substr(unsigned pos, unsigned count = npos) const;
    // Copies min(length - pos, max) characters to `dest`, no terminator.
    unsigned copy_out(char* dest, unsigned max, unsigned pos = 0) const;
    // -1, 0 or 1 by unsigned bytes; a longer string with an equal common part is greater.
    int compare(const GCL_String& other) const;
    unsigned hash() const;
    unsigned hash_nocase() const;
    // value XOR rotl(h, 5): one step of the hashes.
    static unsigned hash_step(unsigned h, unsigned value);

    // Searches; each gives npos when nothing is found, for an empty string,
    // and for a start position `from` at or past the end. Hits are whole
    // characters of the process code page.
    // First hit at or after `from`; an empty needle gives `from`.
    unsigned find(const GCL_String& needle, unsigned from = 0) const;
    // Last hit starting at or before `upto` (npos: anywhere); an empty needle
    // gives min(upto, length()).
    unsigned rfind(const GCL_String& needle, unsigned upto = npos) const;
    // First (last) character that is (is not) one of the characters of
    // `chars`. For the last-of forms `upto` npos means the last character and
    // any other `upto` at or past the end gives npos.
    unsigned find_first_of(const GCL_String& chars, unsigned from = 0) const;
    unsigned find_first_not_of(const GCL_String& chars, unsigned from = 0) const;
    unsigned find_last_of(const GCL_String& chars, unsigned upto = npos) const;
    unsigned find_last_not_of(const GCL_String& chars, unsigned upto = npos) const;
    // Contains "\n\r" or "\r\n".
    bool has_line_break() const;

    // Edits; each returns the string itself.
    // The core editor: replaces `remove` characters at `pos` by `count`
    // characters from `source` (which may point into this string).
    GCL_String& replace(unsigned pos, unsigned remove, const char* source, unsigned count);
    GCL_String& replace(unsigned pos, unsigned remove, const GCL_String& source, unsigned count = npos);
    GCL_String& assign(const GCL_String& source, unsigned count = npos);
    GCL_String& assign(char fill, unsigned count);
    GCL_String& append(const GCL_String& source, unsigned count = npos);
    GCL_String& append(const char* text, unsigned count = npos);
    GCL_String& append(char c, unsigned count);
    GCL_String& insert(unsigned pos, const GCL_String& source, unsigned count = npos);
    GCL_String& erase(unsigned pos, unsigned count = npos);
    // Moves the characters at pos..pos+count into `out`.
    GCL_String& extract(GCL_String& out, unsigned pos, unsigned count);
    // Stores `c` at `pos` (appends it when pos == length). The body is made
    // private first, so copies sharing it keep their value.
    GCL_String& put_char(unsigned pos, char c);
    GCL_String& set_char(unsigned pos, char c);
    // Gives the string a private body with room for max(n, length) characters.
    GCL_String& reserve(unsigned n);
    // Removes the platform's style characters.
    GCL_String& strip_style_chars();
    // Removes every "\r".
    GCL_String& strip_cr();
    // strip_cr, then every "\n" becomes "\r\n".
    GCL_String& to_crlf();

private:
    const char* chars() const { return rep() ? rep()->data() : nullptr; }
    bool unshared() const { return rep() && rep()->refcount() <= 1; }
    void make_private();
    unsigned find_char(const GCL_String& set, unsigned pos, bool in_set, bool backward) const;
};

// Line-end strings.
extern const GCL_String gcl_crlf;  // "\r\n"
extern const GCL_String gcl_lfcr;  // "\n\r"
extern const GCL_String gcl_lf;    // "\n"
extern const GCL_String gcl_cr;    // "\r"

// Writes exactly length() bytes.
std::ostream& operator<<(std::ostream& out, const GCL_String& text);
// Reads one word (white space ends it and stays in the stream); the last word
// of the input leaves the stream good.
std::istream& operator>>(std::istream& in, GCL_String& word);
// Reads up to `delimiter`, which is consumed and not stored.
std::istream& getline(std::istream& in, GCL_String& line, char delimiter = '\n');
