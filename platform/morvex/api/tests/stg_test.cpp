// Storage areas and heap blocks.
#include "morvex/stg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks how memory is handed out by area handle. Handle 0 gives nothing and can be freed or
// deleted without effect, handle 1 is the heap, whose blocks are freed singly, and a created area
// frees all its blocks together. Emptying an area keeps its handle usable, while deleting it sets
// the handle to 0.
TEST(StorageAreas, AreaZeroIsNoneAndAreaOneIsTheHeap) {
    EXPECT_EQ(stg_alloc(STG_AREA_NONE, 8), nullptr);
    EXPECT_EQ(stg_area_strdup(STG_AREA_NONE, "x"), nullptr);
    stg_area_t none = STG_AREA_NONE;
    stg_delete_area(&none);          // a failed creation is deleted harmlessly
    stg_delete_area(nullptr);
    stg_free_area(STG_AREA_NONE, 1);
    EXPECT_EQ(none, 0u);

    char* heap = stg_area_strdup(STG_AREA_HEAP, "on the heap");
    ASSERT_NE(heap, nullptr);
    EXPECT_STREQ(heap, "on the heap");
    stg_free_area(STG_AREA_HEAP, 1);   // empties nothing: heap blocks are freed one by one
    EXPECT_STREQ(heap, "on the heap");
    stg_free(heap);
    stg_free(nullptr);
    void* empty = stg_malloc(0);
    EXPECT_NE(empty, nullptr) << "an empty array is still an answer";
    stg_free(empty);
}

TEST(StorageAreas, AllocationsAreAlignedAndOutgrowTheFirstBlock) {
    stg_area_t area = stg_create_area(64);
    ASSERT_NE(area, 0u);
    ASSERT_NE(area, static_cast<stg_area_t>(STG_AREA_HEAP));
    std::vector<char*> texts;
    for (int i = 0; i < 200; ++i) {
        std::string text = "text number " + std::to_string(i);
        char* copy = stg_area_strdup(area, text.c_str());
        ASSERT_NE(copy, nullptr);
        texts.push_back(copy);
    }
    // This is far more than the 64 bytes the area was created with, and the memset touches every
    // byte of it.
    void* big = stg_alloc(area, 100000);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 100000);
    // Three bytes are requested, yet the address must suit the strictest standard type: alignment
    // does not depend on the size.
    double* d = static_cast<double*>(stg_alloc(area, 3));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % alignof(std::max_align_t), 0u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(texts[i], "text number " + std::to_string(i)) << "earlier blocks stay put";

    // Emptied, the area serves again; deleted, its handle is 0.
    stg_free_area(area, 1);
    char* again = stg_area_strdup(area, "again");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, "again");
    stg_delete_area(&area);
    EXPECT_EQ(area, 0u);
    // The handle is already 0, so a second deletion does nothing.
    stg_delete_area(&area);
}

}  // namespace
