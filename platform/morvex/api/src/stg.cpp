// Storage areas: chained blocks freed together.
#include "morvex/stg.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "morvex/api_support.h"

namespace {

// Hands out memory from areas, each a list of blocks filled front to back and released as a whole,
// next to plain heap calls. An area handle is the address of an Area, except for two reserved
// values: STG_AREA_NONE gives no memory, and STG_AREA_HEAP passes requests to stg_malloc, whose
// blocks must be freed one by one.
constexpr std::size_t kAlign = alignof(std::max_align_t);

struct Area {
    std::size_t chunk;                 // size of a new block
    std::vector<char*> blocks;         // every block, the current one last
    std::size_t used = 0;              // bytes used in the current block
    std::size_t current_size = 0;

    ~Area() { release(); }
    // Resetting the counters along with the list makes the next request open a new block, so the
    // area can be used again.
    void release() {
        for (char* b : blocks) std::free(b);
        blocks.clear();
        used = current_size = 0;
    }
    void* allocate(std::size_t size) {
        // Rounds up so the next piece stays aligned: with kAlign 16, 20 bytes take 32. A request
        // for 0 still gets its own address.
        std::size_t need = (size + kAlign - 1) / kAlign * kAlign;
        if (need == 0) need = kAlign;
        // The rest of the old block is given up. With a chunk of 256 and kAlign 16, two requests
        // of 100 take 224 bytes and a third opens a new block.
        if (blocks.empty() || used + need > current_size) {
            std::size_t block = need > chunk ? need : chunk;
            char* b = static_cast<char*>(std::aligned_alloc(kAlign, (block + kAlign - 1) / kAlign * kAlign));
            if (!b) return nullptr;
            blocks.push_back(b);
            used = 0;
            current_size = block;
        }
        void* p = blocks.back() + used;
        used += need;
        return p;
    }
};

Area* as_area(stg_area_t area) {
    // Null for the reserved handles, so freeing or deleting them does nothing.
    return (area == STG_AREA_NONE || area == STG_AREA_HEAP) ? nullptr : reinterpret_cast<Area*>(area);
}

}  // namespace

extern "C" {

stg_area_t stg_create_area(std::size_t size) {
    if (morvex::api::enter_call("stg_create_area")) return 0;
    Area* a = new (std::nothrow) Area;
    if (!a) return 0;
    // Blocks are at least 256 bytes.
    a->chunk = size < 256 ? 256 : size;
    return reinterpret_cast<stg_area_t>(a);
}

void* stg_alloc(stg_area_t area, std::size_t size) {
    if (morvex::api::enter_call("stg_alloc")) return nullptr;
    if (area == STG_AREA_NONE) return nullptr;
    if (area == STG_AREA_HEAP) return stg_malloc(size);
    return as_area(area)->allocate(size);
}

char* stg_area_strdup(stg_area_t area, const char* text) {
    if (morvex::api::enter_call("stg_area_strdup") || !text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(stg_alloc(area, n));
    if (p) std::memcpy(p, text, n);
    return p;
}

void stg_free_area(stg_area_t area, int) {
    // Frees the blocks but keeps the handle valid.
    if (Area* a = as_area(area)) a->release();
}

void stg_delete_area(stg_area_t* area) {
    if (!area) return;
    delete as_area(*area);
    *area = 0;
}

void* stg_malloc(std::size_t size) {
    if (morvex::api::enter_call("stg_malloc")) return nullptr;
    return std::malloc(size ? size : 1);   // never NULL for 0: an empty array is still an answer
}

char* stg_strdup(const char* text) {
    if (morvex::api::enter_call("stg_strdup") || !text) return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* p = static_cast<char*>(std::malloc(n));
    if (p) std::memcpy(p, text, n);
    return p;
}

void stg_free(void* block) { std::free(block); }

}
