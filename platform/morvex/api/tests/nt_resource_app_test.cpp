// The resource component a program's resources are created from, through
// the libvostant module as programs load it.
#include "morvex/nt_resource_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "morvex/api_support.h"
#include "morvex/sysutl.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

using Find = int (*)(const char*, char*, std::size_t);

// The lookup runs twice against the same host, before and after a class key exists, so the only
// thing that changes its answer is the key. The language is set to 0x0407, and those four digits
// return in the suffix "_0407".
TEST(ResourceComponent, LocalizedWhenItsClassIsRegistered) {
    tvmx_test::TempHost host;
    morvex::Host(host.root()).init();
    HMODULE module = LoadLibraryA(tvmx_test::lib_path("libvostant.so").c_str());
    ASSERT_NE(module, nullptr) << win::last_load_error();
    auto find = reinterpret_cast<Find>(GetProcAddress(module, "nt_find_vb_resource_app_name"));
    ASSERT_NE(find, nullptr);
    setenv("MORVEX_UI_LANGUAGE", "0x0407", 1);

    char buffer[1024] = {};
    ASSERT_EQ(find("tvtrigger_coci", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "tvtrigger_coci") << "no localized component: the program's own";

    // The key name is the component, "_0407" and ".Resources". Its existence is enough: no value
    // is written to it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "tvtrigger_coci_0407.Resources", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(find("tvtrigger_coci", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "tvtrigger_coci_0407");
    // Five bytes hold four characters and the terminator. The status is still 0, so a caller
    // cannot tell a cut name from a whole one by the status.
    char small[5];
    ASSERT_EQ(find("tvtrigger_coci", small, sizeof small), 0);
    EXPECT_STREQ(small, "tvtr") << "cut to the buffer";

    EXPECT_EQ(find("", buffer, sizeof buffer), 1);
    EXPECT_EQ(find(nullptr, buffer, sizeof buffer), 1);
    EXPECT_EQ(find("x", nullptr, 8), 1);
    EXPECT_EQ(find("x", buffer, 0), 1);
    unsetenv("MORVEX_UI_LANGUAGE");
    morvex::api::reset_store();
}

TEST(Privilege, TheSettingWinsOverTheUserId) {
    // Both settings are tried before the variable is removed, so whichever user runs the test, one
    // of them contradicts the effective user id.
    setenv("MORVEX_PRIVILEGED", "0", 1);
    EXPECT_EQ(credutl_is_privileged(), 0);
    setenv("MORVEX_PRIVILEGED", "1", 1);
    EXPECT_EQ(credutl_is_privileged(), 1);
    unsetenv("MORVEX_PRIVILEGED");
    EXPECT_EQ(credutl_is_privileged(), geteuid() == 0 ? 1 : 0);
}

}  // namespace
