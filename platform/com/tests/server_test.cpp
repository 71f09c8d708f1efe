// The test server module registered with regsvr into a fresh host, used from
// another process and from this one, then unregistered; and the failures of
// registration and creation.
#include <gtest/gtest.h>

#include <algorithm>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "com/typeinfo.h"
#include "test_server_api.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// Full path of the server module, handed to regsvr as its argument and compared later with the
// path found in the registry.
const std::string kServer = tvmx_test::lib_path("libcom_test_server.so");
const std::u16string kClassKey = u"CLSID\\" + com::to_u16string(CLSID_ComTestGreeter);

// Any failure to open counts as absence, not only a missing key. The handle is closed at once,
// since only the result of opening matters.
bool key_exists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The names are sorted so that callers can compare them with a literal list, whatever order the
// registry yields. The literal must then be in UTF-16 code unit order as well.
std::vector<std::u16string> subkeys(const std::u16string& path) {
    std::vector<std::u16string> names;
    win::reg_subkey_names(HKEY_CLASSES_ROOT, path, names);
    std::sort(names.begin(), names.end());
    return names;
}

tvmx_test::RunResult regsvr(std::vector<std::string> args) { return tvmx_test::run("regsvr", args); }

// The steps build on each other: register, inspect the keys, use the class from a client process
// and then from this one, unregister, and run the same client again to see it fail.
TEST(Server, RegisteredThenCreatedByProgIdFromAnotherProcess) {
    // Declared first so that the fresh host outlives everything else in the test.
    tvmx_test::TempHost host;
    auto registered = regsvr({kServer});
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    EXPECT_NE(registered.out.find("DllRegisterServer"), std::string::npos);

    std::u16string path;
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, kClassKey + u"\\InprocServer32", u"", path), ERROR_SUCCESS);
    // The registered path is the canonical one, so a symbolic link or a ".." in kServer must be
    // resolved before the two are compared.
    EXPECT_EQ(win::utf16_to_utf8(path), std::filesystem::canonical(kServer).string());
    EXPECT_TRUE(key_exists(u"TypeLib\\" + com::to_u16string(LIBID_ComTestLib) + u"\\1.0\\409\\win32"));
    EXPECT_TRUE(key_exists(u"Interface\\" + com::to_u16string(IID_IComTestCounter)));

    auto client = tvmx_test::run("com_test_client", {});
    EXPECT_EQ(client.exit_code, 0) << client.out << client.err;
    // Each text only has to occur somewhere in the client's output, so the order of lines is not
    // checked. A failure through the vtable returns the server's own code (0x80070005), while one
    // through IDispatch returns DISP_E_EXCEPTION (0x80020009) with the server's code beside it as
    // callee.
    const char* expected[] = {
        "slot.greet=Hello, World.\n",
        "slot.fail=0x80070005 callee=0x80070005 source=ComTest.Greeter.1 "
        "description=The test server failed on request.\n",
        "name.get=Mixed\n",
        "name.greet=Hello, Bob!\n",
        "dispid.greet=Hello, Cy.\n",
        "dispid.item=item 2\n",
        "name.fail=0x80020009 callee=0x80004005 source=ComTest.Greeter.1 "
        "description=The test server failed on request.\n",
        "counter.add=2\n",
        "counter.dispid=5\n",
        "counter.length=10\n",
        "counter.total=10\n",
        "counter.unknown=0x80020006",
        "done\n",
    };
    for (const char* line : expected) EXPECT_NE(client.out.find(line), std::string::npos) << line << "\n" << client.out;

    // The same class in this process: the library is found through its registration.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        // The versioned ProgID is given in lower case on purpose: registry key names compare
        // without regard to case. The inner block releases both interface pointers before
        // CoUninitialize runs.
        com::Ptr<IDispatch> greeter = com::create_object(u"comtest.greeter.1");
        com::Ptr<IEnumVARIANT> items = com::get(greeter, DISPID_NEWENUM).as_object<IEnumVARIANT>();
        VARIANT batch[5];
        ULONG fetched = 0;
        // Asking for 5 items when the enumerator has 3 must give S_FALSE and a count of 3. The
        // batch is never initialised, so only the first fetched elements may be cleared.
        EXPECT_EQ(items->Next(5, batch, &fetched), S_FALSE);
        EXPECT_EQ(fetched, 3u);
        for (ULONG k = 0; k < fetched; ++k) VariantClear(&batch[k]);
        // A null BSTR and an empty one usually mean the same text, but the late-bound call must
        // carry the difference to the server: true for null here, false for u"" below.
        EXPECT_EQ(com::call(greeter, u"IsNullText", {com::Variant(static_cast<const OLECHAR*>(nullptr))}).as_bool(),
                  true);
        EXPECT_EQ(com::call(greeter, u"IsNullText", {com::Variant(u"")}).as_bool(), false);
    }
    CoUninitialize();

    auto removed = regsvr({"-u", kServer});
    ASSERT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_FALSE(key_exists(kClassKey));
    EXPECT_FALSE(key_exists(u"ComTest.Greeter"));
    EXPECT_FALSE(key_exists(u"ComTest.Greeter.1"));
    // Unregistering may take away only the server's own keys; the shared CLSID parent has to stay.
    EXPECT_TRUE(key_exists(u"CLSID"));
    EXPECT_FALSE(key_exists(u"TypeLib\\" + com::to_u16string(LIBID_ComTestLib)));
    EXPECT_FALSE(key_exists(u"Interface\\" + com::to_u16string(IID_IComTestCounter)));

    // With the ProgID gone the client fails at its first lookup, with CO_E_CLASSSTRING
    // (0x800401F3).
    auto after = tvmx_test::run("com_test_client", {});
    EXPECT_NE(after.exit_code, 0);
    EXPECT_NE(after.out.find("progid=0x800401F3"), std::string::npos) << after.out;
}

TEST(Server, RegisteringTwiceLeavesOneCleanClassKey) {
    tvmx_test::TempHost host;
    ASSERT_EQ(regsvr({kServer}).exit_code, 0);
    // Plants a foreign subkey between two registrations. It must be missing from the list below,
    // which shows that registering replaces the class key instead of writing over it.
    ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, kClassKey + u"\\Leftover", u"", u"x"), ERROR_SUCCESS);
    ASSERT_EQ(regsvr({kServer}).exit_code, 0);
    // Upper case sorts before lower case, so ProgID comes before Programmable.
    EXPECT_EQ(subkeys(kClassKey), (std::vector<std::u16string>{u"InprocServer32", u"ProgID", u"Programmable",
                                                               u"VersionIndependentProgID"}));
    std::u16string progid;
    ASSERT_EQ(win::reg_get_string(HKEY_CLASSES_ROOT, kClassKey + u"\\ProgID", u"", progid), ERROR_SUCCESS);
    EXPECT_EQ(progid, u"ComTest.Greeter.1");
}

TEST(Server, RegsvrReportsBadInput) {
    tvmx_test::TempHost host;
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    };
    // The exit code tells the stage that failed: 2 for the arguments, 3 for loading the library, 4
    // for a missing entry point. The entry point named in the message depends on -u.
    const Case cases[] = {
        {{}, 2, "usage"},
        {{"-x", kServer}, 2, "usage"},
        {{kServer, kServer}, 2, "usage"},
        {{"/nonexistent/libnothing.so"}, 3, "cannot load"},
        {{tvmx_test::lib_path("libcom_fixture_no_export.so")}, 4, "does not export DllRegisterServer"},
        {{"-u", tvmx_test::lib_path("libcom_fixture_no_export.so")}, 4, "does not export DllUnregisterServer"},
    };
    for (const Case& c : cases) {
        auto result = regsvr(c.args);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(Server, CreationFailuresGiveTheirResultCodes) {
    tvmx_test::TempHost host;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const CLSID missing_module = com::guid("{6B1F0C2A-0000-0000-0000-000000000001}");
    const CLSID no_export = com::guid("{6B1F0C2A-0000-0000-0000-000000000002}");
    const CLSID unknown = com::guid("{6B1F0C2A-0000-0000-0000-000000000003}");
    // Writes the server path directly, without regsvr, so that unusable modules can be registered.
    // ASSERT_EQ returns from the lambda only; the test itself would go on.
    auto set_server = [](REFCLSID clsid, const std::string& module) {
        ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, u"CLSID\\" + com::to_u16string(clsid) + u"\\InprocServer32",
                                      u"", win::utf8_to_utf16(module)),
                  ERROR_SUCCESS);
    };
    set_server(missing_module, "/nonexistent/libgone.so");
    set_server(no_export, tvmx_test::lib_path("libcom_fixture_no_export.so"));
    struct Case {
        const CLSID* clsid;
        HRESULT expected;
    };
    // The first two classes are registered with a missing file and with a library lacking the
    // needed export. The third has no key at all, so the lookup already fails in the registry.
    for (const Case& c : {Case{&missing_module, CO_E_DLLNOTFOUND}, Case{&no_export, CO_E_ERRORINDLL},
                          Case{&unknown, REGDB_E_CLASSNOTREG}}) {
        // Starts as a non-null value, so the check below proves that a failed creation sets the
        // pointer to null.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object), c.expected);
        EXPECT_EQ(object, nullptr);
    }
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);
    // A text with a key separator must be refused like an unknown ProgID, not followed as a
    // registry path.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\..", &clsid), CO_E_CLASSSTRING);
    LPOLESTR progid = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(unknown, &progid), REGDB_E_CLASSNOTREG);
    ITypeLib* lib = nullptr;
    // No module has registered its type library in this fresh host, so the lookup by id fails; the
    // call below fails on the file instead.
    EXPECT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 1, 0, 0, &lib), TYPE_E_LIBNOTREGISTERED);
    std::u16string wide_missing = u"/nonexistent/libgone.so";
    EXPECT_EQ(LoadTypeLib(wide_missing.c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
    CoUninitialize();
}

// A registered type library is found under the first locale key that has a
// module path, in the order: the locale asked for, its primary language,
// neutral, then the others registered.
TEST(Server, RegisteredTypeLibraryFoundByLocaleInOrder) {
    tvmx_test::TempHost host;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const std::u16string version_key = u"TypeLib\\" + com::to_u16string(LIBID_ComTestLib) + u"\\1.0";
    const std::u16string good = win::utf8_to_utf16(kServer), bad = u"/nonexistent/libgone.so";
    struct Locale {
        const char16_t* name;
        const char16_t* platform;
        bool loadable;
    };
    struct Case {
        std::vector<Locale> registered;
        LCID asked;
        HRESULT expected;
    };
    const Case cases[] = {
        {{{u"409", u"win32", true}}, 0, S_OK},
        {{{u"0", u"win32", false}, {u"409", u"win32", true}}, 0, TYPE_E_CANTLOADLIBRARY},
        {{{u"9", u"win32", true}, {u"409", u"win32", false}}, 0x409, TYPE_E_CANTLOADLIBRARY},
        {{{u"9", u"win32", true}, {u"409", u"win32", false}}, 0x809, S_OK},
        {{{u"0", u"win64", true}, {u"407", u"win32", false}}, 0x409, S_OK},
        {{{u"407", u"win32", false}}, 0, TYPE_E_CANTLOADLIBRARY},
        {{{u"FLAGS", u"win32", true}}, 0, TYPE_E_LIBNOTREGISTERED},
    };
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, version_key.c_str());
        for (const Locale& l : c.registered)
            ASSERT_EQ(win::reg_set_string(HKEY_CLASSES_ROOT, version_key + u"\\" + l.name + u"\\" + l.platform, u"",
                                          l.loadable ? good : bad),
                      ERROR_SUCCESS);
        ITypeLib* lib = nullptr;
        EXPECT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 1, 0, c.asked, &lib), c.expected)
            << win::utf16_to_utf8(c.registered.front().name) << " asked " << c.asked;
        if (lib) lib->Release();
    }
    CoUninitialize();
}

}  // namespace
