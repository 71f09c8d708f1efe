#pragma once
// Checking picture files that programs write.
#include <optional>
#include <string>

namespace tvmx_test {

struct PngSize {
    unsigned width = 0;
    unsigned height = 0;
};

// The size in a PNG file's header (the signature, then the IHDR chunk);
// nullopt when the file cannot be read or does not start as a PNG file does.
std::optional<PngSize> png_size(const std::string& path);

}  // namespace tvmx_test
