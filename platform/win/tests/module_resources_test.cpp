/*
 * Exercises module handles and the string tables and resources attached to them, once for the test
 * program and once for a separately built shared object. The program's table and resource are
 * declared at file scope; the other module brings its own and is loaded through LoadLibrary or
 * directly with dlopen. Lookups are made per handle, with null standing for the program, and must
 * not reach into another module's tables. Load counts matter here: tables can be used only while
 * the module is loaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/module.h"
#include "win/process.h"
#include "win/resources.h"
#include "win/text.h"

namespace {

const win::StringTableEntry kProgramStrings[] = {
    {1, u"Program string"},
    {2, u"x"},
    {3, u""},
};
TVMX_STRING_TABLE(kProgramStrings);
TVMX_RESOURCE("Script", 7, "line one\nline two");

using SelfFn = HMODULE (*)();

TEST(Module, ProgramHandleAndPaths) {
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    // Any address inside a module identifies it, here that of a static table in the program.
    EXPECT_EQ(win::module_of_address(reinterpret_cast<const void*>(&kProgramStrings)), program);
    EXPECT_EQ(win::this_module(), program);
    EXPECT_EQ(win::program_name(), "win_module_resources_test");
    char16_t path[4096];
    DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::filesystem::path(win::utf16_to_utf8(std::u16string(path, n))), win::executable_path());
    char tiny[5];
    // On truncation the result is the buffer size, not the length copied: four characters fit in
    // five bytes, and the last byte holds the terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny[4], '\0');
    // The build tree's layout: programs in bin, modules in lib.
    EXPECT_EQ(win::module_dir(), std::filesystem::canonical(tvmx_test::lib_path("")));
    EXPECT_EQ(win::bin_dir(), std::filesystem::canonical(tvmx_test::bin_path("")));
}

TEST(Resources, ProgramStringTable) {
    char16_t buf[64];
    struct Case {
        UINT id;
        int cch;
        int expected;
        std::u16string text;
    };
    // The expected count leaves out the terminator, so a size of 5 gives 4 characters and a size
    // of 1 gives none. An empty string and a missing id both return 0 and cannot be told apart.
    const Case cases[] = {
        {1, 64, 14, u"Program string"},
        {1, 5, 4, u"Prog"},    // truncated to cch-1 and terminated
        {1, 1, 0, u""},
        {2, 64, 1, u"x"},
        {3, 64, 0, u""},
        {99, 64, 0, u""},      // missing
    };
    for (const auto& c : cases) {
        // The marker shows that a result of 0 still writes an empty string instead of leaving old
        // text in the buffer.
        buf[0] = u'?';
        EXPECT_EQ(LoadStringW(nullptr, c.id, buf, c.cch), c.expected) << c.id << "/" << c.cch;
        EXPECT_EQ(std::u16string(buf), c.text) << c.id << "/" << c.cch;
    }
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 1, buf, 64), 14);
    // cch 0: a read-only pointer to the text itself.
    const char16_t* direct = nullptr;
    // With size 0 the buffer argument is really the address of a pointer variable, hence the cast.
    // The text is read by the returned length, without relying on a terminator.
    EXPECT_EQ(LoadStringW(nullptr, 1, reinterpret_cast<LPWSTR>(&direct), 0), 14);
    EXPECT_EQ(std::u16string(direct, 14), u"Program string");

    char narrow[8];
    // Eight bytes hold seven characters and the terminator, so "Program string" is cut to
    // "Program".
    EXPECT_EQ(LoadStringA(nullptr, 1, narrow, sizeof narrow), 7);
    EXPECT_STREQ(narrow, "Program");

    // The resource was declared with the type "Script", so finding it as "SCRIPT" shows that types
    // ignore case.
    auto script = win::find_resource(nullptr, "SCRIPT", 7);
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, "line one\nline two");
    EXPECT_FALSE(win::find_resource(nullptr, "SCRIPT", 8));
    EXPECT_FALSE(win::find_resource(nullptr, "OTHER", 7));
}

TEST(Resources, ResourceModuleLoadedAndFreed) {
    // The .dll name has to lead to the file libwin_test_resource_module.so, whose path is checked
    // below.
    HMODULE mod = LoadLibraryW(u"win_test_resource_module.dll");
    ASSERT_NE(mod, nullptr) << win::last_load_error();
    // This second load raises the count to two, which is why two FreeLibrary calls succeed at the
    // end and the third fails.
    EXPECT_EQ(LoadLibraryA("win_test_resource_module.dll"), mod) << "the same object gives the same handle";

    auto self = reinterpret_cast<SelfFn>(GetProcAddress(mod, "win_test_resource_module_self"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self(), mod);
    EXPECT_EQ(GetProcAddress(mod, "no_such_function"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("libwin_test_resource_module"), mod);
    EXPECT_EQ(win::module_path(mod), std::filesystem::canonical(tvmx_test::lib_path("libwin_test_resource_module.so")));

    char16_t buf[64];
    EXPECT_EQ(LoadStringW(mod, 115, buf, 64), 23);
    EXPECT_EQ(std::u16string(buf), u"Unknown Error in module");
    EXPECT_EQ(LoadStringW(mod, 100, buf, 64), 15) << "a duplicate id keeps the first";
    EXPECT_EQ(LoadStringW(mod, 1, buf, 64), 0) << "the program's strings are not the module's";
    EXPECT_EQ(LoadStringW(nullptr, 115, buf, 64), 0) << "the module's strings are not the program's";
    // The accented letter counts as one UTF-16 unit although it takes two bytes in UTF-8, which
    // gives 15.
    EXPECT_EQ(LoadStringW(mod, 300, buf, 64), 15);
    EXPECT_EQ(std::u16string(buf), u"caf\u00e9 from UTF-8");
    // A cut never leaves half of a surrogate pair.
    EXPECT_EQ(LoadStringW(mod, 200, buf, 2), 0);
    EXPECT_EQ(LoadStringW(mod, 200, buf, 3), 2);

    HRSRC res = FindResourceW(mod, MAKEINTRESOURCEW(101), u"REGISTRY");
    ASSERT_NE(res, nullptr);
    // The data is taken with its exact size and copied into a string, so the comparison does not
    // depend on a terminator.
    std::string script(static_cast<const char*>(LockResource(LoadResource(mod, res))), SizeofResource(mod, res));
    EXPECT_EQ(script, "HKCR { Example = s 'x' }");
    EXPECT_EQ(FindResourceW(mod, MAKEINTRESOURCEW(102), u"REGISTRY"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

    EXPECT_TRUE(FreeLibrary(mod));
    EXPECT_TRUE(FreeLibrary(mod));
    EXPECT_FALSE(FreeLibrary(mod)) << "more frees than loads";
    EXPECT_EQ(GetModuleHandleA("libwin_test_resource_module"), nullptr);
    EXPECT_EQ(LoadStringW(mod, 115, buf, 64), 0) << "an unloaded module's tables are gone";
}

// A module opened with plain dlopen must still be recognised by address and offer its strings,
// although LoadLibrary never saw it.
TEST(Resources, ModuleLoadedBehindOurBack) {
    void* dl = dlopen(tvmx_test::lib_path("libwin_test_resource_module.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(dl, nullptr);
    auto self = reinterpret_cast<SelfFn>(dlsym(dl, "win_test_resource_module_self"));
    ASSERT_NE(self, nullptr);
    HMODULE mod = win::module_of_address(reinterpret_cast<const void*>(self));
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(self(), mod);
    char16_t buf[64];
    EXPECT_EQ(LoadStringW(mod, 100, buf, 64), 15);
    // FreeLibrary gives back only what LoadLibrary took, so the dlopen reference has to be
    // released with dlclose.
    EXPECT_FALSE(FreeLibrary(mod)) << "not loaded through LoadLibrary";
    dlclose(dl);
}

TEST(Module, LoadFailures) {
    EXPECT_EQ(LoadLibraryW(u"no_such_module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // A file that is not a shared object.
    tvmx_test::TempDir dir;
    std::string bogus = (dir.path() / "not_a_module.so").string();
    tvmx_test::write_file(bogus, "not an object");
    // The file exists but cannot be loaded, which must be reported differently from a module that
    // was not found.
    EXPECT_EQ(LoadLibraryA(bogus.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_FALSE(win::last_load_error().empty());
}

}  // namespace
