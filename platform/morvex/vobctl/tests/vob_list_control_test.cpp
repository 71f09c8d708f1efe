// The VOB-list control's members over a host's tag registry.
#include <gtest/gtest.h>

#include "morvex/vob_list_control.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using ui::kInvokeMethod;
using ui::kInvokePropertyGet;
using ui::kInvokePropertyPut;

TEST(VobListControl, ListsTheTagsAndKeepsTheSelection) {
    tvmx_test::TempHost host;
    // The order matters: the host has to be initialised before mkvob can register tags in it.
    for (std::vector<std::string> args : {std::vector<std::string>{"host", "init"},
                                          {"mkvob", "-c", "project", "\\proj"}, {"mkvob", "-c", "tools", "\\tools"}})
        ASSERT_EQ(tvmx_test::run("mx", args).exit_code, 0);

    auto control = ui::make_hosted_control(morvex::vob_list_control_class());
    ASSERT_NE(control, nullptr);
    // A new control lists nothing, although two VOBs exist, until member 5 fills it.
    EXPECT_EQ(std::get<std::int32_t>(control->invoke(4, kInvokePropertyGet, {})), 0);
    control->invoke(5, kInvokeMethod, {});
    ASSERT_EQ(std::get<std::int32_t>(control->invoke(4, kInvokePropertyGet, {})), 2);
    std::vector<std::string> tags{std::get<std::string>(control->invoke(6, kInvokePropertyGet, {0})),
                                  std::get<std::string>(control->invoke(6, kInvokePropertyGet, {1}))};
    // Sorted so that the test does not depend on the order in which the registry returns the tags.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"\\proj", "\\tools"}));

    // Filling selects nothing, so the index is -1 until the program sets one.
    EXPECT_EQ(std::get<std::int32_t>(control->invoke(3, kInvokePropertyGet, {})), -1);
    control->invoke(3, kInvokePropertyPut, {1});
    EXPECT_EQ(std::get<std::int32_t>(control->invoke(3, kInvokePropertyGet, {})), 1);
    EXPECT_EQ(control->list_selection(), 1);

    // With two items the valid indexes are 0 and 1, so 2 is the first one refused. The next calls
    // lack the index and name an unknown member.
    EXPECT_THROW(control->invoke(6, kInvokePropertyGet, {2}), ui::HostedCallError);
    EXPECT_THROW(control->invoke(6, kInvokePropertyGet, {}), ui::HostedCallError);
    EXPECT_THROW(control->invoke(9, kInvokeMethod, {}), ui::HostedCallError);
}

}  // namespace
