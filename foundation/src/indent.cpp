/*
 * Indents nested output and frames labelled blocks with header and footer text on stderr. The
 * first block constructed loads the settings from the environment; a labelled block then raises
 * the shared depth for its lifetime, and its destructor lowers it again. Streaming a block, or
 * using the indent manipulator, writes the indentation for the current depth to whichever stream
 * is given. Depth and text buffers are process-wide and have no locking.
 */
#include "foundation/indent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kSettingsMarker = 0x3d5b2a34;
constexpr unsigned kBufferSize = 1024;

// Process-wide settings, made on first use so that a block printed from
// another file's static initialiser finds them built.
struct IndentSettings {
    GCL_String unit;
    GCL_String header_format;
    GCL_String footer_format;
    int depth = 0;
    int marker = 0;
    // Three separate buffers, because indentation and a header or footer are streamed in one
    // expression and must not overwrite each other.
    char indent_buffer[kBufferSize] = {};
    char header_buffer[kBufferSize] = {};
    char footer_buffer[kBufferSize] = {};
};

IndentSettings& settings() {
    static IndentSettings* instance = new IndentSettings;  // kept to the very end of the process
    return *instance;
}

// Writes `format` with its first "%s" replaced by `label` into `out`
// (kBufferSize bytes, always terminated). The format comes from the
// environment, so it is never handed to printf.
const char* apply_format(const GCL_String& format, const GCL_String& label, char* out) {
    // An empty format switches the text off, and an unlabelled block gets none.
    if (format.length() == 0 || label.length() == 0) {
        out[0] = '\0';
        return out;
    }
    unsigned used = 0;
    auto put = [&](const char* text, unsigned n) {
        // Stops one byte short of the buffer size to leave room for the terminator; longer text is
        // cut.
        for (unsigned i = 0; i < n && used + 1 < kBufferSize; ++i) out[used++] = text[i];
    };
    const char* f = format.c_str();
    const unsigned n = format.length();
    bool label_done = false;
    for (unsigned i = 0; i < n; ++i) {
        // "%%" is tested first, so its second '%' cannot start a "%s". With label "load", "100%%
        // %s %s" becomes "100% load %s", since only the first "%s" is replaced.
        if (f[i] == '%' && i + 1 < n && f[i + 1] == '%') {
            put("%", 1);
            ++i;
        } else if (f[i] == '%' && i + 1 < n && f[i + 1] == 's' && !label_done) {
            put(label.c_str(), label.length());
            label_done = true;
            ++i;
        } else {
            put(f + i, 1);
        }
    }
    out[used] = '\0';
    return out;
}

void load_variable(const char* name, GCL_String& target) {
    if (const char* value = std::getenv(name)) {
        std::cout << "Got " << name << ": " << value << "\n";
        // A variable that is set but empty still replaces the default, which turns that piece of
        // text off.
        target = GCL_String(value, std::min<unsigned>(static_cast<unsigned>(std::strlen(value)), kBufferSize - 1));
    } else {
        std::cout << "Did not find " << name << " environment variable\n";
    }
}

}  // namespace

bool GCL_IndentBlock::settings_loaded() { return settings().marker == kSettingsMarker; }

void GCL_IndentBlock::load_settings() {
    IndentSettings& s = settings();
    s.unit = GCL_String(" ");
    s.header_format = GCL_String("BEGIN %s");
    s.footer_format = GCL_String("END %s");
    load_variable("GCL_INDENT_STRING", s.unit);
    load_variable("GCL_INDENT_HEADER_FORMAT", s.header_format);
    load_variable("GCL_INDENT_FOOTER_FORMAT", s.footer_format);
    std::cout.flush();
    // Set last, so settings_loaded() holds only once all three settings are in place.
    s.marker = kSettingsMarker;
}

// Repeats the unit once per depth level, so depth 3 with a two-character unit gives six
// characters. The result lives in a shared buffer that the next call overwrites.
const char* GCL_IndentBlock::indent() {
    IndentSettings& s = settings();
    unsigned used = 0;
    const unsigned unit = s.unit.length();
    if (unit > 0) {
        const char* text = s.unit.c_str();
        for (int d = 0; d < s.depth; ++d)
            for (unsigned i = 0; i < unit && used + 1 < kBufferSize; ++i) s.indent_buffer[used++] = text[i];
    }
    s.indent_buffer[used] = '\0';
    return s.indent_buffer;
}

const char* GCL_IndentBlock::header() const {
    return apply_format(settings().header_format, label_, settings().header_buffer);
}

const char* GCL_IndentBlock::footer() const {
    return apply_format(settings().footer_format, label_, settings().footer_buffer);
}

GCL_IndentBlock::GCL_IndentBlock(const char* label) : label_(label) {
    if (!settings_loaded()) load_settings();
    const char* head = header();
    // Printed before the depth goes up, so the header lines up with the enclosing block's
    // contents.
    if (*head) std::cerr << "\n" << indent() << head;
    if (label_.length() > 0) {
        ++settings().depth;
        std::cerr << "\n";
    }
}

GCL_IndentBlock::~GCL_IndentBlock() {
    if (label_.length() == 0) return;
    // Lowered before printing, so the footer sits at the header's level. The label test above
    // matches the one in the constructor and keeps the depth balanced.
    --settings().depth;
    std::cerr << indent() << footer() << "\n";
}

std::ostream& operator<<(std::ostream& out, const GCL_IndentBlock&) { return out << GCL_IndentBlock::indent(); }

std::ostream& indent(std::ostream& out) { return out << GCL_IndentBlock::indent(); }

int gcl_indent_current_depth() { return settings().depth; }
