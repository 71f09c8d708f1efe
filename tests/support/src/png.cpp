#include "tvmx_test/png.h"

#include <cstring>
#include <fstream>

namespace tvmx_test {

namespace {

unsigned big_endian(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

}  // namespace

std::optional<PngSize> png_size(const std::string& path) {
    // 8 bytes of signature; the first chunk: length 13, "IHDR", width, height.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[24];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    if (std::memcmp(head, signature, 8) != 0 || big_endian(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return PngSize{big_endian(head + 16), big_endian(head + 20)};
}

}  // namespace tvmx_test
