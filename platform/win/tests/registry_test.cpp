#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// Asks for the size first, then reads into a buffer of exactly that size. Sizes are in bytes, so
// "second" reports 14, which makes 7 units; dropping the NUL leaves the 6 that are returned. Any
// failure of the first call, not just an absent value, comes back as "<missing>".
std::u16string query_string(HKEY key, const char16_t* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return u"<missing>";
    std::u16string out(size / 2, u'\0');
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out.data()), &size), ERROR_SUCCESS);
    EXPECT_TRUE(type == REG_SZ || type == REG_EXPAND_SZ);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), u'\0') << "string data keeps its terminating NUL";
    out.pop_back();
    return out;
}

// Passes the byte count with the terminating NUL, which c_str() guarantees to be there: "abcdef"
// is (6 + 1) * 2 = 14 bytes. A null name sets the key's default value.
LONG set_string(HKEY key, const char16_t* name, const std::u16string& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * 2));
}

// GoogleTest makes a new fixture object for each test. Handles that are locals of a test body are
// therefore released before the host they belong to goes away.
class Registry : public ::testing::Test {
protected:
    tvmx_test::TempHost host;
};

TEST_F(Registry, CreateOpenQueryAndCaseInsensitiveNames) {
    win::UniqueHKey key;
    DWORD disposition = 0;
    // One call creates the whole path, missing parents included. The spelling used here is the one
    // that later enumeration must give back.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Example\\Deep\\Key", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.put(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(set_string(key.get(), u"Name", u"V\u00e4lue \u4e2d"), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.get(), nullptr, u"the default"), ERROR_SUCCESS);

    win::UniqueHKey again;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\example\\DEEP\\key", 0, nullptr, 0, KEY_READ, nullptr,
                              again.put(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // The value was stored as "Name" and is asked for as "NAME". The empty name and the null name
    // both mean the default value.
    EXPECT_EQ(query_string(again.get(), u"NAME"), u"V\u00e4lue \u4e2d");
    EXPECT_EQ(query_string(again.get(), u""), u"the default");
    EXPECT_EQ(query_string(again.get(), nullptr), u"the default");

    // The parents were created and keep the spelling of the first creation.
    win::UniqueHKey parent;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\EXAMPLE", 0, KEY_READ, parent.put()), ERROR_SUCCESS);
    char16_t name[32];
    // On input this is the buffer's capacity in characters; on success the call overwrites it with
    // the length without the NUL, here 4 for "Deep".
    DWORD cch = 32;
    ASSERT_EQ(RegEnumKeyExW(parent.get(), 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, cch), u"Deep");

    // Setting a differently spelt name replaces, it does not add.
    ASSERT_EQ(set_string(key.get(), u"NAME", u"second"), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The two are "Name" and the default value. A count of 3 would mean that "NAME" had been
    // stored beside "Name".
    EXPECT_EQ(values, 2u);
}

TEST_F(Registry, ResultCodes) {
    win::UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Codes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(set_string(key.get(), u"Text", u"abcdef"), ERROR_SUCCESS);
    win::UniqueHKey readOnly;
    // A second handle to the same key with fewer rights: access is judged by the handle used, so
    // writes that work through key must fail through this one.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Codes", 0, KEY_READ, readOnly.put()), ERROR_SUCCESS);

    BYTE small[4];
    BYTE big[64];
    DWORD size = 0, type = 0, dword = 7;
    // A non-null start value, so that the check after the loop can tell a cleared result from an
    // untouched one. It is never used as a handle.
    HKEY opened = reinterpret_cast<HKEY>(0x1234);
    // One call and the result it must give. The lambdas capture by reference and share size, type
    // and the buffers, so a size has to be checked straight after its own call, before the next
    // case overwrites it.
    struct Case {
        const char* what;
        LONG expected;
        std::function<LONG()> call;
        DWORD expectedSize;   // checked when not ~0
    };
    // "abcdef" with its NUL is 7 characters: 14 bytes in the wide form and 7 in the narrow one.
    // The 4-byte buffer fails, yet size still comes back as 14, which tells a caller how much to
    // allocate. The deletion of "Software" is refused because "Codes" lies below it, so the key
    // the other cases use stays in place.
    const Case cases[] = {
        {"open a missing key", ERROR_FILE_NOT_FOUND,
         [&] { return RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Missing", 0, KEY_READ, &opened); }, ~0u},
        {"query a missing value", ERROR_FILE_NOT_FOUND,
         [&] { return RegQueryValueExW(key.get(), u"nope", nullptr, &type, nullptr, &size); }, ~0u},
        {"size-only query", ERROR_SUCCESS,
         [&] { size = 0; return RegQueryValueExW(key.get(), u"text", nullptr, &type, nullptr, &size); }, 14u},
        {"too small a buffer", ERROR_MORE_DATA,
         [&] { size = sizeof small; return RegQueryValueExW(key.get(), u"Text", nullptr, &type, small, &size); }, 14u},
        {"exactly large enough", ERROR_SUCCESS,
         [&] { size = 14; return RegQueryValueExW(key.get(), u"Text", nullptr, &type, big, &size); }, 14u},
        {"narrow size is in narrow bytes", ERROR_SUCCESS,
         [&] { size = 0; return RegQueryValueExA(key.get(), "Text", nullptr, &type, nullptr, &size); }, 7u},
        {"write through a read-only handle", ERROR_ACCESS_DENIED,
         [&] {
             return RegSetValueExW(readOnly.get(), u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dword), 4);
         }, ~0u},
        {"delete value through a read-only handle", ERROR_ACCESS_DENIED,
         [&] { return RegDeleteValueW(readOnly.get(), u"Text"); }, ~0u},
        {"create subkey through a read-only handle", ERROR_ACCESS_DENIED,
         [&] {
             HKEY k = nullptr;
             return RegCreateKeyExW(readOnly.get(), u"sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
         }, ~0u},
        {"query through a write-only handle", ERROR_ACCESS_DENIED,
         [&] {
             // This case opens its own handle with the right to set values but not to query them.
             // The query's result is kept in rc while the handle is closed, so the close cannot
             // replace it.
             HKEY k = nullptr;
             LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Codes", 0, KEY_SET_VALUE, &k);
             if (rc != ERROR_SUCCESS) return rc;
             rc = RegQueryValueExW(k, u"Text", nullptr, &type, nullptr, &size);
             RegCloseKey(k);
             return rc;
         }, ~0u},
        {"a handle never opened", ERROR_INVALID_HANDLE,
         [&] { return RegQueryValueExW(reinterpret_cast<HKEY>(0x4321), u"Text", nullptr, &type, nullptr, &size); },
         ~0u},
        {"a null handle", ERROR_INVALID_HANDLE,
         [&] { return RegQueryValueExW(nullptr, u"Text", nullptr, &type, nullptr, &size); }, ~0u},
        {"close twice", ERROR_INVALID_HANDLE,
         [&] {
             HKEY k = nullptr;
             // "Software" exists because creating "Software\Codes" made it as a parent. The first
             // close ends the handle, and only the second close's result is returned.
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &k);
             RegCloseKey(k);
             return RegCloseKey(k);
         }, ~0u},
        {"delete a missing value", ERROR_FILE_NOT_FOUND, [&] { return RegDeleteValueW(key.get(), u"nope"); }, ~0u},
        {"delete a missing key", ERROR_FILE_NOT_FOUND,
         [&] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Nope"); }, ~0u},
        {"delete a key that has subkeys", ERROR_ACCESS_DENIED,
         [&] { return RegDeleteKeyW(HKEY_CURRENT_USER, u"Software"); }, ~0u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
        // ~0u marks cases whose size is not looked at; it cannot be mistaken for one of the sizes
        // expected here.
        if (c.expectedSize != ~0u) {
            EXPECT_EQ(size, c.expectedSize) << c.what;
        }
    }
    EXPECT_EQ(opened, nullptr) << "a failed open clears the result";
    // big was filled by the "exactly large enough" case. Comparing 14 bytes covers the six
    // characters and the NUL.
    EXPECT_EQ(std::memcmp(big, u"abcdef", 14), 0);
}

// A key can be deleted while a handle to it is open. The handle is not closed by that: reads and
// writes through it give ERROR_KEY_DELETED, which differs from the ERROR_INVALID_HANDLE of a
// handle that was closed or never opened.
TEST_F(Registry, HandleOfADeletedKey) {
    win::UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Doomed"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(set_string(key.get(), u"x", u"y"), ERROR_KEY_DELETED);
    // Re-creating the key makes a new key; the old handle stays dead.
    win::UniqueHKey fresh;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Doomed", fresh.put()), ERROR_SUCCESS);
    // The path exists again, but the old handle is bound to the deleted key and not to its path,
    // so it must not reach the new key.
    EXPECT_EQ(set_string(key.get(), u"x", u"y"), ERROR_KEY_DELETED);
}

TEST_F(Registry, EnumerationAndDeleteTree) {
    // Created in the order b, A, c, so the sorted list expected below cannot come from creation
    // order. Creating "A\x" also makes "A", which itself gets no value.
    for (const char16_t* path : {u"Software\\Tree\\b", u"Software\\Tree\\A\\x", u"Software\\Tree\\c"}) {
        win::UniqueHKey k;
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path, k.put()), ERROR_SUCCESS);
        ASSERT_EQ(set_string(k.get(), u"v", u"1"), ERROR_SUCCESS);
    }
    win::UniqueHKey tree;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, KEY_READ, tree.put()), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        char16_t name[8];
        // Must be set again in each round, because the call replaces the capacity with the length
        // of the name it returned.
        DWORD cch = 8;
        LONG rc = RegEnumKeyExW(tree.get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        // The only way out of the loop on success: indexes run from 0 without gaps until the call
        // reports that there are no more. With three subkeys that happens at i = 3.
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(name, cch);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"c"}));
    // The first name, "A", needs two characters with its NUL, so a capacity of 1 is one too few.
    char16_t tiny[1];
    DWORD cch = 1;
    EXPECT_EQ(RegEnumKeyExW(tree.get(), 0, tiny, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // Values: name buffer and data buffer rules.
    win::UniqueHKey b;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\b", 0, KEY_ALL_ACCESS, b.put()), ERROR_SUCCESS);
    DWORD d = 42;
    // The key already holds "v" from the loop above. "Count" sorts before it, so it is found at
    // index 0, "v" is at index 1, and index 2 is the first past the end.
    ASSERT_EQ(RegSetValueExW(b.get(), u"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&d), 4), ERROR_SUCCESS);
    char16_t vname[16];
    DWORD vcch = 16, type = 0, out = 0, size = 4;
    ASSERT_EQ(RegEnumValueW(b.get(), 0, vname, &vcch, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(vname, vcch), u"Count");
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(out, 42u);
    // Both sizes are reset because the successful call left the name length 5 in vcch.
    vcch = 16;
    size = 0;
    EXPECT_EQ(RegEnumValueW(b.get(), 2, vname, &vcch, nullptr, &type, nullptr, &size), ERROR_NO_MORE_ITEMS);

    // Opened before the tree is deleted, so that the handle can show afterwards that a nested key
    // is really gone.
    win::UniqueHKey x;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree\\A\\x", 0, KEY_READ, x.put()), ERROR_SUCCESS);
    // Without a subkey only the contents go.
    ASSERT_EQ(RegDeleteTreeW(tree.get(), nullptr), ERROR_ACCESS_DENIED) << "needs a handle with write rights";
    win::UniqueHKey writable;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, KEY_ALL_ACCESS, writable.put()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(writable.get(), nullptr), ERROR_SUCCESS);
    // Starts at a value that cannot be right, so the 0 below must have been written by the call.
    // The query goes through the older tree handle, which still works because the key itself
    // outlived the removal of its contents.
    DWORD subkeys = 99;
    ASSERT_EQ(RegQueryInfoKeyW(tree.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(RegQueryValueExW(x.get(), u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // With a subkey named, the key goes along with its contents, so the tree handle that worked a
    // moment ago now reports a deleted key.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Tree"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyW(tree.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
}

// HKEY_CLASSES_ROOT and HKLM\Software\Classes must be two names for one key. A value is written
// through one and read through the other, in both directions.
TEST_F(Registry, ClassesRootIsMachineSoftwareClasses) {
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u"Example.Thing\\CLSID", u"", u"{1234}"), ERROR_SUCCESS);
    std::u16string value;
    ASSERT_EQ(win::reg_get_string(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\example.thing\\clsid", u"", value),
              ERROR_SUCCESS);
    EXPECT_EQ(value, u"{1234}");
    ASSERT_EQ(win::reg_set_string(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Other", u"", u"back"), ERROR_SUCCESS);
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u"other", u"", value), ERROR_SUCCESS);
    EXPECT_EQ(value, u"back");
    // HKCU is a tree of its own.
    EXPECT_EQ(win::reg_get_string(HKEY_CURRENT_USER, u"Software\\Classes\\Other", u"", value), ERROR_FILE_NOT_FOUND);

    // The classes key removed as a whole (a new key has a new id) is made again
    // at its next use, for reading and for writing.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Classes"), ERROR_SUCCESS);
    // The read finds no value but still brings the classes key back. The next line depends on
    // that: deleting "Software\Classes" would report a missing key otherwise.
    EXPECT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, u"other", u"", value), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Classes"), ERROR_SUCCESS);
    // The classes key has just been deleted again, so this time it is a write that has to recreate
    // it.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u"Again", u"", u"made"), ERROR_SUCCESS);
    ASSERT_EQ(win::reg_get_string(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Again", u"", value), ERROR_SUCCESS);
    EXPECT_EQ(value, u"made");
}

TEST_F(Registry, NarrowFormsAndTypedHelpers) {
    win::UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Narrow", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    const char text[] = "caf\xc3\xa9";  // UTF-8 in the test's code page (C locale counts as UTF-8)
    // sizeof counts the NUL: "caf" is 3 bytes, the accented letter 2 and the NUL 1, so 6 in all.
    // The same 6 must come back from the narrow query, although the wide helper sees only 4
    // characters in between.
    ASSERT_EQ(RegSetValueExA(key.get(), "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    std::u16string wide;
    ASSERT_EQ(win::reg_get_string(HKEY_CURRENT_USER, u"Software\\Narrow", u"t", wide), ERROR_SUCCESS);
    EXPECT_EQ(wide, u"caf\u00e9");
    char back[16] = {};
    DWORD size = sizeof back, type = 0;
    ASSERT_EQ(RegQueryValueExA(key.get(), "T", nullptr, &type, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(back, text);

    DWORD d = 0;
    // The typed helpers do not convert. A string read as a number gives ERROR_INVALID_DATA, and so
    // does the number "D" read as a string further down.
    EXPECT_EQ(win::reg_get_dword(HKEY_CURRENT_USER, u"Software\\Narrow", u"T", d), ERROR_INVALID_DATA);
    ASSERT_EQ(win::reg_set_dword(HKEY_CURRENT_USER, u"Software\\Narrow", u"D", 0xDEADBEEF), ERROR_SUCCESS);
    ASSERT_EQ(win::reg_get_dword(HKEY_CURRENT_USER, u"Software\\Narrow", u"d", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(win::reg_get_string(HKEY_CURRENT_USER, u"Software\\Narrow", u"D", wide), ERROR_INVALID_DATA);

    // A string set without its NUL is stored with one.
    ASSERT_EQ(RegSetValueExW(key.get(), u"NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ab"), 4), ERROR_SUCCESS);
    size = 0;
    ASSERT_EQ(RegQueryValueExW(key.get(), u"NoNul", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Only the 4 bytes of "ab" were passed; the stored NUL adds 2.
    EXPECT_EQ(size, 6u);

    // Classic default-value forms.
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Narrow\\Sub", REG_SZ, "dflt", 4), ERROR_SUCCESS);
    // The capacity goes in and the used size comes out, NUL included. "dflt" was set with length
    // 4, without its NUL, and is reported as 5.
    LONG cb = sizeof back;
    ASSERT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\Narrow\\Sub", back, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(back, "dflt");
    EXPECT_EQ(cb, 5);
}

// The reading helpers give what opening the key and reading it through the
// W entry points gives, whatever the key, the value and its data.
TEST_F(Registry, ReadingHelpersAgreeWithOpeningAndReading) {
    win::UniqueHKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.put(), nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char16_t* name, DWORD type, std::u16string_view data) {
        ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size() * 2)),
                  ERROR_SUCCESS);
    };
    set(u"", REG_SZ, u"default");
    set(u"Text", REG_SZ, std::u16string_view(u"two\0parts", 9));
    set(u"Expand", REG_EXPAND_SZ, u"%HOME%");
    set(u"Empty", REG_SZ, u"");
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueExW(key.get(), u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    for (const char16_t* sub : {u"b", u"A", u"c", u"B2"}) {
        win::UniqueHKey child;
        ASSERT_EQ(RegCreateKeyExW(key.get(), sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.put(), nullptr),
                  ERROR_SUCCESS);
    }
    win::UniqueHKey software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, software.put()), ERROR_SUCCESS);

    // What the helpers did before reading in one go: open, ask the size, read.
    auto by_steps = [](HKEY root, const std::u16string& path, const std::u16string& name, std::u16string& out) -> LONG {
        win::UniqueHKey k;
        if (LONG rc = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, k.put()); rc != ERROR_SUCCESS) return rc;
        DWORD type = 0, size = 0;
        if (LONG rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size); rc != ERROR_SUCCESS)
            return rc;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
        std::u16string data(size / 2 + 1, u'\0');
        if (LONG rc = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                                       &size);
            rc != ERROR_SUCCESS)
            return rc;
        out = data.substr(0, data.find(u'\0'));
        return ERROR_SUCCESS;
    };
    struct Case {
        HKEY root;
        std::u16string path, name;
    };
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", u""},
        {HKEY_LOCAL_MACHINE, u"software\\HELPERS\\inner\\", u"text"},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", u"Expand"},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", u"Empty"},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", u"Number"},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner", u"Missing"},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Nowhere", u""},
        {HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner\\A", u""},
        {software.get(), u"Helpers\\Inner", u"Text"},
        {software.get(), u"", u"Text"},
        {reinterpret_cast<HKEY>(0x1234), u"Helpers", u""},
    };
    for (const Case& c : cases) {
        std::u16string expected = u"unset", got = u"unset";
        LONG expected_rc = by_steps(c.root, c.path, c.name, expected);
        EXPECT_EQ(win::reg_get_string(c.root, c.path, c.name, got), expected_rc) << win::utf16_to_utf8(c.path);
        EXPECT_EQ(got, expected) << win::utf16_to_utf8(c.path) << " " << win::utf16_to_utf8(c.name);
    }
    std::u16string text;
    ASSERT_EQ(win::reg_get_string(software.get(), u"Helpers\\Inner", u"Text", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"two");

    std::vector<std::u16string> names, none{u"untouched"};
    ASSERT_EQ(win::reg_subkey_names(software.get(), u"Helpers\\Inner", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"B2", u"c"}));
    EXPECT_EQ(win::reg_subkey_names(HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Inner\\A", names), ERROR_SUCCESS);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(win::reg_subkey_names(HKEY_LOCAL_MACHINE, u"Software\\Helpers\\Nowhere", none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, std::vector<std::u16string>{u"untouched"});
}

// Four threads write the same 20 paths, 80 writes in all. Lost or doubled keys would show in the
// count; the "by" value is left unchecked because whichever thread writes last decides it.
TEST_F(Registry, ThreadsCreatingTheSameKeys) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i) {
                std::u16string path = u"Software\\Race\\K" + win::utf8_to_utf16(std::to_string(i));
                EXPECT_EQ(win::reg_set_dword(HKEY_LOCAL_MACHINE, path, u"by", static_cast<DWORD>(t)), ERROR_SUCCESS);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::vector<std::u16string> names;
    ASSERT_EQ(win::reg_subkey_names(HKEY_LOCAL_MACHINE, u"Software\\Race", names), ERROR_SUCCESS);
    EXPECT_EQ(names.size(), 20u);
}

// Changing hosts within one process moves every call to the other host's
// store, and back again, with nothing of one store showing in the other.
TEST_F(Registry, EachHostItsOwnStore) {
    const std::u16string path = u"Software\\PerHost";
    ASSERT_EQ(win::reg_set_dword(HKEY_LOCAL_MACHINE, path, u"Which", 1), ERROR_SUCCESS);
    // The second round shows that a new host starts empty again, even after an earlier one stored
    // the same value.
    for (int round = 0; round < 2; ++round) {
        // While this object lives, registry calls go to its store; when it ends with the loop
        // body, they go back to the fixture's host.
        tvmx_test::TempHost other;
        DWORD which = 0;
        EXPECT_EQ(win::reg_get_dword(HKEY_LOCAL_MACHINE, path, u"Which", which), ERROR_FILE_NOT_FOUND) << round;
        ASSERT_EQ(win::reg_set_dword(HKEY_LOCAL_MACHINE, path, u"Which", 2), ERROR_SUCCESS);
        ASSERT_EQ(win::reg_get_dword(HKEY_LOCAL_MACHINE, path, u"Which", which), ERROR_SUCCESS);
        EXPECT_EQ(which, 2u);
    }
    // Still 1, although 2 was written twice under the same path while another host was current.
    DWORD which = 0;
    ASSERT_EQ(win::reg_get_dword(HKEY_LOCAL_MACHINE, path, u"Which", which), ERROR_SUCCESS);
    EXPECT_EQ(which, 1u);
    std::vector<std::u16string> names;
    ASSERT_EQ(win::reg_subkey_names(HKEY_LOCAL_MACHINE, u"Software", names), ERROR_SUCCESS);
    EXPECT_EQ(names, std::vector<std::u16string>{u"PerHost"});
}

// Two processes of one host see each other's writes, and concurrent creation
// of one key by several processes, on a host whose store does not exist yet,
// gives one key.
TEST_F(Registry, SharedBetweenProcesses) {
    std::vector<std::thread> runners;
    // Sized before any thread starts, so each thread writes its own element and the vector never
    // reallocates under them.
    std::vector<tvmx_test::RunResult> results(6);
    for (int i = 0; i < 6; ++i) {
        runners.emplace_back([&results, i] {
            // Nothing in this test touches the registry before these processes run, so they also
            // compete to create the store. Each sets the default value to its own number, "{0}" to
            // "{5}"; which one remains is not fixed and not checked.
            results[i] = tvmx_test::run("tvreg", {"set", "HKCR\\Race.Class\\CLSID", "", "sz", "{" + std::to_string(i) + "}"});
        });
    }
    for (auto& r : runners) r.join();
    for (const auto& r : results) EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::u16string> names;
    // The empty path stands for the root key itself. The other threads' processes have ended by
    // now, so the list is final.
    ASSERT_EQ(win::reg_subkey_names(HKEY_CLASSES_ROOT, u"", names), ERROR_SUCCESS);
    EXPECT_EQ(std::count(names.begin(), names.end(), u"Race.Class"), 1);
    // Subkeys are printed with a trailing backslash, one to a line.
    auto list = tvmx_test::run("tvreg", {"list", "HKCR\\Race.Class"});
    EXPECT_EQ(list.out, "CLSID\\\n");

    // From a child to this process: the UTF-8 bytes E2 82 AC must arrive as the single character
    // U+20AC.
    auto set = tvmx_test::run("tvreg", {"set", "HKLM\\Software\\Shared\\Key", "Greeting", "sz", "hello \xe2\x82\xac"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    std::u16string value;
    ASSERT_EQ(win::reg_get_string(HKEY_LOCAL_MACHINE, u"Software\\Shared\\Key", u"greeting", value), ERROR_SUCCESS);
    EXPECT_EQ(value, u"hello \u20ac");

    // The other way round: a number written here is read by a child, which prints it in decimal.
    ASSERT_EQ(win::reg_set_dword(HKEY_LOCAL_MACHINE, u"Software\\Shared\\Key", u"Count", 17), ERROR_SUCCESS);
    auto get = tvmx_test::run("tvreg", {"get", "HKLM\\Software\\Shared\\Key", "count"});
    ASSERT_EQ(get.exit_code, 0) << get.err;
    EXPECT_EQ(get.out, "17\n");
    EXPECT_EQ(tvmx_test::run("tvreg", {"get", "HKLM\\Software\\Shared\\Key", "missing"}).exit_code, 1);
}

}  // namespace
