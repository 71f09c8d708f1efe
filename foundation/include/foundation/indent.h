#pragma once
// GCL_IndentBlock: frames and indents the print output of library objects.
//
// A block labelled X writes, to the standard error stream, a line end, the
// current indentation and the header ("BEGIN X" by default), makes what is
// printed inside it one level deeper, and at its end writes the indentation
// and the footer ("END X"). An unlabelled block only offers the current
// indentation. The unit (one blank) and the two formats come from
// GCL_INDENT_STRING, GCL_INDENT_HEADER_FORMAT and GCL_INDENT_FOOTER_FORMAT,
// read on the first block of the process, which reports on standard output
// what it found. A format's first "%s" stands for the label and "%%" for a
// percent sign; any other conversion is written as it stands. Indentation,
// header and footer are cut at 1023 characters. Not thread-safe.
#include <ostream>

#include "foundation/gcl_string.h"

class GCL_IndentBlock {
public:
    // Loads the settings on first use; a null label is an empty one.
    explicit GCL_IndentBlock(const char* label = nullptr);
    ~GCL_IndentBlock();
    GCL_IndentBlock(const GCL_IndentBlock&) = delete;
    GCL_IndentBlock& operator=(const GCL_IndentBlock&) = delete;

    static bool settings_loaded();
    static void load_settings();
    // The unit repeated depth times ("" at depth 0); valid until the next call.
    static const char* indent();
    // The header (footer) format applied to the label; "" when either is empty.
    const char* header() const;
    const char* footer() const;

    const GCL_String& label() const { return label_; }

private:
    GCL_String label_;
};

// Write the current indentation.
std::ostream& operator<<(std::ostream& out, const GCL_IndentBlock& block);
std::ostream& indent(std::ostream& out);

// Current depth of labelled blocks (for tests and diagnostics).
int gcl_indent_current_depth();
