// Storage areas shared by handles, and handle lists.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/stg_area.h"
#include "tvmx_test/temp_host.h"

namespace {

// Deleting an area twice or never shows under the sanitizer build (the
// platform frees areas with delete).
TEST(StgArea, SharedUntilTheLastHandle) {
    tvmx_test::TempHost host;
    std::optional<GCL_StgArea> last;
    {
        GCL_StgArea a(512);
        ASSERT_NE(a.area(), 0u);
        EXPECT_FALSE(a.is_null());
        char* text = stg_area_strdup(a.area(), "kept");
        {
            GCL_StgArea copy(a);
            EXPECT_TRUE(copy == a);
            EXPECT_EQ(copy.area(), a.area());
            EXPECT_TRUE(GCL_StgArea(512) != a);
            last.emplace(copy);
        }
        EXPECT_STREQ(text, "kept");  // the shared area lives on
        EXPECT_EQ(last->rep()->refcount(), 2);
    }
    EXPECT_EQ(last->rep()->refcount(), 1);
    EXPECT_NE(stg_alloc(last->area(), 16), nullptr);
    last.reset();
}

TEST(HandleList, CopiesAreIndependentButShareBodies) {
    GCL_HandleList list(4);
    list.append(GCL_String("a"));
    list.append(GCL_String("b"));
    list = list;
    EXPECT_EQ(list.Length(), 2u);
    GCL_HandleList other(8);
    other = list;
    other.append(GCL_String("c"));
    EXPECT_EQ(list.Length(), 2u);
    EXPECT_EQ(other.Length(), 3u);
    EXPECT_EQ(other.GetAt(0).body(), list.GetAt(0).body());
    EXPECT_EQ(other->ChunkSize(), 4u);
    GCL_HandleList copy(list);
    EXPECT_EQ(copy.items().Location(GCL_String("b")), 1);
    copy.clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(list.get<GCL_String>(1).body()->refcount(), 3);  // list, other and the result
    EXPECT_TRUE(gcl_empty_handle_list.IsEmpty());
}

}  // namespace
