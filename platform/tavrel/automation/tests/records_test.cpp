#include "automation_fixture.h"

using namespace tavrel_test;
using com::Ptr;
using com::Variant;

namespace {

class Records : public AutomationFixture {
protected:
    void SetUp() override {
        AutomationFixture::SetUp();
        // The pointer returned by log_on() is a temporary that is released at the end of this
        // statement, so `session` must hold a reference of its own.
        session = Ptr<IDispatch>(log_on().get());
    }
    Ptr<IDispatch> get_entity(const std::string& type, const std::string& id) {
        return com::call(session, 12, {Variant(wide(type)), Variant(wide(id))}).as_object<IDispatch>();
    }
    // Member 29 gives the field object by name and member 7 its text, so each call reads through a
    // newly fetched field object.
    std::string field_text(IDispatch* record, const char16_t* field) {
        return text(com::call(com::call(record, 29, {Variant(field)}).as_object<IDispatch>(), 7));
    }
    Ptr<IDispatch> session;
};

}  // namespace

// The record is under edit in this process: `tv` (another process) is refused
// until the commit, and then reads the committed value.
TEST_F(Records, AnEditExcludesAnotherProcessUntilItCommits) {
    std::string id = new_defect("first");
    Ptr<IDispatch> record = get_entity("defect", id);
    com::call(session, 9, {Variant(record.get()), Variant(u"modify")});
    EXPECT_EQ(text(com::call(record, 9, {Variant(u"headline"), Variant(u"second")})), "");
    tvmx_test::RunResult refused;
    {
        tvmx_test::ScopedEnv no_wait("TAVREL_EDIT_WAIT_MS", "0");  // refused at once, not after the wait
        refused = tv({"modify", "defect", id, "modify", "headline=third"}, "", false);
    }
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("being edited by admin"), std::string::npos) << refused.err;
    EXPECT_NE(tv({"show", "defect", id}).out.find("headline: first\n"), std::string::npos);
    EXPECT_EQ(text(com::call(record, 26)), "");
    EXPECT_EQ(text(com::call(record, 25)), "");
    EXPECT_NE(tv({"show", "defect", id}).out.find("headline: second\n"), std::string::npos);
    tv({"modify", "defect", id, "modify", "headline=third"});
    EXPECT_EQ(field_text(record, u"headline"), "third");
}

TEST_F(Records, ARevertLeavesNothing) {
    std::string id = new_defect("kept");
    Ptr<IDispatch> fresh = com::call(session, 8, {Variant(u"mx_change_set")}).as_object<IDispatch>();
    std::string fresh_name = text(com::call(fresh, 11));
    com::call(fresh, 6);
    EXPECT_EQ(tv({"show", "mx_change_set", fresh_name}, "", false).exit_code, 1);
    Ptr<IDispatch> record = get_entity("defect", id);
    com::call(session, 9, {Variant(record.get()), Variant(u"modify")});
    EXPECT_EQ(text(com::call(record, 9, {Variant(u"headline"), Variant(u"scratch")})), "");
    com::call(record, 6);
    EXPECT_EQ(field_text(record, u"headline"), "kept");
    EXPECT_EQ(tv({"query", "mx_change_set"}).out, "");
    // This would be refused if the revert had left the edit open.
    tv({"modify", "defect", id, "modify", "severity=1"});
}

TEST_F(Records, RefusalsComeBackAsTextsAndFailuresAsDescriptions) {
    std::string id = new_defect("h");
    Ptr<IDispatch> record = get_entity("defect", id);
    struct Case { const char16_t* field; Variant value; const char* fragment; };
    com::call(session, 9, {Variant(record.get()), Variant(u"modify")});
    for (const Case& c : {Case{u"colour", Variant(u"red"), "no field 'colour'"},
                          Case{u"submit_date", Variant(u"soon"), "not a date"},
                          Case{u"owner", Variant(u"nobody"), "no user 'nobody'"},
                          Case{u"mx_change_set", Variant(u"12345678"), "no mx_change_set record"}}) {
        std::string why = text(com::call(record, 9, {Variant(c.field), c.value}));
        EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    }
    EXPECT_NE(text(com::call(record, 27, {Variant(u"headline"), Variant(u"x")})).find("not a list field"),
              std::string::npos);
    EXPECT_EQ(text(com::call(record, 9, {Variant(u"severity"), Variant(3)})), "");  // a number becomes text
    com::call(record, 6);
    EXPECT_NE(text(com::call(record, 9, {Variant(u"headline"), Variant(u"x")})).find("not being edited"),
              std::string::npos);

    EXPECT_NE(error_of([&] { get_entity("defect", "SAMPL99999999"); }).find("no defect record 'SAMPL99999999'"),
              std::string::npos);
    EXPECT_NE(error_of([&] { get_entity("nosuch", id); }).find("unknown record type 'nosuch'"), std::string::npos);
    // A missing record of a known type has a code of its own; an unknown type has not.
    auto code_of = [&](const std::string& type, const std::string& name) {
        try {
            get_entity(type, name);
        } catch (const com::AutomationError& e) {
            return e.CalleeError();
        }
        return S_OK;
    };
    EXPECT_EQ(code_of("defect", "SAMPL99999999"), TAVREL_E_NORECORD);
    HRESULT unknown_type = code_of("nosuch", id);
    EXPECT_TRUE(FAILED(unknown_type));
    EXPECT_NE(unknown_type, TAVREL_E_NORECORD);
    EXPECT_NE(error_of([&] { com::call(session, 9, {Variant(record.get()), Variant(u"Modify")}); })
                  .find("action 'Modify' is not defined"),
              std::string::npos);
    EXPECT_NE(error_of([&] { com::call(record, 29, {Variant(u"colour")}); }).find("no field 'colour'"),
              std::string::npos);
    EXPECT_NE(error_of([&] { com::call(session, 30, {Variant(u"defect; DROP")}); }).find("unknown record type"),
              std::string::npos);

    // By slot the same failure is an HRESULT with the description as error info.
    Ptr<EktSession> typed(session.get());
    Ptr<EktEntity> none;
    com::Bstr type(u"defect"), name(u"SAMPL99999999");
    std::string by_slot = error_of([&] { com::call_slot(typed.get(), &EktSession::GetEntity, type.get(), name.get(), none.put()); });
    EXPECT_NE(by_slot.find("no defect record"), std::string::npos) << by_slot;
}

TEST_F(Records, FieldObjectsAreLiveAndRecordsKeepTheirSession) {
    Ptr<IDispatch> v1 = com::call(session, 8, {Variant(u"mx_vob_object")}).as_object<IDispatch>();
    EXPECT_EQ(text(com::call(v1, 25)), "");
    Ptr<IDispatch> cs = com::call(session, 8, {Variant(u"mx_change_set")}).as_object<IDispatch>();
    Ptr<IDispatch> objects = com::call(cs, 29, {Variant(u"objects")}).as_object<IDispatch>();
    // An empty list is still an array, not an empty Variant: with a lower bound of 0 the upper
    // bound is -1, and -1 - 0 + 1 = 0 elements.
    Variant empty = com::call(objects, 8);
    ASSERT_EQ(empty.vt, VT_ARRAY | VT_VARIANT);
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(empty.parray, 1, &lower);
    SafeArrayGetUBound(empty.parray, 1, &upper);
    EXPECT_EQ(upper - lower + 1, 0);
    EXPECT_EQ(text(com::call(cs, 27, {Variant(u"objects"), com::call(v1, 11)})), "");
    Variant list = com::call(objects, 8);
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    SafeArrayGetUBound(list.parray, 1, &upper);
    // `objects` was fetched before the entry was added, so an upper bound of 0, one element in a
    // zero-based array, shows that it reads the present value.
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(text(com::call(cs, 25)), "");

    // Drop every other reference: the record alone keeps its session usable.
    std::string cs_name = text(com::call(cs, 11));
    session = nullptr;
    objects = nullptr;
    Ptr<IDispatch> again = com::call(cs, 20).as_object<IDispatch>();
    Ptr<IDispatch> reread = com::call(again, 12, {Variant(u"mx_change_set"), Variant(wide(cs_name))}).as_object<IDispatch>();
    // With one entry, the text of the list field equals that entry's name.
    EXPECT_EQ(text(com::call(com::call(reread, 29, {Variant(u"objects")}).as_object<IDispatch>(), 7)),
              text(com::call(v1, 11)));
    Ptr<IDispatch> db = com::call(again, 31).as_object<IDispatch>();
    EXPECT_EQ(text(com::get(db, 1)), "SAMPL");
}

TEST_F(Records, QueriesAndTheWorkspace) {
    std::string a = new_defect("alpha"), b = new_defect("beta");
    Ptr<IDispatch> query = com::call(session, 30, {Variant(u"defect")}).as_object<IDispatch>();
    com::call(query, 9, {Variant(u"id")});
    com::call(query, 9, {Variant(u"headline")});
    // The refused column must not be added: the query keeps two columns, which is why asking for
    // column 3 fails further down.
    EXPECT_NE(error_of([&] { com::call(query, 9, {Variant(u"nosuch")}); }), "");
    Ptr<IDispatch> node = com::call(query, 10, {Variant(1)}).as_object<IDispatch>();
    // The filter is added to the node, yet it narrows the query it came from: `alpha` is left out
    // and one row remains.
    com::call(node, 2, {Variant(u"headline"), Variant(1), Variant(u"beta")});
    Ptr<IDispatch> rows = com::call(session, 10, {Variant(query.get())}).as_object<IDispatch>();
    com::call(rows, 6);
    // Call 5 steps to the next row and returns 1, then 0 when none is left. Columns count from 1
    // in the order they were added, so 1 is the id and 2 the headline.
    ASSERT_EQ(com::call(rows, 5).as_long(), 1);
    EXPECT_EQ(text(com::call(rows, 4, {Variant(1)})), b);
    EXPECT_EQ(text(com::call(rows, 4, {Variant(2)})), "beta");
    EXPECT_NE(error_of([&] { com::call(rows, 4, {Variant(3)}); }), "");
    EXPECT_EQ(com::call(rows, 5).as_long(), 0);

    Ptr<IDispatch> workspace = com::call(session, u"GetWorkSpace").as_object<IDispatch>();
    com::call(workspace, u"GetQueryList", {Variant(short(1))});
    EXPECT_NE(error_of([&] { com::call(workspace, u"GetQueryDef", {Variant(u"Public Queries/MX Integration")}); })
                  .find("no query"),
              std::string::npos);
    // Saved by another process while `workspace` is already held; the same object must now find
    // the query it reported as absent a moment ago.
    tv({"savequery", "Public Queries/MX Integration", "defect", "--columns", "id,headline", "--where", "headline=alpha"});
    Ptr<IDispatch> saved =
        com::call(workspace, u"GetQueryDef", {Variant(u"Public Queries/MX Integration")}).as_object<IDispatch>();
    rows = com::call(session, 10, {Variant(saved.get())}).as_object<IDispatch>();
    com::call(rows, 6);
    ASSERT_EQ(com::call(rows, 5).as_long(), 1);
    EXPECT_EQ(text(com::call(rows, 4, {Variant(1)})), a);
}
