#pragma once
// Lists every hyperlink of one type in a VOB: a header, then one line of
// eight fields per hyperlink, written to the output file; the header and the
// closing count (or the error text) on standard output.
#include <cstddef>
#include <cstdio>
#include <string>

namespace strandlist {

struct ListingTarget {
    std::FILE* file = nullptr;   // the output file, open for writing
    std::string view_tag;        // the view the pathnames are formed through; "" = the process's current view
};

// A view tag holds at most 255 characters; a longer one is refused with this text.
inline constexpr const char* kViewTagTooLong = "Error: view tag longer than 255 characters\n";
inline constexpr std::size_t kMaxViewTag = 255;

// 0 when every hyperlink was written, 1 after an error (its text printed;
// the lines written so far stay in the file).
int list_hyperlinks(const char* vob_storage, const char* hltype_name, const ListingTarget& target);

// The C library's calendar text of a time without its line end; "unset"
// when the time cannot be shown.
std::string calendar_text(long long seconds);

}  // namespace strandlist
