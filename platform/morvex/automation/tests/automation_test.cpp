// The automation server used from other processes, as the association server
// and the trigger programs use it: registered with regsvr, created by ProgID,
// called by slot and by name.
#include "morvex/api_support.h"
#include "morvex/automation/interfaces.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/module.h"

#include <gtest/gtest.h>

using namespace morvex;

namespace {

// gtest builds a new fixture object for each test, so each test works on its own temporary host
// holding one VOB, one view, one element and one hyperlink type. The tests act through child
// processes and then read the outcome back, in places through this process's own store.
class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        store().create_vob("\\proj", "");
        // The path of the VOB's folder as seen inside the view, which is why the VOB is created
        // first. The tests hand root_ / "a.c" to the client as a pathname.
        root_ = store().views().create("dev", false, "", {}, "").root / "proj";
        store().vob("\\proj").create_element("a.c", false, "text_file", "x\n", EventInfo::current());
        // The quotes keep the two-word comment one word for the interpreter, and the doubled
        // backslash reaches it as a single literal one. A fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_EQ(cmdsyn_exec("mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj", 0), 0);
        register_server();
    }
    // Members are destroyed only after TearDown, so the store is reset while host_ still exists.
    void TearDown() override { api::reset_store(); }
    // The module is registered in the host's registry as an installation does it.
    static void register_server() {
        // ASSERT_EQ returns from the enclosing function on failure, so this helper has to return
        // void. The recorded failure still stops the test body.
        auto r = tvmx_test::run("regsvr", {tvmx_test::lib_path("tvmx_morvex_automation.so")});
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    Store& store() { return api::store(); }
    // The first argument selects what the client program does. Tests judge it by exit code and by
    // the text in out and err.
    tvmx_test::RunResult client(std::vector<std::string> args) {
        return tvmx_test::run(tvmx_test::bin_path("tvmx_mx_automation_client"), args);
    }
    std::vector<HyperlinkRecord> links_in_store() {
        Vob& vob = store().vob("\\proj");
        std::vector<HyperlinkRecord> links;
        // Reads a single page, which is enough for the two links made here; a test making many
        // more would have to go on paging. The result of find_type is dereferenced at once,
        // relying on SetUp having made CrmRequest.
        IdPage page = vob.hyperlinks_of_type(vob.find_type(kMtHyperlinkType, "CrmRequest")->dbid(), 0, 100);
        for (auto id : page.ids) links.push_back(*vob.hyperlink(id));
        return links;
    }

    tvmx_test::TempHost host_;
    std::filesystem::path root_;
};

}  // namespace

TEST_F(Automation, HyperlinkMadeBySlotIsListedEnumeratedAndRemoved) {
    std::string a = (root_ / "a.c").string();
    auto made = client({"link", a, "CrmRequest", "defect", "SAMPL00000001"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_EQ(client({"link", a, "CrmRequest", "defect", "SAMPL00000002"}).exit_code, 0);

    // The platform library of this process sees what the other process made.
    auto links = links_in_store();
    // Fatal on purpose, since links[0] is read next and would be out of range in an empty vector.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].from_text, "defect");
    EXPECT_EQ(links[0].to_text, "SAMPL00000001");
    // The far end is only text, so no object stands behind it and its dbid is 0.
    EXPECT_EQ(links[0].to.dbid, 0);
    // The link hangs on the version that the view "dev" selects, not on the element itself. The
    // listing further down shows the same thing as \main\0 in its "from:" line.
    EXPECT_EQ(links[0].from.dbid, store().selected_version(store().views().require("dev"), store().vob("\\proj"),
                                                           store().vob("\\proj").find_element("a.c")->dbid));

    // So does `mx`, in a third process.
    auto shown = tvmx_test::run("mx", {"lshlink", "--type", "CrmRequest", "\\proj"});
    ASSERT_EQ(shown.exit_code, 0) << shown.err;
    for (const char* text : {"to text: \"SAMPL00000001\"", "to text: \"SAMPL00000002\"", "from text: \"defect\"",
                             "from: \\proj\\a.c@@\\main\\0"})
        EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;

    auto listed = client({"list", a, "CrmRequest"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("defect|SAMPL00000001|CrmRequest@"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("defect|SAMPL00000002|CrmRequest@"), std::string::npos) << listed.out;
    // Only the output is checked here; the exit code for an unknown type is left open.
    EXPECT_TRUE(client({"list", a, "NoSuchType"}).out.empty());

    // Removing while walking the enumeration works, because it is a snapshot.
    auto removed = client({"remove", a, "CrmRequest"});
    ASSERT_EQ(removed.exit_code, 0) << removed.err;
    // The removal has to be visible from this process, from mx and from a new client run alike.
    EXPECT_TRUE(links_in_store().empty());
    EXPECT_EQ(tvmx_test::run("mx", {"lshlink", "--type", "CrmRequest", "\\proj"}).out, "");
    EXPECT_TRUE(client({"list", a, "CrmRequest"}).out.empty());
}

TEST_F(Automation, IdentityRoundTripsAndAMissingVersionIsAnOrdinaryError) {
    std::string a = (root_ / "a.c").string();
    auto id = client({"identity", a});
    ASSERT_EQ(id.exit_code, 0) << id.err;
    Vob& vob = store().vob("\\proj");
    std::string family = vob.info().family.to_string();
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // output starts with the family and a bar.
    EXPECT_EQ(id.out.rfind(family + "|", 0), 0u) << id.out;
    EXPECT_NE(id.out.find("|dev|" + a + "\n"), std::string::npos) << id.out;
    EXPECT_NE(id.out.find("same=1"), std::string::npos);

    auto versions = client({"versions", a, family});
    ASSERT_EQ(versions.exit_code, 0) << versions.err;
    EXPECT_EQ(versions.out, "count=2\nvob=\\proj\nunknown=0x80004005\n");

    // A newly generated UUID is well formed but names no version, so the lookup itself fails. The
    // next call fails earlier, on the form of its family argument, and must give a different code.
    auto missing = client({"missing", family, Uuid::generate().to_string(), "dev"});
    EXPECT_EQ(missing.out, "0x80004005\n");   // E_FAIL, not DISP_E_EXCEPTION
    auto malformed = client({"missing", "not-a-uuid", "x", "dev"});
    EXPECT_EQ(malformed.out, "0x80070057\n");   // E_INVALIDARG
    // This path lies in the host's root, beside the view and not in it, so it cannot resolve to a
    // version.
    auto no_version = client({"link", (host_.root() / "outside.c").string(), "CrmRequest", "d", "x"});
    EXPECT_EQ(no_version.exit_code, 1);
    EXPECT_NE(no_version.err.find("not within a VOB"), std::string::npos) << no_version.err;
}

TEST_F(Automation, TriggerContextAndVersionByName) {
    std::string a = (root_ / "a.c").string();
    // Run without the trigger variables: Version still works, while Pathname raises an exception
    // that the client prints, still exiting with 0.
    auto outside = client({"byname", a});
    ASSERT_EQ(outside.exit_code, 0) << outside.err;
    EXPECT_NE(outside.out.find("Version=object"), std::string::npos) << outside.out;
    EXPECT_NE(outside.out.find("Pathname=exception: No trigger is running"), std::string::npos) << outside.out;

    tvmx_test::RunOptions options;
    // The variables go to this one child run through its options. Each must come back under its
    // property, for example MORVEX_OP_KIND=checkin as OpKind=checkin; the whole output is
    // compared, so an extra line would fail too.
    options.env = {{"MORVEX_PN", a},
                   {"MORVEX_XPN", a + "@@\\main\\0"},
                   {"MORVEX_VIEW_TAG", "dev"},
                   {"MORVEX_OP_KIND", "checkin"}};
    auto inside = tvmx_test::run(tvmx_test::bin_path("tvmx_mx_automation_client"), {"byname", a}, options);
    ASSERT_EQ(inside.exit_code, 0) << inside.err;
    EXPECT_EQ(inside.out, "Version=object\nPathname=" + a + "\nExtendedPathname=" + a +
                              "@@\\main\\0\nviewtag=dev\nOpKind=checkin\n");
}

// The module stays loadable-away only while nothing of it is in use: a class
// object, a live object or a server lock each keeps it.
TEST_F(Automation, ClassObjectsObjectsAndServerLocksKeepTheModule) {
    // Loaded straight into this process, because DllCanUnloadNow can only answer for the module
    // instance in which the objects were made.
    HMODULE module = LoadLibraryA(tvmx_test::lib_path("tvmx_morvex_automation.so").c_str());
    ASSERT_NE(module, nullptr);
    auto get_class_object =
        reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(module, "DllGetClassObject"));
    auto can_unload = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_TRUE(get_class_object && can_unload);
    // The idle state. Each round of the loop below must come back to it, otherwise the second
    // class would start with leftovers of the first.
    EXPECT_EQ(can_unload(), S_OK);

    void* none = nullptr;
    // An interface id passed as a class id: a valid GUID for which the module has no class.
    EXPECT_EQ(get_class_object(IID_IMxApplication, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);

    for (const CLSID* clsid : {&CLSID_MxApplication, &CLSID_MxTriggerContext}) {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(get_class_object(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        EXPECT_EQ(can_unload(), S_FALSE);
        // Any non-null outer will do, since aggregation is to be refused; the factory is simply
        // the IUnknown at hand.
        IUnknown* outer = factory;
        void* aggregated = nullptr;
        EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(aggregated, nullptr);
        IDispatch* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        // The factory goes first, so that it cannot be what holds the module in the checks that
        // follow.
        factory->Release();
        EXPECT_EQ(can_unload(), S_FALSE);   // the object and the lock
        object->Release();
        EXPECT_EQ(can_unload(), S_FALSE);   // the lock
        // The lock taken through the first factory is undone through a second one, which shows
        // that locks count for the module and not for a single factory object.
        IClassFactory* again = nullptr;
        ASSERT_EQ(get_class_object(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
        EXPECT_EQ(again->LockServer(FALSE), S_OK);
        again->Release();
        EXPECT_EQ(can_unload(), S_OK);
    }
    // Every interface has been released by now; neither they nor the two function pointers may be
    // used after this.
    FreeLibrary(module);
}
