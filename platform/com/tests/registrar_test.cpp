/*
 * Runs registration scripts through com::Registrar and reads the registry back to see what they
 * left. The main script covers a typical class registration, and the tests register it, disturb
 * it, register it again and unregister it. Other tests use short scripts that are malformed, or
 * replacement texts that look like script syntax. The fixture sets the MODULE and VERSION
 * replacements before each test body runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "com/registrar.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"

namespace {

// Names the same class as the script below, as a path under HKEY_CLASSES_ROOT.
constexpr char kClassKey[] = "CLSID\\{AAAAAAAA-1111-2222-3333-444444444444}";

// A class registration in the usual shape: versioned and version-independent
// ProgIDs, a kept CLSID key, a class key rewritten whole on every registration.
constexpr char kScript[] = R"(
HKCR
{
    Sample.Thing.1 = s 'Thing Version %VERSION%'
    {
        CLSID = s '{AAAAAAAA-1111-2222-3333-444444444444}'
    }
    Sample.Thing = s 'Thing Class'
    {
        CurVer = s 'Sample.Thing.1'
        CLSID = s '{AAAAAAAA-1111-2222-3333-444444444444}'
    }
    NoRemove CLSID
    {
        ForceRemove {AAAAAAAA-1111-2222-3333-444444444444} = s 'Thing Class'
        {
            ProgID = s 'Sample.Thing.1'
            VersionIndependentProgID = s 'Sample.Thing'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
                val Flags = d 5
            }
        }
    }
}
)";

// Widens byte by byte, which is right for ASCII text such as kClassKey.
std::u16string u(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Counts any failure to open the key as absence. The handle is closed only when the open
// succeeded.
bool key_exists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::vector<std::u16string> sorted(std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The members are built in the order declared, so the host exists before the registrar and
// outlives it. Each test gets a fresh fixture and therefore fresh replacements.
class RegistrarTest : public ::testing::Test {
protected:
    RegistrarTest() {
        registrar.AddReplacement(u"MODULE", u"/opt/sample/libthing.so");
        registrar.AddReplacement(u"VERSION", u"1.0");
    }
    tvmx_test::TempHost host;
    com::Registrar registrar;
};

TEST_F(RegistrarTest, RegisteringTwiceLeavesExactlyTheScriptsValues) {
    ASSERT_EQ(registrar.StringRegister(kScript), S_OK) << registrar.script_error();
    // Something else writes into the class key between the registrations.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u(kClassKey), u"Stray", u"x"), ERROR_SUCCESS);
    // LocalServer32 is a subkey that the script does not mention. Together with the stray value it
    // shows whether ForceRemove clears the whole class key before writing it again.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u(kClassKey) + u"\\LocalServer32", u"", u"y"), ERROR_SUCCESS);
    ASSERT_EQ(registrar.StringRegister(kScript), S_OK);

    std::vector<std::u16string> subkeys, values;
    ASSERT_EQ(win::reg_subkey_names(HKEY_CLASSES_ROOT, u(kClassKey), subkeys), ERROR_SUCCESS);
    // ProgID and VersionIndependentProgID are listed here because an entry without "val" makes a
    // subkey, not a value. Sorting goes by character code, so "ProgID" comes before
    // "Programmable".
    EXPECT_EQ(sorted(subkeys), (std::vector<std::u16string>{u"InprocServer32", u"ProgID", u"Programmable",
                                                            u"VersionIndependentProgID"}));
    ASSERT_EQ(win::reg_value_names(HKEY_CLASSES_ROOT, u(kClassKey), values), ERROR_SUCCESS);
    // The default value is the one with the empty name, and its presence alone shows that "Stray"
    // is gone.
    EXPECT_EQ(values, std::vector<std::u16string>{u""}) << "only the default value";

    std::u16string text;
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u(kClassKey) + u"\\InprocServer32", u"", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"/opt/sample/libthing.so");
    DWORD flags = 0;
    // The script's "d" type stores a DWORD, and "val" puts it on the InprocServer32 key itself.
    ASSERT_EQ(win::reg_get_dword(HKEY_CLASSES_ROOT, u(kClassKey) + u"\\InprocServer32", u"Flags", flags),
              ERROR_SUCCESS);
    EXPECT_EQ(flags, 5u);
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u"Sample.Thing.1", u"", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"Thing Version 1.0");
}

TEST_F(RegistrarTest, UnregisterRemovesWhatTheScriptCreatedAndKeepsNoRemoveKeys) {
    // A second class under the shared CLSID key, to catch an unregistration that removes more than
    // its own class.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u"CLSID\\{BBBBBBBB-0000-0000-0000-000000000000}", u"", u"other"),
              ERROR_SUCCESS);
    ASSERT_EQ(registrar.StringRegister(kScript), S_OK);
    ASSERT_EQ(registrar.StringUnregister(kScript), S_OK);
    EXPECT_FALSE(key_exists(u"Sample.Thing.1"));
    EXPECT_FALSE(key_exists(u"Sample.Thing"));
    EXPECT_FALSE(key_exists(u(kClassKey)));
    // The script marks CLSID with NoRemove, so unregistering goes into the key but leaves the key
    // itself.
    EXPECT_TRUE(key_exists(u"CLSID"));
    EXPECT_TRUE(key_exists(u"CLSID\\{BBBBBBBB-0000-0000-0000-000000000000}")) << "another class stays";
    // Unregistering what is not there is no error.
    EXPECT_EQ(registrar.StringUnregister(kScript), S_OK);
}

TEST_F(RegistrarTest, MalformedScriptsWriteNothing) {
    // Each text breaks one rule: an open quote, an open brace, an unknown root, an unknown type
    // letter, a non-number, an undefined or unclosed replacement, or a value directly under the
    // root. 0x100000000 is one more than a DWORD can hold. The last script has a correct first
    // block before the broken one.
    const char* scripts[] = {
        "HKCR { Thing = s 'unterminated }",
        "HKCR { Thing = s 'x' ",
        "HKXX { Thing }",
        "HKCR { Thing = q 'x' }",
        "HKCR { Thing = d 'notanumber' }",
        "HKCR { Thing = d '0x100000000' }",
        "HKCR { Thing = s '%UNKNOWN%' }",
        "HKCR { Thing = s '%MODULE' }",
        "HKCR { val Name = s 'x' }",
        "HKCR { Good = s 'x' } HKCR { Bad = s }",
    };
    for (const char* script : scripts) {
        EXPECT_EQ(registrar.StringRegister(script), E_INVALIDARG) << script;
        EXPECT_FALSE(registrar.script_error().empty()) << script;
        EXPECT_FALSE(key_exists(u"Thing")) << script;
        // "Good" stands in the valid first block of the last script, so its absence shows that an
        // error further on leaves nothing of the earlier part behind.
        EXPECT_FALSE(key_exists(u"Good")) << script;
    }
    std::string deep = "HKCR { ";
    for (int i = 0; i < 200; ++i) deep += "K { ";
    EXPECT_EQ(registrar.StringRegister(deep), E_INVALIDARG);
}

TEST_F(RegistrarTest, ReplacementTextsCannotChangeTheScript) {
    // A module path with quotes and braces stays one value.
    registrar.AddReplacement(u"MODULE", u"/tmp/a' } HKCR { Evil = s 'x");
    // In '%%%MODULE%' the first two percent signs stand for one literal percent and the rest is
    // the replacement, so Copy reads back as "%" followed by the module text.
    ASSERT_EQ(registrar.StringRegister("HKCR { Thing = s '%MODULE%' { val Copy = s '%%%MODULE%' } }"), S_OK)
        << registrar.script_error();
    std::u16string text;
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u"Thing", u"", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"/tmp/a' } HKCR { Evil = s 'x");
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u"Thing", u"Copy", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"%/tmp/a' } HKCR { Evil = s 'x");
    // This key would appear if the replacement text were inserted first and the result then parsed
    // as script.
    EXPECT_FALSE(key_exists(u"Evil"));
}

}  // namespace
