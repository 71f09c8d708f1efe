// BSTR memory: [uint32 byte length][characters][NUL], pointer at the characters.
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "win/text.h"

namespace {
// Distance from the start of the malloc block to the characters; allocation, freeing and length
// lookup all rely on it.
constexpr std::size_t kHeader = sizeof(std::uint32_t);

// The text "ab" takes 4 + 4 + 2 = 10 bytes, and the header stores 4, without the terminator. Null
// `data` gives zeroed content of the requested size.
BSTR allocate_bytes(const void* data, std::size_t bytes) {
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 16) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    std::uint32_t length = std::uint32_t(bytes);
    std::memcpy(block, &length, kHeader);
    if (data)
        std::memcpy(block + kHeader, data, bytes);
    else
        std::memset(block + kHeader, 0, bytes);
    block[kHeader + bytes] = 0;
    block[kHeader + bytes + 1] = 0;
    return reinterpret_cast<BSTR>(block + kHeader);
}
}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return allocate_bytes(text, win::wide_length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > (std::numeric_limits<std::uint32_t>::max() - 16) / sizeof(OLECHAR)) return nullptr;
    return allocate_bytes(text, std::size_t(length) * sizeof(OLECHAR));
}

// Odd lengths are allowed: 3 bytes are stored as 3, and SysStringLen then rounds down to 1
// character.
BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return allocate_bytes(bytes, length); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    // Copied before the old string is freed, so `text` may point into *target and a failed
    // allocation leaves *target intact. Null `text` is no failure: *target becomes null.
    BSTR copy = SysAllocString(text);
    if (text && !copy) return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (!target) return FALSE;
    // Unlike SysReAllocString, null `text` here yields a zero-filled string of `length`
    // characters.
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy) return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

// Works only on pointers from the allocators above, since it steps back over the header to reach
// the malloc block.
void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<char*>(text) - kHeader);
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(text) - kHeader, kHeader);
    return length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }
