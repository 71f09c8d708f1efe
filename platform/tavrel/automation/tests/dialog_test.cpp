// The association dialog answered by a script (the scripted mode of the window framework).
#include <cstdlib>

#include "automation_fixture.h"
#include "ui/backend.h"

using namespace tavrel_test;
using com::Ptr;
using com::Variant;

namespace {

// Logs on by name and leaves a dialog ready to start: three defects, a query on their record type,
// and the dialog's properties set. A test may then preset the marked records, calls script()
// before StartDialog, and reads the result back with chosen().
class Dialog : public AutomationFixture {
protected:
    void SetUp() override {
        AutomationFixture::SetUp();
        a = new_defect("alpha");
        b = new_defect("beta");
        c = new_defect("gamma");
        Ptr<IDispatch> app(application().get());
        wrapper = com::call(app, u"GetSession").as_object<IDispatch>();
        session = com::get(wrapper, u"EktSession").as_object<IDispatch>();
        dialog = com::call(wrapper, u"CreateAssociateDialog").as_object<IDispatch>();
        Ptr<IDispatch> query = com::call(session, u"BuildQuery", {Variant(u"defect")}).as_object<IDispatch>();
        for (const char16_t* column : {u"id", u"headline", u"assign_to.login_name", u"owner.login_name"})
            com::call(query, u"BuildField", {Variant(column)});
        com::put(dialog, u"HelpRoot", Variant(u"/opt/product"));
        com::put(dialog, u"HtmlHelp", Variant(u"mx_tv_int\\associate_version.htm"));
        com::put(dialog, u"EntityDefName", Variant(u"defect"));
        // One query object serves both properties, so the four columns built above apply to both.
        com::putref(dialog, u"AssociateQueryDef", Variant(query.get()));
        com::putref(dialog, u"QueryDef", Variant(query.get()));
        com::put(dialog, u"Title", Variant(u"Checkin /vob/foo.c"));
    }
    // Must run before StartDialog, because the script and log paths reach the window framework
    // through this process's environment. One script may hold several window blocks.
    void script(const std::string& text) {
        script_path = host.str() + "/answers.txt";
        log_path = host.str() + "/ui.log";
        tvmx_test::write_file(script_path, text);
        setenv("TVMX_UI_SCRIPT", script_path.c_str(), 1);
        setenv("TVMX_UI_LOG", log_path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TVMX_UI_SCRIPT");
        unsetenv("TVMX_UI_LOG");
        ui::set_backend(nullptr);  // the next test's script is read afresh
        // The interface pointers are released here because the base TearDown calls CoUninitialize,
        // and the members themselves are destroyed only after that.
        dialog = session = wrapper = nullptr;
        AutomationFixture::TearDown();
    }
    std::vector<std::string> chosen() {
        Ptr<IDispatch> list = com::get(dialog, u"AssociatedEntities").as_object<IDispatch>();
        std::vector<std::string> names;
        // Item counts from 1, and Count is read again on every pass.
        for (long i = 1; i <= com::get(list, u"Count").as_long(); ++i) {
            Ptr<IDispatch> item = com::call(list, u"Item", {Variant(int(i))}).as_object<IDispatch>();
            Ptr<IDispatch> record = com::get(item, u"EktEntity").as_object<IDispatch>();
            EXPECT_EQ(text(com::call(record, u"GetDisplayName")), text(com::get(item, u"Name")));
            names.push_back(text(com::get(item, u"Name")));
        }
        return names;
    }
    Variant array(const std::vector<std::u16string>& texts) {
        SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
        for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
            Variant v(texts[i]);
            // SafeArrayPutElement stores a copy of the Variant, so `v` can be destroyed at the end
            // of each pass.
            SafeArrayPutElement(sa, &i, &v);
        }
        return Variant::from_array(sa);
    }

    std::string a, b, c, script_path, log_path;
    Ptr<IDispatch> wrapper, session, dialog;
};

}  // namespace

TEST_F(Dialog, TheScriptChoosesAndTheLogShowsTheRecords) {
    com::put(dialog, u"AssociatedDefectArray", array({wide(a)}));
    com::put(dialog, u"AssociatedEntDefNames", array({u"defect"}));
    // Record `a` starts out marked. The script unmarks it (0), marks `c` (1) and presses 1003, so
    // `c` alone is chosen and StartDialog returns 2. `b` is never marked but must still appear in
    // the log, as one of the records on offer.
    script("window 7001\ncheckitem 1001 0 \"" + a + "\"\ncheckitem 1001 1 \"" + c + "\"\npress 1003\nend\n");
    long result = com::call(dialog, u"StartDialog", {Variant(true), Variant(false), Variant(true)}).as_long();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(chosen(), (std::vector<std::string>{c}));
    std::string log = tvmx_test::read_file(log_path);
    EXPECT_NE(log.find("Checkin /vob/foo.c"), std::string::npos) << log;
    EXPECT_NE(log.find(b), std::string::npos) << log;
}

TEST_F(Dialog, OkKeepsTheMarkedRecordsAndCancelChoosesNone) {
    com::put(dialog, u"AssociatedDefectArray", array({wide(b)}));
    com::put(dialog, u"AssociatedEntDefNames", array({u"defect"}));
    // Two blocks for two StartDialog calls. The first presses OK without touching a mark, returns
    // 0 and keeps `b`; the second marks `a`, then cancels, returns 1 and leaves the list empty,
    // without even the preset `b`.
    script("window 7001\npress OK\nend\nwindow 7001\ncheckitem 1001 1 \"" + a + "\"\npress Cancel\nend\n");
    EXPECT_EQ(com::call(dialog, u"StartDialog", {Variant(false), Variant(false), Variant(true)}).as_long(), 0);
    EXPECT_EQ(chosen(), (std::vector<std::string>{b}));
    EXPECT_EQ(com::call(dialog, u"StartDialog", {Variant(false), Variant(false), Variant(true)}).as_long(), 1);
    EXPECT_TRUE(chosen().empty());
}

TEST_F(Dialog, AnUnansweredDialogIsAnErrorNotAGuess) {
    // The block ends with no button pressed. StartDialog must then raise an error instead of
    // picking a result, and the message given to the failure handler must name window 7001.
    script("window 7001\nend\n");
    std::string reported;
    auto previous = ui::set_failure_handler([&](const std::string& message) { reported = message; });
    std::string why = error_of([&] { com::call(dialog, u"StartDialog", {Variant(true), Variant(false), Variant(true)}); });
    // The handler captures `reported` by reference, so the earlier one is put back before this
    // local goes away.
    ui::set_failure_handler(previous);
    EXPECT_NE(why.find("could not be shown"), std::string::npos) << why;
    EXPECT_NE(reported.find("7001"), std::string::npos) << reported;
}
