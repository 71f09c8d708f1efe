#include "foundation/gcl_string.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "morvex/imsg.h"
#include "morvex/strutl.h"

// ---- GCL_StringRep ----

unsigned GCL_StringRep::capacity_for(unsigned length, unsigned hint) {
    // Makes room for the terminator: the capacity has to stay above the length, because c_str
    // writes at data[length].
    if (length >= hint) hint = length + 1;
    unsigned capacity;
    // Short texts get the most spare room, so repeated appends seldom reallocate. Length 5 with
    // hint 0 gives hint 6 and capacity 12; length 100 gives hint 101 and capacity 151.
    if (hint < 64) capacity = hint * 2;
    else if (hint < 256) capacity = hint + hint / 2;
    else capacity = hint + hint / 4;
    if (capacity < 8) capacity = 8;
    if (capacity < hint) capacity = hint;  // overflow
    return capacity;
}

GCL_StringRep::GCL_StringRep(unsigned length, unsigned hint, const char* source)
    : length_(length), capacity_(capacity_for(length, hint)), data_(new char[capacity_]) {
    // With a null source the bytes stay uninitialised and the creator has to fill them. No
    // terminator is written here.
    if (source && length) std::memcpy(data_, source, length);
}

GCL_StringRep::~GCL_StringRep() { delete[] data_; }

// Compares by content, zero bytes included; a null or a body of another type is unequal.
bool GCL_StringRep::is_equal(const GCL_Body* other) const {
    const auto* text = dynamic_cast<const GCL_StringRep*>(other);
    return text && text->length_ == length_ && std::memcmp(text->data_, data_, length_) == 0;
}

GCL_StringRep* GCL_StringRep::empty_rep() {
    static GCL_StringRep* shared = [] {
        auto* rep = new GCL_StringRep(0, 1, nullptr);
        rep->retain();  // one more than its holders: never freed
        return rep;
    }();
    return shared;
}

// ---- construction ----

GCL_String::GCL_String() : GCL_Handle<GCL_StringRep>(GCL_StringRep::empty_rep()) {}

GCL_String::GCL_String(const char* text, unsigned count) {
    if (!text) return;  // "" whatever the count: nothing to read
    if (count == npos) count = static_cast<unsigned>(std::strlen(text));
    if (count) set_rep(new GCL_StringRep(count, 0, text));
}

GCL_String::GCL_String(char fill, unsigned count) {
    if (!count) return;
    // Hint 1 only matters for the minimum; capacity_for raises it to count + 1.
    auto* rep = new GCL_StringRep(count, 1, nullptr);
    std::memset(rep->data(), fill, count);
    set_rep(rep);
}

GCL_String::GCL_String(unsigned char fill, unsigned count) : GCL_String(static_cast<char>(fill), count) {}

// Shares the other's body when the whole text is wanted. An explicit count makes a new body, even
// when it covers the whole text.
GCL_String::GCL_String(const GCL_String& other, unsigned count) : GCL_Handle<GCL_StringRep>() {
    if (count == npos) {
        set_rep(other.rep());
        return;
    }
    if (count > other.length()) count = other.length();
    set_rep(new GCL_StringRep(count, 0, other.chars()));
}

// ---- reading ----

const char* GCL_String::c_str() const {
    if (!rep()) return "";
    // Done on each call, since edits do not keep a terminator. Writing into a shared body is
    // harmless to the other holders' text, as they see the same length and the byte lies beyond
    // it.
    rep()->data()[rep()->length()] = '\0';
    return rep()->data();
}

// The position just past the end reads the terminator, so it gives the same '\0' as positions
// further out.
char GCL_String::char_at(unsigned pos) const { return pos <= length() ? c_str()[pos] : '\0'; }

GCL_String GCL_String::substr(unsigned pos, unsigned count) const {
    const unsigned len = length();
    if (pos > len) pos = len;
    if (count == npos || count > len - pos) count = len - pos;
    if (count == 0) return GCL_String();
    return GCL_String(chars() + pos, count);
}

// Returns the number of bytes copied and adds no terminator; a position past the end copies
// nothing.
unsigned GCL_String::copy_out(char* dest, unsigned max, unsigned pos) const {
    if (pos > length()) pos = length();
    unsigned n = length() - pos;
    if (n > max) n = max;
    if (n) std::memcpy(dest, chars() + pos, n);
    return n;
}

int GCL_String::compare(const GCL_String& other) const {
    const unsigned a = length(), b = other.length();
    const unsigned common = a < b ? a : b;
    if (common) {
        const int c = std::memcmp(chars(), other.chars(), common);  // unsigned bytes
        if (c) return c < 0 ? -1 : 1;
    }
    // When the common part is equal the shorter text sorts first: "ab" against "abc" gives -1.
    return a == b ? 0 : (a < b ? -1 : 1);
}

static unsigned rotl5(unsigned h) { return (h << 5) | (h >> 27); }

unsigned GCL_String::hash_step(unsigned h, unsigned value) { return value ^ rotl5(h); }

// Seeds with the length, then mixes in four bytes at a time and the one to three left over as a
// single value. For "a" the seed 1 rotates to 32, and 32 ^ 97 gives 65.
unsigned GCL_String::hash() const {
    const unsigned len = length();
    const auto* bytes = reinterpret_cast<const unsigned char*>(chars());
    unsigned h = len;
    unsigned i = 0;
    for (; i + 4 <= len; i += 4) {
        // Assembled byte by byte, so the result does not depend on the byte order of the machine.
        const unsigned word = bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                              (static_cast<unsigned>(bytes[i + 3]) << 24);
        h = rotl5(h) ^ word;
    }
    if (i < len) {
        unsigned c = 0;
        for (; i < len; ++i) {
            const int b = static_cast<signed char>(bytes[i]);  // sign-extended, as the stored hashes are
            // The shift is 9 bits, not 8, and a byte of 128 or more sets all the higher bits as
            // well. Changing either would change the hashes of texts with such tails.
            c = (c << 9) | static_cast<unsigned>(b);
        }
        h = rotl5(h) ^ c;
    }
    return h;
}

unsigned GCL_String::hash_nocase() const {
    const unsigned len = length();
    std::unique_ptr<char[]> buffer(new char[len + 1]);
    // The platform converts up to a zero byte: one stretch between zeros at a time.
    const char* text = c_str();
    for (unsigned pos = 0; pos < len;) {
        strutl_cvt_case_string(text + pos, STRUTL_CASE_LOWER, len - pos + 1, buffer.get() + pos);
        pos += static_cast<unsigned>(std::strlen(text + pos));
        if (pos < len) buffer[pos++] = '\0';
    }
    unsigned h = len;
    for (unsigned i = 0; i < len; ++i) h = static_cast<unsigned char>(buffer[i]) ^ rotl5(h);
    return h;
}

// Every search hands the platform the whole counted text, so zero bytes are
// characters like any other, and each reads only the stretch it searches.

unsigned GCL_String::find(const GCL_String& needle, unsigned from) const {
    const unsigned len = length();
    if (from >= len) return npos;
    if (needle.length() == 0) return from;
    if (needle.length() > len - from) return npos;
    std::size_t position = 0;
    if (strutl_find_str_n(chars(), len, from, needle.chars(), needle.length(), &position) == 1)
        return static_cast<unsigned>(position);
    return npos;
}

unsigned GCL_String::rfind(const GCL_String& needle, unsigned upto) const {
    const unsigned len = length();
    if (len == 0) return npos;
    // An empty needle matches at every position; the last one not after `upto`
    // (and not after the end) is the answer, so npos never reads as a hit.
    if (needle.length() == 0) return upto < len ? upto : len;
    std::size_t position = 0;
    if (strutl_rfind_str_n(chars(), len, upto, needle.chars(), needle.length(), &position) == 1)
        return static_cast<unsigned>(position);
    return npos;
}

// The first (forward) or last (backward) character that is, or is not, one of
// the characters of `set`, as the platform splits both texts into characters.
unsigned GCL_String::find_char(const GCL_String& set, unsigned pos, bool in_set, bool backward) const {
    const char* set_chars = set.length() ? set.chars() : "";
    const int in = in_set ? 1 : 0;
    std::size_t position = 0;
    const int found =
        backward ? strutl_rfind_char_n(chars(), length(), pos, set_chars, set.length(), in, &position, nullptr)
                 : strutl_find_char_n(chars(), length(), pos, set_chars, set.length(), in, &position, nullptr);
    return found ? static_cast<unsigned>(position) : npos;
}

unsigned GCL_String::find_first_of(const GCL_String& chars_set, unsigned from) const {
    if (length() == 0 || from >= length()) return npos;
    return find_char(chars_set, from, true, false);
}

unsigned GCL_String::find_first_not_of(const GCL_String& chars_set, unsigned from) const {
    if (length() == 0 || from >= length()) return npos;
    return find_char(chars_set, from, false, false);
}

unsigned GCL_String::find_last_of(const GCL_String& chars_set, unsigned upto) const {
    const unsigned len = length();
    if (len == 0) return npos;
    if (upto == npos) upto = len - 1;
    if (upto >= len) return npos;
    return find_char(chars_set, upto, true, true);
}

unsigned GCL_String::find_last_not_of(const GCL_String& chars_set, unsigned upto) const {
    const unsigned len = length();
    if (len == 0) return npos;
    if (upto == npos) upto = len - 1;
    if (upto >= len) return npos;
    return find_char(chars_set, upto, false, true);
}

// Looks for the two-character pairs in either order; a lone "\n" or "\r" does not count.
bool GCL_String::has_line_break() const { return find(gcl_lfcr) != npos || find(gcl_crlf) != npos; }

// ---- editing ----

GCL_String& GCL_String::replace(unsigned pos, unsigned remove, const char* source, unsigned count) {
    const unsigned old_length = length();
    // Positions beyond the text are held to it rather than reaching past the body.
    if (pos > old_length) pos = old_length;
    if (remove > old_length - pos) remove = old_length - pos;
    if (!source) count = 0;
    const unsigned new_length = old_length - remove + count;
    if (new_length == 0) {
        clear();
        return *this;
    }
    char* data = rep() ? rep()->data() : nullptr;
    // A source inside this text would be shifted by the move or released with the old body, so it
    // is copied out before either happens.
    if (data && source && source >= data && source <= data + old_length) {
        GCL_String copy(source, count);
        return replace(pos, remove, copy, npos);
    }
    const unsigned tail = old_length - pos - remove;
    // Strictly less, which leaves the byte for the terminator.
    if (unshared() && new_length < rep()->capacity()) {
        if (tail && remove != count) std::memmove(data + pos + count, data + pos + remove, tail);
    } else {
        // Copies only the first pos bytes but sizes the body for the full new length; the tail
        // follows at its final place.
        auto* fresh = new GCL_StringRep(pos, new_length, data);
        if (tail) std::memcpy(fresh->data() + pos + count, data + pos + remove, tail);
        // May release the old body, so it has to come after the tail has been read through data.
        set_rep(fresh);
    }
    rep()->set_length(new_length);
    if (count) std::memcpy(rep()->data() + pos, source, count);
    return *this;
}

GCL_String& GCL_String::replace(unsigned pos, unsigned remove, const GCL_String& source, unsigned count) {
    const unsigned len = length();
    if (pos > len) pos = len;
    if (remove > len - pos) remove = len - pos;
    if (count == npos || count > source.length()) count = source.length();
    // Returning here keeps a shared body shared when nothing changes.
    if (remove == 0 && count == 0) return *this;
    return replace(pos, remove, source.chars(), count);
}

GCL_String& GCL_String::assign(const GCL_String& source, unsigned count) {
    if (count == npos || count > source.length()) count = source.length();
    if (count == 0) {
        clear();
        return *this;
    }
    // Reuses the body when no one else holds it. Assigning a prefix of the string to itself finds
    // the bytes already in place and only shortens the length.
    if (unshared() && count < rep()->capacity()) {
        if (source.chars() != rep()->data()) std::memmove(rep()->data(), source.chars(), count);
        rep()->set_length(count);
        return *this;
    }
    set_rep(new GCL_StringRep(count, 0, source.chars()));
    return *this;
}

GCL_String& GCL_String::assign(char fill, unsigned count) {
    *this = GCL_String(fill, count);
    return *this;
}

GCL_String& GCL_String::append(const GCL_String& source, unsigned count) {
    const GCL_String keep(source);  // an append of itself reads the value it had
    if (count == npos || count > keep.length()) count = keep.length();
    if (count == 0) return *this;
    return replace(length(), 0, keep.chars(), count);
}

GCL_String& GCL_String::append(const char* text, unsigned count) {
    if (!text) text = "";
    if (count == npos) count = static_cast<unsigned>(std::strlen(text));
    if (count == 0) return *this;
    return replace(length(), 0, text, count);
}

GCL_String& GCL_String::append(char c, unsigned count) {
    if (count == 0) return *this;
    // A single character goes straight to replace, without a temporary string.
    if (count == 1) return replace(length(), 0, &c, 1);
    return append(GCL_String(c, count));
}

GCL_String& GCL_String::insert(unsigned pos, const GCL_String& source, unsigned count) {
    const GCL_String keep(source);
    if (!keep.rep()) return *this;
    if (count == npos || count > keep.length()) count = keep.length();
    if (count == 0) return *this;
    return replace(pos, 0, keep.chars(), count);
}

GCL_String& GCL_String::erase(unsigned pos, unsigned count) {
    const unsigned len = length();
    if (pos > len) pos = len;
    if (count == npos || count > len - pos) count = len - pos;
    // Removing the whole text ends in clear() inside replace.
    if (count) replace(pos, count, nullptr, 0);
    return *this;
}

GCL_String& GCL_String::extract(GCL_String& out, unsigned pos, unsigned count) {
    const unsigned len = length();
    if (pos > len) pos = len;
    if (count == npos || count > len - pos) count = len - pos;
    // The piece is taken out before erase changes the text.
    out = substr(pos, count);
    return erase(pos, count);
}

// Must run before bytes are written directly into the body, or the other handles sharing it would
// change too.
void GCL_String::make_private() {
    if (rep() && !unshared()) set_rep(new GCL_StringRep(length(), length(), rep()->data()));
}

// Position length() extends the text by one; positions beyond it leave the text as it was.
GCL_String& GCL_String::put_char(unsigned pos, char c) {
    if (pos == length()) return append(c, 1);
    return set_char(pos, c);
}

GCL_String& GCL_String::set_char(unsigned pos, char c) {
    if (pos >= length()) return *this;
    make_private();
    rep()->data()[pos] = c;
    return *this;
}

// Builds a new, unshared body with room for at least n bytes, so the appends that follow can work
// in place. A smaller n never cuts the text.
GCL_String& GCL_String::reserve(unsigned n) {
    const unsigned len = length();
    const unsigned m = n > len ? n : len;
    if (m == 0) {
        clear();
        return *this;
    }
    set_rep(new GCL_StringRep(len, m, chars()));
    return *this;
}

GCL_String& GCL_String::strip_style_chars() {
    const unsigned len = length();
    if (len == 0) return *this;
    auto* fresh = new GCL_StringRep(len + 1, 0, nullptr);
    // The platform strips up to a zero byte: one stretch between zeros at a
    // time, the zeros kept.
    const char* text = c_str();
    unsigned out = 0;
    for (unsigned pos = 0; pos <= len;) {
        imsg_strip_style_chars(fresh->data() + out, text + pos);
        out += static_cast<unsigned>(std::strlen(fresh->data() + out));
        pos += static_cast<unsigned>(std::strlen(text + pos)) + 1;
        if (pos <= len) fresh->data()[out++] = '\0';
    }
    fresh->set_length(out);
    set_rep(fresh);
    return *this;
}

GCL_String& GCL_String::strip_cr() {
    if (find(gcl_cr) == npos) return *this;
    // One pass instead of one erase per "\r", which would shift the tail each time.
    const unsigned len = length();
    GCL_String result;
    result.reserve(len);
    const char* text = chars();
    unsigned start = 0;
    for (unsigned i = 0; i < len; ++i) {
        if (text[i] == '\r') {
            // Copies the run between two "\r" in one piece; "a\r\nb" comes out as "a\nb".
            result.append(text + start, i - start);
            start = i + 1;
        }
    }
    result.append(text + start, len - start);
    *this = result;
    // A text of nothing but "\r" leaves a reserved body of length 0, which is dropped here.
    if (length() == 0) clear();
    return *this;
}

GCL_String& GCL_String::to_crlf() {
    // Existing "\r" go first, so that "\r\n" does not become "\r\r\n"; a "\r" standing alone is
    // lost as well.
    strip_cr();
    if (find(gcl_lf) == npos) return *this;
    const unsigned len = length();
    GCL_String result;
    // Enough for about one line end in every eight bytes; with more of them, append enlarges the
    // body.
    result.reserve(len + len / 8 + 2);
    const char* text = chars();
    unsigned start = 0;
    for (unsigned i = 0; i < len; ++i) {
        if (text[i] == '\n') {
            result.append(text + start, i - start);
            result.append("\r\n", 2);
            start = i + 1;
        }
    }
    result.append(text + start, len - start);
    *this = result;
    return *this;
}

// ---- line ends and streams ----

const GCL_String gcl_crlf("\r\n");
const GCL_String gcl_lfcr("\n\r");
const GCL_String gcl_lf("\n");
const GCL_String gcl_cr("\r");

std::ostream& operator<<(std::ostream& out, const GCL_String& text) {
    // An unformatted write: zero bytes are put out and the stream's field width is not applied.
    if (text.length()) out.write(text.c_str(), text.length());
    return out;
}

namespace {

// Gathers characters 32 at a time before appending them to the target.
class ChunkGatherer {
public:
    explicit ChunkGatherer(GCL_String& target) : target_(target) {}
    void put(char c) {
        buffer_[used_++] = c;
        // Flushing as soon as the buffer is full keeps used_ a valid index for the next put.
        if (used_ == sizeof buffer_) flush();
    }
    // Has to be called once after the last put, since nothing else hands over a partly filled
    // buffer.
    void flush() {
        if (used_) target_.append(buffer_, used_);
        used_ = 0;
    }

private:
    GCL_String& target_;
    char buffer_[32];
    unsigned used_ = 0;
};

}  // namespace

std::istream& operator>>(std::istream& in, GCL_String& word) {
    word.clear();
    if (in.good()) {
        if (in.flags() & std::ios::skipws) in >> std::ws;
        ChunkGatherer gather(word);
        for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                // Leaves the white space in the stream for the next read.
                in.putback(static_cast<char>(c));
                break;
            }
            gather.put(static_cast<char>(c));
        }
        gather.flush();
    }
    // A word ended by the end of input counts as read, so the end and failure bits are cleared.
    // The next read then finds no characters and keeps them, which ends a reading loop.
    if (in.eof() && word.length() > 0) in.clear();
    return in;
}

std::istream& getline(std::istream& in, GCL_String& line, char delimiter) {
    line.clear();
    if (in.good()) {
        ChunkGatherer gather(line);
        for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
            // get() returns bytes as 0 to 255, so the delimiter is converted to match even when
            // char is signed. It is taken from the stream but not stored.
            if (c == static_cast<unsigned char>(delimiter)) break;
            gather.put(static_cast<char>(c));
        }
        gather.flush();
    }
    // Accepts a last line without a delimiter. An empty line in mid-stream also succeeds, because
    // meeting its delimiter sets no end bit.
    if (in.eof() && line.length() > 0) in.clear();
    return in;
}
