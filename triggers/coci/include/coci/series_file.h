#pragma once
// The series answer file: the chosen requests of the first run of a series,
// applied by the later runs of the same series without the dialog.
//
// Place: "tvmxint.tmp" in the user's private temporary folder (mode 0700,
// checked by the platform before it is handed out). The file is created
// exclusively (mode 0600, never through a symbolic link) and is read only
// when it is a regular file owned by this user that nobody else may write,
// so another user can neither plant an answer nor redirect the write.
//
// Layout, every line ended by CR LF:
//   the series id (MORVEX_SERIES_ID as read)
//   " N "  (the number of chosen records, blanks around it)
//   N lines, each the display name of one chosen record, in dialog order
// Each value is read back as its whole line, so a name with a comma or a
// quote comes back as it was written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coci {

struct SeriesAnswer {
    std::string series_id;
    std::vector<std::string> names;
};

std::string format_series_answer(const SeriesAnswer& answer);
// nullopt when a value is missing or the count is not a 16-bit number; a
// negative count reads as no names.
std::optional<SeriesAnswer> parse_series_answer(std::string_view text);

// The full name of the answer file, or empty when the platform reports no
// temporary folder (or one longer than 256 characters).
std::filesystem::path SeriesFileName();

// Replaces the file with `answer`; a write that fails midway deletes it.
// Returns false when nothing was written.
bool write_series_file(const std::filesystem::path& file, const SeriesAnswer& answer);
// The file's answer; nullopt when it is missing, unsafe to trust, or unreadable.
std::optional<SeriesAnswer> read_series_file(const std::filesystem::path& file);
// Deletes the file; every failure is ignored.
void delete_series_file(const std::filesystem::path& file);

}  // namespace coci
