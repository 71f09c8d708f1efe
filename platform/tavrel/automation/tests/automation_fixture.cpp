/*
 * Prepares a host on which tests can reach the automation server, and wraps the steps they share.
 * The server library is registered and `tv` fills the database before a COM object is made, so
 * application() can find the class by its ProgID and log_on() gets a session without passing
 * credentials. Later `tv` calls run as separate processes, which lets a test check what a COM call
 * really stored.
 */
#include "automation_fixture.h"

#include "win/text.h"

namespace tavrel_test {

std::string win_utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }
std::u16string wide(const std::string& text) { return win::utf8_to_utf16(text); }
std::string text(const com::Variant& v) { return v.as_bstr().utf8(); }

void AutomationFixture::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    auto reg = tvmx_test::run("regsvr", {tvmx_test::lib_path("libtvmx_tavrel_automation.so")});
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    tv({"mkdb", "SAMPL"});
    tv({"useradd", "SAMPL", "admin", "--admin", "--fullname", "The Admin"}, "adminpw\n");
    tv({"login", "SAMPL", "admin"}, "adminpw\n");
}

void AutomationFixture::TearDown() { CoUninitialize(); }

tvmx_test::RunResult AutomationFixture::tv(const std::vector<std::string>& args, const std::string& input, bool must) {
    tvmx_test::RunOptions options;
    if (!input.empty()) options.stdin_text = input;
    auto r = tvmx_test::run("tv", args, options);
    if (must) {
        EXPECT_EQ(r.exit_code, 0) << "tv " << args[0] << ": " << r.err;
    }
    return r;
}

std::string AutomationFixture::new_defect(const std::string& headline) {
    auto r = tv({"create", "defect", "headline=" + headline});
    // The id is the first line of output; without a line break, find gives npos and substr returns
    // the whole text.
    return r.out.substr(0, r.out.find('\n'));
}

com::Ptr<ITvApplication> AutomationFixture::application() {
    com::Ptr<ITvApplication> app;
    HRESULT hr = app.CreateInstance(kTavrelApplicationProgId);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; `app` is returned
    // even after a failure.
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    return app;
}

com::Ptr<EktSession> AutomationFixture::log_on() {
    auto app = application();
    com::Ptr<ITvSessionWrapper> wrapper;
    com::Variant m = com::Variant::missing();
    com::call_slot(app.get(), &ITvApplication::GetSession, m, m, m, m, m, m, m, m, wrapper.put());
    com::Ptr<EktSession> session;
    com::call_slot(wrapper.get(), &ITvSessionWrapper::get_EktSession, session.put());
    return session;
}

}  // namespace tavrel_test
