// The resources object: the platform names the component, its Resources
// class serves the texts; every way the loading can fail counts as failed.
#include <cstdlib>

#include <gtest/gtest.h>

#include "com/late_bound.h"
#include "com/object.h"
#include "com/runtime.h"
#include "triggers/resources.h"
#include "triggers/trigger_support.h"
#include "tvmx_test/temp_host.h"
#include "win/resources.h"

TVMX_COM_SERVER_MODULE()

namespace {

constexpr CLSID kClsid = com::guid("{3B1A6E0C-9C55-4C6B-8B52-0E5D7A1C0D01}");
constexpr IID kDefaultIid = com::guid("{3B1A6E0C-9C55-4C6B-8B52-0E5D7A1C0D02}");
constexpr GUID kLibid = com::guid("{3B1A6E0C-9C55-4C6B-8B52-0E5D7A1C0D03}");
const triggers::ResourcesClassInfo kInfo = {&kClsid, &kDefaultIid, &kLibid, u"trigger_tests",
                                            u"trigger_tests.Resources"};

const win::StringTableEntry kStrings[] = {{104, u"Usage: [-required] -entitydef <Entity Definition Name> "},
                                          {105, u"Morvex-Tavrel Integration"}};
TVMX_STRING_TABLE(kStrings);

constexpr const char* kFakeLibrary = "libtrigger_test_vostant";

class ResourcesObject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        ASSERT_EQ(triggers::register_resources_class(kInfo), S_OK);
    }
    static void TearDownTestSuite() {
        triggers::revoke_resources_class(kInfo);
        CoUninitialize();
    }
    void TearDown() override { unsetenv("TVMX_TEST_RESOURCE_APP"); }
    tvmx_test::TempHost host_;   // an empty registry: only process-local classes exist
};

TEST_F(ResourcesObject, OwnComponentServesTheProgramsStringTable) {
    com::Ptr<IMXVBResources> resources;
    ASSERT_FALSE(triggers::LoadResourceObject("trigger_tests", resources, kFakeLibrary));
    ASSERT_TRUE(resources);
    triggers::TriggerTexts texts(resources);
    EXPECT_EQ(texts.str(104), u"Usage: [-required] -entitydef <Entity Definition Name> ");   // the blank stays

    // By name through the type information, as a late-bound caller does.
    com::Variant text = com::call(resources.get(), u"resstring", {com::Variant(105)});
    EXPECT_EQ(text.as_bstr().str(), u"Morvex-Tavrel Integration");
    // The default interface answers too.
    com::Ptr<IUnknown> default_interface;
    EXPECT_EQ(resources->QueryInterface(kDefaultIid, default_interface.put_void()), S_OK);

    // A missing string is an automation error with a description.
    try {
        texts.str(999);
        FAIL() << "no error for a missing string";
    } catch (const com::AutomationError& e) {
        EXPECT_NE(e.Description().find(u"999"), std::u16string::npos);
    }
}

TEST_F(ResourcesObject, EveryFailedStepCountsAsFailedLoad) {
    struct Case {
        const char* library;
        const char* answer;   // nullptr: the program's own name
        const char* why;
    };
    const Case cases[] = {
        {"libno_such_platform_library", nullptr, "library missing"},
        {"libtvmx_win", nullptr, "library without the function"},
        {kFakeLibrary, "FAIL", "the platform reports failure"},
        {kFakeLibrary, "no_such_component", "the component's class is unknown"},
        {kFakeLibrary, "", "an empty name"},
    };
    for (const Case& c : cases) {
        if (c.answer) setenv("TVMX_TEST_RESOURCE_APP", c.answer, 1);
        else unsetenv("TVMX_TEST_RESOURCE_APP");
        com::Ptr<IMXVBResources> resources;
        EXPECT_TRUE(triggers::LoadResourceObject("trigger_tests", resources, c.library)) << c.why;
        EXPECT_FALSE(resources) << c.why;
    }
}

TEST_F(ResourcesObject, AnotherComponentNamedByThePlatformIsUsed) {
    // The platform may name a localized component; here the same class under its name.
    setenv("TVMX_TEST_RESOURCE_APP", "trigger_tests", 1);
    com::Ptr<IMXVBResources> resources;
    ASSERT_FALSE(triggers::LoadResourceObject("renamed_program", resources, kFakeLibrary));
    EXPECT_EQ(triggers::TriggerTexts(resources).str(105), u"Morvex-Tavrel Integration");
}

}  // namespace
