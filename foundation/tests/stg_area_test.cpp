// Storage areas shared by handles, and handle lists.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/stg_area.h"
#include "morvex/testing.h"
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

// A failed creation still gives a body, with area 0, which tells as null and
// is let go without harm.
TEST(StgArea, FailedCreationHoldsAreaZero) {
    tvmx_test::TempHost host;
    morvex_test_fail_call("stg_create_area", 1, 1);
    {
        GCL_StgArea failed(512);
        EXPECT_NE(failed.body(), nullptr);
        EXPECT_EQ(failed.area(), 0u);
        EXPECT_TRUE(failed.is_null());
        EXPECT_EQ(stg_alloc(failed.area(), 16), nullptr);
    }
    morvex_test_clear_faults();
    EXPECT_NE(GCL_StgArea(64).area(), 0u);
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
