// The type-info-driven IDispatch, in-process objects and the client helpers,
// on a class that the test program defines itself.
#include <gtest/gtest.h>

#include "com/late_bound.h"
#include "com/object.h"
#include "com/runtime.h"
#include "local_class.h"
#include "tvmx_test/temp_host.h"

namespace {

// Gives each test a fresh object inside an initialized COM apartment, reachable by slot through
// thing and late bound through dispatch. Both pointers refer to the same object, so a change made
// through one shows through the other.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Asking for S_OK, not just success, also proves that the test before left COM
        // uninitialized: a nested call would return S_FALSE.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CreateLocalThing(thing.put()), S_OK);
        dispatch = thing;
    }
    void TearDown() override {
        // Both references are dropped by hand because the members' destructors run only after
        // CoUninitialize.
        dispatch = nullptr;
        thing = nullptr;
        CoUninitialize();
    }

    // Invoke with the arguments given last first, as DISPPARAMS holds them.
    HRESULT raw_invoke(DISPID id, WORD flags, std::vector<VARIANT> reversed, VARIANT* result, UINT* arg_err = nullptr,
                       EXCEPINFO* excep = nullptr) {
        // The VARIANTs are plain struct copies that own nothing, so the caller's originals must
        // outlive the call. Indexes reported through arg_err count in this reversed order: with
        // two arguments, 1 is the first and 0 the last.
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
        return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, excep, arg_err);
    }

    tvmx_test::TempHost host;  // nothing is registered: the compiled-in library serves
    com::Ptr<ILocalThing> thing;
    com::Ptr<IDispatch> dispatch;
};

TEST_F(DispatchTest, NamesResolveWithoutRegardToCase) {
    const char16_t* spellings[] = {u"Concat", u"concat", u"CONCAT", u"cOnCaT"};
    for (const char16_t* name : spellings) EXPECT_EQ(com::dispid_of(dispatch, name), 2);
    // The first name is the member and the others are its parameters, whose ids are zero-based
    // positions; b is the second, hence 1. One unknown name fails the whole call, yet the ids of
    // the known names are still filled in.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"concat"), const_cast<LPOLESTR>(u"B"), const_cast<LPOLESTR>(u"zz")};
    DISPID ids[3];
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1) << "parameter b";
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    try {
        com::dispid_of(dispatch, u"NoSuchThing");
        // Reached only when nothing was raised; without it a call that wrongly succeeds would pass
        // unnoticed.
        FAIL();
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), DISP_E_UNKNOWNNAME);
    }
}

TEST_F(DispatchTest, ArgumentCoercion) {
    // Texts pass as they stand: a null BSTR stays null and differs from "".
    VARIANT null_text;
    VariantInit(&null_text);
    null_text.vt = VT_BSTR;
    // Concat puts a bar between its texts and shows a null one as <null>, so the empty second text
    // leaves nothing after the bar.
    EXPECT_EQ(com::call(dispatch, u"Concat", {com::Variant(null_text), com::Variant(u"")}).as_bstr().str(), u"<null>|");
    // Numbers convert to declared texts and integers; reals round.
    EXPECT_EQ(com::call(dispatch, 2, {com::Variant(int(7)), com::Variant(2.5)}).as_bstr().str(), u"7|2.5");
    EXPECT_EQ(com::call(dispatch, u"Sum", {com::Variant(short(40)), com::Variant(2.0)}).as_long(), 42);
    // The text gives 40 and true gives -1, the numeric value of VARIANT_TRUE, so the sum is 39.
    EXPECT_EQ(com::call(dispatch, u"Sum", {com::Variant(u"40"), com::Variant(true)}).as_long(), 39);
    // A missing optional VARIANT arrives as VT_ERROR/DISP_E_PARAMNOTFOUND, an
    // omitted optional short as 0, and an explicit "missing" the same.
    EXPECT_EQ(com::call(dispatch, u"Describe").as_bstr().str(), u"missing");
    EXPECT_EQ(com::call(dispatch, u"Describe", {com::Variant::missing()}).as_bstr().str(), u"missing");
    EXPECT_EQ(com::call(dispatch, u"Sum", {com::Variant(5)}).as_long(), 5);
    EXPECT_EQ(com::call(dispatch, u"Sum", {com::Variant(5), com::Variant::missing()}).as_long(), 5);
    // VARIANT parameters take the value unchanged, also through a reference.
    com::Variant inner(short(3));
    // vt=2 is VT_I2, the type of inner: the reference was followed before the method saw the
    // value.
    EXPECT_EQ(com::call(dispatch, u"Describe", {com::Variant::by_ref(&inner)}).as_bstr().str(), u"vt=2:3");
    EXPECT_EQ(com::call(dispatch, u"Flag", {com::Variant(short(-1)), com::Variant(u"1.5")}).as_bstr().str(),
              u"true/1.5");
}

TEST_F(DispatchTest, ByReferenceArgumentsAreWrittenBack) {
    LONG value = 41;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &value;
    com::Variant result;
    // Member 4 changes the caller's variable through the reference, taking 41 to 42.
    ASSERT_EQ(raw_invoke(4, DISPATCH_METHOD, {ref}, &result), S_OK);
    EXPECT_EQ(value, 42);
    // A by-reference argument also serves an [in] parameter.
    LONG number = 9;
    ref.plVal = &number;
    // The reference is read for its value, 9, and the omitted second argument counts as 0, so the
    // sum is 9.
    ASSERT_EQ(raw_invoke(3, DISPATCH_METHOD, {ref}, result.put()), S_OK);
    EXPECT_EQ(result.lVal, 9);
    // [in, out] without a reference cannot be written back.
    VARIANT plain_value;
    VariantInit(&plain_value);
    plain_value.vt = VT_I4;
    // Starts at a value that no call with one argument can report, so the 0 checked below must
    // have been written by Invoke.
    UINT arg_err = 99;
    EXPECT_EQ(raw_invoke(4, DISPATCH_METHOD, {plain_value}, result.put(), &arg_err), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(arg_err, 0u);
}

TEST_F(DispatchTest, BadCallsGetTheirResultCodes) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = const_cast<BSTR>(u"");  // never freed: the runtime does not own arguments
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 1;
    // A second VT_I4 argument with the value 1; the name only tells it apart in the table.
    VARIANT word = number;
    // The table below copies only the struct, so this object keeps the ownership of the text and
    // must live until the loop ends.
    com::Variant not_number(u"abc");

    struct Case {
        const char* label;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> reversed;
        HRESULT expected;
        int arg_err;  // -1: not checked
    };
    // Arguments stand last first. In {word, not_number} the text is therefore the first argument
    // and sits at index 1, the expected arg_err; swapping the two makes it the second argument at
    // index 0.
    const Case cases[] = {
        {"unknown DISPID", 77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
        {"method called as property put", 2, DISPATCH_PROPERTYPUT, {number}, DISP_E_MEMBERNOTFOUND, -1},
        {"property get called as method only", 0, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, -1},
        {"too many arguments", 3, DISPATCH_METHOD, {number, number, number}, DISP_E_BADPARAMCOUNT, -1},
        {"too few arguments", 2, DISPATCH_METHOD, {text}, DISP_E_BADPARAMCOUNT, -1},
        {"text where a long goes (first argument)", 3, DISPATCH_METHOD, {word, not_number}, DISP_E_TYPEMISMATCH, 1},
        {"text where a short goes (second argument)", 3, DISPATCH_METHOD, {not_number, word}, DISP_E_TYPEMISMATCH, 0},
        {"number where an object goes", 6, DISPATCH_METHOD, {number}, DISP_E_TYPEMISMATCH, 0},
        {"missing non-optional", 2, DISPATCH_METHOD, {text, com::Variant::missing()}, DISP_E_PARAMNOTOPTIONAL, 1},
    };
    for (const Case& c : cases) {
        com::Variant result;
        // A value that no case expects, so an index left unwritten shows up as a failure.
        UINT arg_err = 1234;
        EXPECT_EQ(raw_invoke(c.id, c.flags, c.reversed, &result, &arg_err), c.expected) << c.label;
        if (c.arg_err >= 0) {
            EXPECT_EQ(arg_err, UINT(c.arg_err)) << c.label;
        }
        // A failed call must leave the caller's result empty, with nothing in it to free.
        EXPECT_EQ(result.vt, VT_EMPTY) << c.label;
    }
    // Named arguments are only the value of a put.
    DISPID named = 0;
    // One argument in total, and that one is named. A property put is the only call that may carry
    // one, so DISPATCH_METHOD is refused.
    DISPPARAMS params{&number, &named, 1, 1};
    com::Variant result;
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_NONAMEDARGS);
    // The interface id is reserved and must be IID_NULL. The parameters are the same bad ones as
    // above, yet the result differs, so this check comes before the one for named arguments.
    EXPECT_EQ(dispatch->Invoke(1, IID_IDispatch, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, PropertiesPutPutrefAndObjects) {
    com::put(dispatch, u"Label", com::Variant(u"first"));
    // Label is written by name and read back through DISPID_VALUE, which shows that it is the
    // default member.
    EXPECT_EQ(com::get(dispatch, DISPID_VALUE).as_bstr().str(), u"first");
    // The default member converts an object to its value.
    EXPECT_EQ(com::Variant(dispatch.get()).as_bstr().str(), u"first");

    com::Ptr<ILocalThing> other;
    ASSERT_EQ(CreateLocalThing(other.put()), S_OK);
    com::put(other.get(), u"label", com::Variant(u"second"));
    // putref of an object property; a put reaches it as well.
    com::putref(dispatch, u"Peer", com::Variant(static_cast<IDispatch*>(other.get())));
    // Comparing raw pointers shows that the property kept the very object it was given.
    EXPECT_EQ(com::get(dispatch, u"Peer").as_object<ILocalThing>().get(), other.get());
    // A null object is still typed VT_DISPATCH, so this is a valid put that clears the property.
    com::put(dispatch, u"Peer", com::Variant(static_cast<IDispatch*>(nullptr)));
    EXPECT_EQ(com::get(dispatch, u"Peer").as_object<IDispatch>().get(), nullptr);
    // An interface parameter is asked for its declared interface.
    EXPECT_EQ(com::call(dispatch, u"Take", {com::Variant(static_cast<IUnknown*>(other.get()))}).as_bstr().str(),
              u"second");
    // An empty value is accepted where an object goes and arrives as a null pointer.
    EXPECT_EQ(com::call(dispatch, u"Take", {com::Variant()}).as_bstr().str(), u"nothing");
}

TEST_F(DispatchTest, FailingMethodFillsExcepInfoFromErrorInfo) {
    com::Variant code{int(E_ACCESSDENIED)};
    EXCEPINFO excep{};
    com::Variant result;
    // Because an EXCEPINFO is supplied, Invoke returns DISP_E_EXCEPTION and the method's own code
    // moves into scode.
    ASSERT_EQ(raw_invoke(7, DISPATCH_METHOD, {code}, &result, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_ACCESSDENIED);
    // Has to be an ASSERT, since the next line builds a string from the pointer.
    ASSERT_NE(excep.bstrDescription, nullptr);
    EXPECT_EQ(std::u16string(excep.bstrDescription), u"The local thing failed.");
    EXPECT_EQ(excep.bstrSource, nullptr) << "the class has no registered ProgID";
    // Invoke hands the strings over to its caller, so they are freed here, after the last check
    // that reads them.
    com::ClearExcepInfo(&excep);
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the error info went into EXCEPINFO";

    // Without EXCEPINFO the method's own result comes back.
    EXPECT_EQ(raw_invoke(7, DISPATCH_METHOD, {code}, result.put()), E_ACCESSDENIED);
    // Drops any error info the call above left on the thread, so that the checks below see only
    // their own.
    SetErrorInfo(0, nullptr);

    // The client helper raises with the description; a missing message is "Unknown Error".
    try {
        // The argument 0 is no failure code; the member is still expected to fail, with E_FAIL and
        // no message of its own.
        com::call(dispatch, u"fail", {com::Variant(0)});
        FAIL();
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), DISP_E_EXCEPTION);
        EXPECT_EQ(e.CalleeError(), E_FAIL);
        EXPECT_EQ(e.Description(), u"Unknown Error");
    }
    // By slot: the error info is read because the object supports it for the interface.
    try {
        // A call by slot has no dispatch layer in between, so Error is the method's own result
        // instead of DISP_E_EXCEPTION.
        com::call_slot(thing.get(), &ILocalThing::Fail, LONG(E_INVALIDARG));
        FAIL();
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
        EXPECT_EQ(e.Description(), u"The local thing failed.");
        IErrorInfo* info = e.ErrorInfo();
        ASSERT_NE(info, nullptr);
        GUID guid{};
        info->GetGUID(&guid);
        // The error info names the interface whose method failed, not the class.
        EXPECT_TRUE(IsEqualGUID(guid, IID_ILocalThing));
    }
}

TEST_F(DispatchTest, NewEnumGivesASnapshotEnumerator) {
    com::Variant result = com::get(dispatch, DISPID_NEWENUM);
    com::Ptr<IEnumVARIANT> items = result.as_object<IEnumVARIANT>();
    ASSERT_TRUE(items);
    VARIANT batch[2];
    ULONG fetched = 0;
    // Next returns S_OK only when it delivers the full number asked for; a shorter batch gives
    // S_FALSE, with the real number in fetched.
    EXPECT_EQ(items->Next(2, batch, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(batch[1].lVal, 2);
    com::Ptr<IEnumVARIANT> clone;
    // Taken after two of the three items were read, so the clone's next item is the third, however
    // far the original moves on.
    ASSERT_EQ(items->Clone(clone.put()), S_OK);
    EXPECT_EQ(items->Next(2, batch, &fetched), S_FALSE) << "only one was left";
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(batch[0].lVal, 3);
    EXPECT_EQ(items->Next(1, batch, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(clone->Next(1, batch, &fetched), S_OK) << "the clone kept its position";
    EXPECT_EQ(batch[0].lVal, 3);
    EXPECT_EQ(items->Reset(), S_OK);
    // Skipping five of three items runs off the end, which S_FALSE reports; the Reset after it is
    // needed before anything can be read again.
    EXPECT_EQ(items->Skip(5), S_FALSE);
    EXPECT_EQ(items->Reset(), S_OK);
    EXPECT_EQ(items->Skip(1), S_OK);
    EXPECT_EQ(items->Next(1, batch, &fetched), S_OK);
    EXPECT_EQ(batch[0].lVal, 2);
}

TEST_F(DispatchTest, TypeInfoDescribesTheInterface) {
    UINT count = 0;
    ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    // One type info is available, so index 0 is valid and index 1 is refused at the end of the
    // test.
    EXPECT_EQ(count, 1u);
    com::Ptr<ITypeInfo> info;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, info.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, IID_ILocalThing));
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    // Reading and writing a property count as separate functions, so adding either to the
    // interface changes this number.
    EXPECT_EQ(attr->cFuncs, 12);
    // The attributes belong to the type info and must go back to it, after the last read.
    info->ReleaseTypeAttr(attr);
    BSTR names[4] = {};
    UINT got = 0;
    ASSERT_EQ(info->GetNames(2, names, 4, &got), S_OK);
    // The member's name comes first and its parameters follow in order: four names mean three
    // parameters, and b, the second of them, is at index 2.
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(std::u16string(names[0]), u"Concat");
    EXPECT_EQ(std::u16string(names[2]), u"b");
    // GetNames gives its caller new strings. An entry that was not filled is null, which
    // SysFreeString accepts.
    for (BSTR& n : names) SysFreeString(n);
    EXPECT_EQ(info->GetNames(555, names, 4, &got), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
}

TEST(InProcessClasses, CreatedByProgIdRegisteredInsideTheProcess) {
    tvmx_test::TempHost host;
    com::Ptr<IUnknown> object;
    // Creating an object before CoInitialize is refused for that reason alone, whether or not the
    // class is registered.
    EXPECT_EQ(CoCreateInstance(CLSID_LocalThing, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated call succeeds with S_FALSE and still counts, so it needs its own CoUninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // The thread already has a single-threaded apartment, and its model cannot change while COM is
    // initialized.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(CoCreateInstance(CLSID_LocalThing, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()),
              REGDB_E_CLASSNOTREG);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Local.Thing", &clsid), CO_E_CLASSSTRING);

    com::Ptr<IClassFactory> factory;
    ASSERT_EQ(CreateLocalThingFactory(factory.put()), S_OK);
    DWORD cookie = 0;
    // Registering the class object makes the CLSID creatable in this process. The ProgID is a
    // separate registration that only maps the name to the CLSID, and each is revoked on its own
    // below.
    ASSERT_EQ(CoRegisterClassObject(CLSID_LocalThing, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    ASSERT_EQ(com::register_local_progid(u"Local.Thing", CLSID_LocalThing), S_OK);

    // The lower-case spelling still finds the name registered as Local.Thing.
    com::Ptr<IDispatch> created = com::create_object(u"local.thing");
    com::put(created, u"Label", com::Variant(u"made here"));
    EXPECT_EQ(com::get(created, u"Label").as_bstr().str(), u"made here");

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation; using it again finds nothing.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    com::revoke_local_progid(u"Local.Thing");
    try {
        com::create_object(u"Local.Thing");
        FAIL();
    } catch (const com::AutomationError& e) {
        // With the ProgID gone the name itself no longer resolves, so the error is about the
        // string and not about an unregistered class.
        EXPECT_EQ(e.Error(), CO_E_CLASSSTRING);
    }
    // The object was created but not registered as the running instance, so there is no active one
    // to return.
    EXPECT_EQ(GetActiveObject(CLSID_LocalThing, nullptr, object.put()), MK_E_UNAVAILABLE);
    created = nullptr;
    // Balances the two successful initializations, S_OK and S_FALSE. The refused multithreaded
    // request did not count.
    CoUninitialize();
    CoUninitialize();
}

// An outer object that aggregates a LocalThing and answers its interfaces through it.
class Outer final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // IUnknown must be answered by the outer object itself, since it decides the identity of
        // the whole. Other interfaces come from the inner object, so inner has to be set before
        // one is asked for.
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return ++refs; }
    // Does not delete at zero, because the object lives on the test's stack.
    ULONG Release() override { return --refs; }
    // The inner object's own IUnknown, which controls its lifetime. Its interfaces other than this
    // one pass their reference counts on to the outer object.
    IUnknown* inner = nullptr;
    ULONG refs = 1;
};

TEST(InProcessClasses, AggregationAndModuleLockCount) {
    // Taken before the factory exists, because the factory holds a lock too. Later checks compare
    // against this number, so locks held elsewhere do not matter.
    LONG locks_before = com::this_module().GetLockCount();
    com::Ptr<IClassFactory> factory;
    ASSERT_EQ(CreateLocalThingFactory(factory.put()), S_OK);
    Outer outer;
    void* p = nullptr;
    // An aggregated object may be created only through IUnknown, as the outer object needs the
    // inner one's own IUnknown to control it; a request for another interface fails and leaves the
    // pointer null.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    EXPECT_GT(com::this_module().GetLockCount(), locks_before);

    ILocalThing* thing = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ILocalThing, reinterpret_cast<void**>(&thing)), S_OK);
    // The count goes from 1, held by the test, to 2, although the pointer came from the inner
    // object.
    EXPECT_EQ(outer.refs, 2u) << "the inner interface counts on the outer object";
    IUnknown* identity = nullptr;
    ASSERT_EQ(thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "identity is the outer object";
    // The count stood at 3 with both pointers held; the two releases bring it back to 1.
    identity->Release();
    thing->Release();
    EXPECT_EQ(outer.refs, 1u);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // Ends the inner object, so outer.inner must not be used after this. Its module lock goes with
    // it, leaving two of the three held.
    outer.inner->Release();
    EXPECT_EQ(com::this_module().GetLockCount(), locks_before + 2) << "the server lock and the factory";
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory = nullptr;
    EXPECT_EQ(com::this_module().GetLockCount(), locks_before);
}

TEST(ClientHelpers, NullPointersRaiseEPointerAndAssignmentAsksForTheInterface) {
    com::Ptr<ILocalThing> none;
    try {
        // The arrow operator raises on a null pointer before any method is entered, so the null
        // argument plays no part.
        none->Bump(nullptr);
        FAIL();
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    try {
        com::get(nullptr, u"x");
        FAIL();
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    com::Ptr<ILocalThing> thing;
    ASSERT_EQ(CreateLocalThing(thing.put()), S_OK);
    // Assigning between interface types asks the object with QueryInterface. A refusal leaves the
    // pointer null and raises nothing, so callers have to test it.
    com::Ptr<IEnumVARIANT> wrong = thing;  // the object does not answer it
    EXPECT_FALSE(wrong);
    com::Ptr<ISupportErrorInfo> support = thing;
    EXPECT_TRUE(support);
}

}  // namespace
