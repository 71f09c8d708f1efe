// Request sets and the request list: the records a version's CrmRequest
// hyperlinks name, the log-on when no session is given, the batch walk and
// the array that grows and is trimmed.
#include "com/late_bound.h"
#include "server_fixture.h"
#include "tavrel/automation/interfaces.h"
#include "variant_utils.h"

using namespace assoc_test;

namespace {

// Reads the list through the server's interface and turns it into display names, so tests compare
// plain vectors. The checks on the array's form sit in List and so run in each test that gets an
// array back.
class RequestList : public ServerTest {
protected:
    // The display names of the listed records; `hr` gets the result.
    std::vector<std::u16string> List(HRESULT& hr, IUnknown* session = nullptr, VARTYPE* type = nullptr) {
        com::Variant list;
        hr = RequestSet(version)->get_RequestList(session, list.put());
        if (type) *type = list.vt;
        std::vector<std::u16string> names;
        // A list without records is VT_EMPTY, not an array of length zero, so `parray` must not be
        // touched in that case.
        if (list.vt != (VT_ARRAY | VT_VARIANT)) {
            EXPECT_EQ(list.vt, VT_EMPTY);
            return names;
        }
        // A failed bound call leaves -1, which the check on `lower` reports. The upper bound is
        // inclusive: 51 records give the bounds 0 and 50, hence `<=` in the loop.
        LONG lower = -1, upper = -1;
        SafeArrayGetLBound(list.parray, 1, &lower);
        SafeArrayGetUBound(list.parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        for (LONG i = lower; i <= upper; ++i) {
            // SafeArrayGetElement hands out a copy with its own reference, so each pass receives
            // it in a new variant.
            com::Variant element;
            SafeArrayGetElement(list.parray, &i, element.put());
            EXPECT_EQ(element.vt, VT_DISPATCH);
            // The conversion asks the object for the tracker's record interface and gives a null
            // pointer if it has none.
            com::Ptr<EktEntity> record(element.pdispVal);
            EXPECT_TRUE(record) << "an element is no tracker record";
            names.push_back(com::get(element.pdispVal, 11).as_bstr().str());
        }
        return names;
    }
    std::u16string Name(int dbid) { return tracker.Record(dbid).display; }
};

TEST_F(RequestList, NoHyperlinksGivesEmptyAndStillLogsOn) {
    HRESULT hr = E_FAIL;
    VARTYPE type = VT_NULL;
    // Counted before the first call, so any tracker call made for an empty list raises the number.
    long long before = tracker.calls;
    EXPECT_TRUE(List(hr, nullptr, &type).empty());
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(type, VT_EMPTY);
    EXPECT_GT(tracker.calls, before) << "the log-on happens also without hyperlinks";

    com::Ptr<IDispatch> session = tracker.Session();
    EXPECT_TRUE(List(hr, session.get(), &type).empty());
    EXPECT_EQ(hr, S_OK);
}

TEST_F(RequestList, RecordsInHyperlinkOrderWithDuplicates) {
    int second = tracker.AddDefect();
    mx.AddLink(version, u"defect", Name(second));
    mx.AddLink(version, u"defect", Name(defect));
    mx.AddLink(version, u"defect", Name(second));
    // A second version with a link to the same defect: its link must not turn up in the first
    // version's list.
    int other = mx.AddVersion(u"\\proj\\src\\b.c");
    mx.AddLink(other, u"defect", Name(defect));
    HRESULT hr = E_FAIL;
    com::Ptr<IDispatch> session = tracker.Session();
    EXPECT_EQ(List(hr, session.get()), (std::vector<std::u16string>{Name(second), Name(defect), Name(second)}));
    EXPECT_EQ(hr, S_OK);
}

// 51 hyperlinks: two batches of 50 and 1, then an empty one ends the walk.
TEST_F(RequestList, FiftyOneHyperlinksTakeTwoBatches) {
    std::vector<std::u16string> expected;
    // Each link names a record of its own, so a record lost, repeated or swapped where the batches
    // meet changes the result.
    for (int i = 0; i < 51; ++i) {
        int dbid = tracker.AddDefect();
        mx.AddLink(version, u"defect", Name(dbid));
        expected.push_back(Name(dbid));
    }
    HRESULT hr = E_FAIL;
    EXPECT_EQ(List(hr), expected);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(mx.enumerator_fetches, 3);
}

TEST_F(RequestList, ArrayBuilderGrowsByDoublingAndIsTrimmed) {
    tvmxint::VariantArrayBuilder builder(50, 0);
    for (int i = 0; i < 51; ++i) {
        com::Variant value(i);
        builder.Append(value);
        // Values 0 to 49 fill the first 50 places. Appending 50, the 51st value, finds the array
        // full and doubles it to 100.
        EXPECT_EQ(builder.Capacity(), i < 50 ? 50u : 100u);
    }
    com::Variant front(-1);
    // Inserting at the front moves the 51 values up by one, giving -1, 0, 1 and so on up to 50.
    builder.Insert(0, front);
    SAFEARRAY* array = builder.Detach();
    ASSERT_NE(array, nullptr);
    // Detach cuts the 100 places down to the 52 in use; without that a client would see 48 empty
    // elements at the end.
    EXPECT_EQ(array->rgsabound[0].cElements, 52u);
    std::vector<LONG> values;
    for (LONG i = 0; i < 52; ++i) {
        com::Variant element;
        SafeArrayGetElement(array, &i, element.put());
        values.push_back(element.lVal);
    }
    EXPECT_EQ(values.front(), -1);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values.back(), 50);
    // After Detach the array belongs to the caller, who has to destroy it.
    SafeArrayDestroy(array);

    // An initial capacity of 0 is replaced by 100. With nothing appended, Detach gives null rather
    // than an empty array.
    tvmxint::BstrArrayBuilder empty(0, 0);
    EXPECT_EQ(empty.Capacity(), 100u);
    EXPECT_EQ(empty.Detach(), nullptr);
}

TEST_F(RequestList, FailuresReturnNoPartialList) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        HRESULT expected;
        std::string description;  // prefix
    };
    const Case cases[] = {
        {"a hyperlink names a record that cannot be read",
         [&] {
             mx.AddLink(version, u"defect", u"SAMPL00000099");
             tracker.fault = [](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
                 if (call.op == "Get" && call.detail == u"SAMPL00000099") return fakes::TvFault{false, u"disk error"};
                 return std::nullopt;
             };
         },
         E_FAIL, "The defect entity SAMPL00000099 doesn't exist in the SAMPL database.\r\n\r\ndisk error"},
        {"a hyperlink names a missing record type", [&] { mx.AddLink(version, u"task", Name(defect)); }, E_FAIL,
         "The task entity SAMPL00000001 doesn't exist in the SAMPL database."},
        {"the hyperlinks cannot be read", [&] { mx.fail_hyperlinks = E_FAIL; }, E_FAIL,
         "Error trying to enumerate hyperlinks of type CrmRequest on \\proj\\src\\a.c.\r\n\r\nthe VOB is not reachable"},
        {"no memory for the hyperlinks", [&] { mx.fail_hyperlinks = E_OUTOFMEMORY; }, E_OUTOFMEMORY,
         "Error trying to enumerate hyperlinks of type CrmRequest on"},
        {"an item of another kind", [&] { mx.odd_item = true; }, DISP_E_EXCEPTION,
         "An unexpected error occurred.  A more recent version of Morvex"},
        // A walk cut short by the enumerator is no complete list.
        {"the enumerator fails in the second batch", [&] { mx.fail_next_after = 50; }, E_UNEXPECTED,
         "Unexpected error getting the list of requests associated with a version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mx = fakes::MxWorld{};
        version = mx.AddVersion(u"\\proj\\src\\a.c");
        for (int i = 0; i < 60; ++i) mx.AddLink(version, u"defect", Name(defect));
        c.arrange();
        HRESULT hr = S_OK;
        VARTYPE type = VT_NULL;
        EXPECT_TRUE(List(hr, nullptr, &type).empty());
        EXPECT_EQ(hr, c.expected);
        EXPECT_EQ(type, VT_EMPTY);
        ErrorInfoSeen info = TakeErrorInfo();
        EXPECT_EQ(info.description.rfind(c.description, 0), 0u) << info.description;
        EXPECT_EQ(info.source, "TVMXIntegration.TVMXIntegration");
        tracker.fault = nullptr;
    }
}

// A hyperlink naming a record the tracker no longer has (it was deleted) is
// left out of the list: the association went with the record, and the
// version's other requests are still listed.
TEST_F(RequestList, AHyperlinkOfADeletedRecordIsLeftOut) {
    mx.AddLink(version, u"defect", u"SAMPL00000099");
    mx.AddLink(version, u"defect", Name(defect));
    HRESULT hr = E_FAIL;
    std::vector<std::u16string> names = List(hr, nullptr);
    EXPECT_EQ(hr, S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(names, std::vector<std::u16string>{Name(defect)});
    EXPECT_EQ(mx.LinksOf(version).size(), 2u) << "listing changes nothing";
}

TEST_F(RequestList, LogOnFailures) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        HRESULT expected;
        const char* description;
    };
    // An ordinary failure such as E_ACCESSDENIED becomes DISP_E_EXCEPTION with the server's own
    // text, whereas E_OUTOFMEMORY and DISP_E_EXCEPTION keep their code and the tracker's text.
    const Case cases[] = {
        {"the log-on class cannot be made", [&] { tracker.FailLogonCreation(REGDB_E_CLASSNOTREG); }, DISP_E_EXCEPTION,
         "An unexpected error occurred.  A more recent version of Tavrel or the Morvex-Tavrel Integration may be needed."},
        {"no session wrapper", [&] { tracker.logon_fails = true; }, DISP_E_EXCEPTION,
         "Error trying to logon to the Tavrel database."},
        {"the log-on fails", [&] { tracker.logon_error = E_ACCESSDENIED; }, DISP_E_EXCEPTION,
         "Error trying to logon to the Tavrel database."},
        // Passed through with the tracker's own description.
        {"no memory", [&] { tracker.logon_error = E_OUTOFMEMORY; }, E_OUTOFMEMORY, "log-on refused"},
        {"a tracker exception", [&] { tracker.logon_error = DISP_E_EXCEPTION; }, DISP_E_EXCEPTION, "log-on refused"},
    };
    // With a link present, an empty list can only come from the failed log-on.
    mx.AddLink(version, u"defect", Name(defect));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Registers the log-on class again after the case that made its creation fail. This and
        // the two resets must come before `arrange`, which sets the failure for this case.
        tracker.RegisterLogon();
        tracker.logon_fails = false;
        tracker.logon_error = S_OK;
        c.arrange();
        HRESULT hr = S_OK;
        // No session is passed, which makes the server log on by itself.
        EXPECT_TRUE(List(hr).empty());
        EXPECT_EQ(hr, c.expected);
        EXPECT_EQ(TakeErrorInfo().description, c.description);
    }
}

TEST_F(RequestList, RequestSetsAreIndependentAndKeepTheVersion) {
    com::Ptr<ITVMXIntegration> integration = Integration();
    com::Ptr<IDispatch> first, second;
    {
        com::Ptr<IMxVersion> v = mx.Version(version);
        ASSERT_EQ(integration->get_RequestSet(v.get(), first.put()), S_OK);
        ASSERT_EQ(integration->get_RequestSet(v.get(), second.put()), S_OK);
    }
    // Each call makes a new request set, even for the same version object.
    EXPECT_NE(first.get(), second.get());
    integration = nullptr;
    // The request set outlives both the version reference and the integration.
    mx.AddLink(version, u"defect", Name(defect));
    // The link was added after the request set was made, so finding it shows that the links are
    // read at the call and not when the set is created.
    com::Variant list;
    com::Ptr<ICrmRequestSet> requests(second.get());
    EXPECT_EQ(requests->get_RequestList(nullptr, list.put()), S_OK);
    EXPECT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
}

}  // namespace
