// Small texts of the checkin trigger: the operation kind in proper case and
// the Morvex installation's registry value.
#include <gtest/gtest.h>

#include "coci_trigger.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"

namespace {

// A letter at the start or after a blank or tab becomes upper case and the others lower case, so
// uNcHeCkOuT gives Uncheckout and x, tab, y gives X, tab, Y.
TEST(CociText, OperationKindInProperCase) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"checkout", u"Checkout"}, {u"CHECKIN", u"Checkin"}, {u"check in", u"Check In"},
        {u"uNcHeCkOuT", u"Uncheckout"}, {u"", u""}, {u"x\ty", u"X\tY"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(coci::proper_case(in), out);
}

TEST(CociText, OnlyATextValueIsReadFromTheMachineKey) {
    // The host starts with an empty registry, so the first read finds no key and returns the
    // fallback.
    tvmx_test::TempHost host;
    const std::u16string key = u"Software\\Vosta\\Morvex\\CurrentVersion";
    EXPECT_EQ(coci::ReadHKLMString(key, u"ProductHome", u"ERROR"), u"ERROR");   // no key

    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS);
    // The size is in bytes; sizeof on the arrays below includes the terminating NUL.
    auto set = [&](const char16_t* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    };
    const char16_t home[] = u"/opt/morvex";
    set(u"ProductHome", REG_SZ, home, sizeof home);
    // All 10 characters, 20 bytes, are stored, but reading stops at the first NUL and gives /opt.
    const char16_t cut[] = u"/opt\0rest";
    set(u"WithNul", REG_SZ, cut, sizeof cut);
    DWORD number = 7;
    set(u"Number", REG_DWORD, &number, sizeof number);
    set(u"Expand", REG_EXPAND_SZ, home, sizeof home);
    RegCloseKey(handle);

    EXPECT_EQ(coci::ReadHKLMString(key, u"ProductHome", u"ERROR"), u"/opt/morvex");
    EXPECT_EQ(coci::ReadHKLMString(key, u"WithNul", u"ERROR"), u"/opt");
    // The value exists but is not text, so the fallback comes back just as for a missing one.
    EXPECT_EQ(coci::ReadHKLMString(key, u"Number", u"ERROR"), u"ERROR");
    // Same bytes as ProductHome; only the type differs, and REG_EXPAND_SZ is not accepted.
    EXPECT_EQ(coci::ReadHKLMString(key, u"Expand", u"ERROR"), u"ERROR");
    EXPECT_EQ(coci::ReadHKLMString(key, u"Missing", u"ERROR"), u"ERROR");
}

}  // namespace
