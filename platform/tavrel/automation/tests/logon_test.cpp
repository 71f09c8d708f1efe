/*
 * Checks how a caller gets a session from the application object: through the vtable, by method
 * name or by DISPID, with a stored ticket or with credentials. A call without credentials depends
 * on the ticket that the fixture's `tv login` left behind, so the failure test replaces and then
 * removes that ticket between calls. Failures are recognised by the description that error_of
 * extracts, and the last test shows what a log-off does to objects still held.
 */
#include <unistd.h>

#include "automation_fixture.h"
#include "tavrel/store/credentials.h"
#include "tavrel/store/database.h"

using namespace tavrel_test;
using com::Variant;

class LogOn : public AutomationFixture {};

TEST_F(LogOn, EveryFormOfTheCallGivesASessionOfTheTicketsUser) {
    // By slot, as the association server logs on.
    com::Ptr<EktSession> by_slot = log_on();
    ASSERT_TRUE(by_slot);
    com::Ptr<IDispatch> as_dispatch(by_slot.get());
    EXPECT_EQ(text(com::call(as_dispatch, u"GetUserLoginName")), "admin");

    // By name without arguments, as the trigger programs do.
    auto app = application();
    com::Ptr<IDispatch> app_dispatch(app.get());
    // The odd capitals are deliberate input: looking up a method by name must ignore case.
    com::Ptr<IDispatch> wrapper = com::call(app_dispatch, u"GETSESSION").as_object<IDispatch>();
    ASSERT_TRUE(wrapper);
    com::Ptr<IDispatch> session = com::get(wrapper, u"EktSession").as_object<IDispatch>();
    com::Ptr<EktSession> typed(session.get());
    EXPECT_TRUE(typed);
    EXPECT_EQ(text(com::get(wrapper, u"DatabaseName")), "SAMPL");

    // By DISPID with the application's name and seven empty values, as the query wizard does.
    Variant e;
    // A default Variant is empty, which differs from the missing() value that log_on passes; both
    // must count as not given, so the ticket decides the user.
    wrapper = com::call(app_dispatch, 2, {Variant(u"TVQuery"), e, e, e, e, e, e, e}).as_object<IDispatch>();
    ASSERT_TRUE(wrapper);
    session = com::get(wrapper, 3).as_object<IDispatch>();
    EXPECT_EQ(text(com::call(session, 1)), "admin");

    // With credentials.
    wrapper = com::call(app_dispatch, 2, {Variant(u"test"), Variant(u"admin"), Variant(u"adminpw"), Variant(u"SAMPL")})
                  .as_object<IDispatch>();
    EXPECT_EQ(text(com::get(wrapper, 1)), "admin");
}

TEST_F(LogOn, BadCredentialsAndTicketsFailWithADescription) {
    auto app = application();
    com::Ptr<IDispatch> app_dispatch(app.get());
    // Gives the error description, or an empty string when the log-on succeeds, so one helper
    // serves both kinds of check.
    auto with = [&](const char16_t* login, const char16_t* password, const char16_t* db) {
        return error_of([&] { com::call(app_dispatch, 2, {Variant(u"x"), Variant(login), Variant(password), Variant(db)}); });
    };
    EXPECT_NE(with(u"admin", u"guess", u"SAMPL").find("wrong user name or password"), std::string::npos);
    EXPECT_NE(with(u"nobody", u"adminpw", u"SAMPL").find("wrong user name or password"), std::string::npos);
    EXPECT_NE(with(u"admin", u"adminpw", u"OTHER").find("no Tavrel database 'OTHER'"), std::string::npos);
    auto plain = [&] { return error_of([&] { com::call(app_dispatch, u"GetSession"); }); };

    // An expired ticket, then one made for another operating-system user.
    {
        tavrel::Database db("SAMPL");
        // A lifetime of -10 puts the expiry in the past at the moment of issue. The user id is
        // right, so expiry is what must be reported.
        tavrel::write_ticket_file({"SAMPL", "admin", db.issue_ticket("admin", getuid(), -10)});
    }
    EXPECT_NE(plain().find("expired"), std::string::npos) << plain();
    {
        tavrel::Database db("SAMPL");
        // Now the lifetime of 3600 is still running and the user id is one too high, so the
        // refusal must come from the user check.
        tavrel::write_ticket_file({"SAMPL", "admin", db.issue_ticket("admin", getuid() + 1, 3600)});
    }
    EXPECT_NE(plain().find("another user"), std::string::npos) << plain();

    tv({"logout"});
    EXPECT_NE(plain().find("tv login"), std::string::npos) << plain();
    // Credentials without a database: the ticket would have named it.
    EXPECT_NE(with(u"admin", u"adminpw", u"").find("names no database"), std::string::npos);
    // The ticket is gone since the logout, so this success rests on the given credentials and
    // database name alone.
    EXPECT_EQ(with(u"admin", u"adminpw", u"SAMPL"), "");

    // Through the vtable the failure is an HRESULT with error info.
    com::Ptr<ITvSessionWrapper> wrapper;
    Variant m = Variant::missing();
    std::string by_slot = error_of([&] {
        com::call_slot(app.get(), &ITvApplication::GetSession, m, m, m, m, m, m, m, m, wrapper.put());
    });
    EXPECT_NE(by_slot.find("tv login"), std::string::npos) << by_slot;
    // A failed call must leave the out pointer null.
    EXPECT_FALSE(wrapper);
}

TEST_F(LogOn, LogoffEndsTheSessionForItsObjects) {
    std::string id = new_defect("before log-off");
    auto app = application();
    com::Ptr<IDispatch> wrapper = com::call(com::Ptr<IDispatch>(app.get()), u"GetSession").as_object<IDispatch>();
    com::Ptr<IDispatch> session = com::get(wrapper, u"EktSession").as_object<IDispatch>();
    com::Ptr<IDispatch> record = com::call(session, u"GetEntity", {Variant(u"defect"), Variant(wide(id))}).as_object<IDispatch>();
    com::call(session, u"EditEntity", {Variant(record.get()), Variant(u"modify")});
    // `record` and `session` are still held here and the edit was not committed, so the log-off
    // itself has to drop the edit and make later use of the record fail.
    com::call(wrapper, u"Logoff");
    EXPECT_NE(error_of([&] { com::call(record, u"GetFieldValue", {Variant(u"headline")}); }).find("session has ended"),
              std::string::npos);
    // The edit was dropped: another process can edit the record.
    tv({"modify", "defect", id, "modify", "headline=after"});
}
