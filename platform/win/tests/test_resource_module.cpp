// A resource module for the tests: string tables and a custom resource only,
// plus one function that reports the module's own handle.
#include "win/module.h"
#include "win/resources.h"

namespace {
const win::StringTableEntry kStrings[] = {
    {100, u"Resource module"},
    {115, u"Unknown Error in module"},
    {200, u"\U0001F600 smile"},
};
TVMX_STRING_TABLE(kStrings);

const win::StringTableEntryUtf8 kMore[] = {{300, "caf\xc3\xa9 from UTF-8"}, {100, "ignored duplicate"}};
TVMX_STRING_TABLE(kMore);

TVMX_RESOURCE("REGISTRY", 101, "HKCR { Example = s 'x' }");
}  // namespace

extern "C" HMODULE win_test_resource_module_self() { return win::this_module(); }
