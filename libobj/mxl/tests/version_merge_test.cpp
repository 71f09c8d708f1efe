// The merge hyperlink between two versions.
#include <gtest/gtest.h>

#include "fs_test_fixture.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_version.h"

namespace {

using fs_test::fixture;
using fs_test::kVobTag;
using mxl_test::text_of;

// Writes a merge hyperlink straight into the store, from the development version to another
// version of the fixture, and then looks it up through the library. The lookup must find that link
// from source to target and nothing the other way round.
TEST(Version, MergeHyperlink) {
    const auto& f = fixture();
    morvex::Vob& v = mxl_test::store().vob(kVobTag);
    auto event = morvex::EventInfo::current();
    morvex::Dbid merge_type = *v.well_known(morvex::kWkMergeHyperlinkType);
    morvex::Dbid link = v.create_hyperlink(merge_type, {{}, f.dev_version}, {{}, f.versions[2]}, "", "", event);

    GCL_Status status;
    MXL_Version from(status, f.vob, f.dev_version);
    MXL_Version to(status, f.vob, f.versions[2]);
    MXL_Hyperlink found;
    from.merge_hyperlink(status, to, found);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(found.dbid(), link);

    // This object starts out as the real link, so the null check below proves that a failed lookup
    // clears it.
    MXL_Hyperlink none(status, f.vob, link, 0);
    to.merge_hyperlink(status, from, none);   // merges have a direction
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(none.is_null());
}

}  // namespace
