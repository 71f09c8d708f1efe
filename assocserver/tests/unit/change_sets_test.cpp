// Change sets for tracker-side clients: a record's versions, the change sets
// of a version and their collection.
#include "com/late_bound.h"
#include "server_fixture.h"

using namespace assoc_test;

namespace {

// Exercises the way from tracker records to versions and back: a record gives a change set, whose
// get_Versions gives the versions listed on it, and a version gives the collection of change sets
// that hold it. The tests set up associations with the fixture's Add, then read them back through
// the helpers here. Helpers that may be expected to fail hand the HRESULT back through `hr`, so
// the test judges it and then takes the error info. Faults set on the shared `mx`,
// `mx_application` and `tracker` stay in force until they are reset.
class ChangeSets : public ServerTest {
public:
    // Checks with EXPECT rather than ASSERT because the method returns a value, and gtest's fatal
    // checks need a void function. After a failure the caller still gets a pointer, which may then
    // be null.
    com::Ptr<ITVMXChangeSet> ChangeSetOf(int dbid, std::u16string_view view = u"dev_view") {
        com::Bstr tag(view);
        com::Ptr<IDispatch> object;
        EXPECT_EQ(Integration()->get_ChangeSet(Request(dbid).get(), tag.get(), object.put()), S_OK);
        return com::Ptr<ITVMXChangeSet>(object.get());
    }
    // The paths of the versions that Versions gives; `hr` its result.
    std::vector<std::u16string> Versions(ITVMXChangeSet* change_set, HRESULT& hr) {
        com::Ptr<IDispatch> object;
        hr = change_set->get_Versions(object.put());
        std::vector<std::u16string> paths;
        // On failure `object` is expected to be null, so this pointer would be null too; it is
        // used only after the FAILED check below.
        com::Ptr<IMxVersions> versions(object.get());
        if (FAILED(hr)) {
            EXPECT_FALSE(object) << "no collection on failure";
            return paths;
        }
        LONG count = 0;
        versions->get_Count(&count);
        // The collection counts from 1, so the loop includes `count` itself: with 2 versions it
        // asks for items 1 and 2.
        for (LONG i = 1; i <= count; ++i) {
            com::Ptr<IMxVersion> v;
            versions->get_Item(i, v.put());
            com::Bstr path;
            v->get_Path(path.put());
            paths.push_back(path.str());
        }
        return paths;
    }
    com::Ptr<ITVMXChangeSets> ChangeSetsOf(int index, HRESULT& hr) {
        com::Ptr<IMxVersion> v = mx.Version(index);
        // The provider interface belongs to the integration object itself, so it is asked of what
        // Integration() returns.
        com::Ptr<ITVMXChangeSetProvider> provider(Integration().get());
        com::Bstr tag(u"dev_view");
        com::Ptr<ITVMXChangeSets> sets;
        hr = provider->get_ChangeSets(v.get(), tag.get(), sets.put());
        return sets;
    }
};

// The tracker built with false lacks the integration schema. get_ChangeSet accepts its record
// without a single tracker call, so the schema error comes up only in get_Versions.
TEST_F(ChangeSets, ChangeSetReadsNothingUntilVersions) {
    fakes::Tracker bare(false);
    int request = bare.AddDefect();
    com::Bstr tag(u"any view");
    com::Ptr<IDispatch> object;
    ASSERT_EQ(Integration()->get_ChangeSet(bare.RecordObject(request).get(), tag.get(), object.put()), S_OK);
    EXPECT_EQ(bare.calls, 0);
    com::Ptr<ITVMXChangeSet> change_set(object.get());
    HRESULT hr = S_OK;
    Versions(change_set.get(), hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left open.
    EXPECT_EQ(TakeErrorInfo().description.rfind("The Tavrel database SAMPL has not been configured", 0), 0u);
}

TEST_F(ChangeSets, VersionsInEntryOrderSeenInTheGivenView) {
    // Starts as a failure, so the S_OK checked below must have been written by the call.
    HRESULT hr = E_FAIL;
    EXPECT_TRUE(Versions(ChangeSetOf(defect).get(), hr).empty()) << "no change set: an empty collection";
    EXPECT_EQ(hr, S_OK);

    // b.c is associated first and must therefore be listed first; an order by path would put a.c
    // ahead.
    int other = mx.AddVersion(u"\\proj\\src\\b.c");
    ASSERT_EQ(Add(other, defect), S_OK);
    ASSERT_EQ(Add(version, defect), S_OK);
    EXPECT_EQ(Versions(ChangeSetOf(defect, u"release_view").get(), hr),
              (std::vector<std::u16string>{u"\\proj\\src\\b.c", u"\\proj\\src\\a.c"}));
    EXPECT_EQ(hr, S_OK);
    // release_view differs from the helper's default dev_view, so a match shows that the tag given
    // to get_ChangeSet travels on to the Morvex side.
    EXPECT_EQ(mx.last_identity_view, u"release_view");
}

TEST_F(ChangeSets, VersionsFailures) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        HRESULT expected;
        std::string description;
    };
    const Case cases[] = {
        {"a listed version was removed", [&] { mx.versions[size_t(version)].removed = true; }, DISP_E_EXCEPTION,
         "The change set for SAMPL00000001 references a version which is inaccessible.  The VOB may be "
         "inaccessible, or the version may have been removed.  The missing version was named stored name and its "
         "object ID is oid-1 in the VOB \\proj.  no version oid-1"},
        {"its VOB is gone too",
         [&] {
             // Without the VOB its path \proj cannot be given, so the expected text falls back to
             // the identifier vob-uuid-1.
             mx.versions[size_t(version)].removed = true;
             mx.vobs[0].removed = true;
         },
         DISP_E_EXCEPTION, "The change set for SAMPL00000001 references a version which is inaccessible.  The VOB may "
                           "be inaccessible, or the version may have been removed.  The missing version was named "
                           "stored name and its object ID is oid-1 in the VOB vob-uuid-1.  no version oid-1"},
        // Passed through as the Morvex server gave it.
        {"a Morvex exception", [&] { mx.fail_lookup = DISP_E_EXCEPTION; }, DISP_E_EXCEPTION, "the lookup failed"},
        {"no memory", [&] { mx.fail_lookup = E_OUTOFMEMORY; }, E_OUTOFMEMORY, "the lookup failed"},
        {"no Morvex application", [&] { mx_application.fail_create() = REGDB_E_CLASSNOTREG; }, DISP_E_EXCEPTION,
         "An unexpected error occurred.  A more recent version of Morvex or the Morvex-Tavrel Integration may be "
         "needed."},
    };
    // The association is made while everything still works. The name given here is kept with the
    // entry, which is why the messages quote "stored name" and not the version's path.
    ASSERT_EQ(Add(version, defect, u"stored name"), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        HRESULT hr = S_OK;
        // ChangeSetOf expects S_OK even with the fault in force, so the failure has to come from
        // get_Versions alone.
        EXPECT_TRUE(Versions(ChangeSetOf(defect).get(), hr).empty());
        EXPECT_EQ(hr, c.expected);
        EXPECT_EQ(TakeErrorInfo().description, c.description);
        // All four settings are put back, whichever the case changed, so that no fault leaks into
        // the next case.
        mx.versions[size_t(version)].removed = false;
        mx.vobs[0].removed = false;
        mx.fail_lookup = S_OK;
        mx_application.fail_create() = S_OK;
    }
}

TEST_F(ChangeSets, ChangeSetsOfAVersion) {
    HRESULT hr = E_FAIL;
    com::Ptr<ITVMXChangeSets> none = ChangeSetsOf(version, hr);
    ASSERT_EQ(hr, S_OK);
    // The -1 here and the 7 in `fetched` below are values that the calls must overwrite: an empty
    // collection gives a count of 0, and Next writes 0 while returning S_FALSE.
    LONG count = -1;
    none->get_Count(&count);
    EXPECT_EQ(count, 0);
    com::Ptr<IUnknown> unknown;
    ASSERT_EQ(none->get__NewEnum(unknown.put()), S_OK);
    com::Ptr<IEnumVARIANT> empty(unknown.get());
    VARIANT item;
    ULONG fetched = 7;
    EXPECT_EQ(empty->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    int second = tracker.AddDefect();
    ASSERT_EQ(Add(version, defect), S_OK);
    ASSERT_EQ(Add(version, second), S_OK);
    com::Ptr<ITVMXChangeSets> sets = ChangeSetsOf(version, hr);
    ASSERT_EQ(hr, S_OK);
    sets->get_Count(&count);
    ASSERT_EQ(count, 2);
    // Two records are associated with the version, so there are two change sets, and each lists
    // that one version.
    for (LONG i = 1; i <= 2; ++i) {
        com::Ptr<ITVMXChangeSet> change_set;
        ASSERT_EQ(sets->get_Item(i, change_set.put()), S_OK);
        EXPECT_EQ(Versions(change_set.get(), hr), (std::vector<std::u16string>{u"\\proj\\src\\a.c"}));
    }

    // Its log-on failing: RequestList's result and message, unchanged.
    tracker.logon_fails = true;
    com::Ptr<ITVMXChangeSets> failed = ChangeSetsOf(version, hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_FALSE(failed);
    EXPECT_EQ(TakeErrorInfo().description, "Error trying to logon to the Tavrel database.");
}

TEST_F(ChangeSets, CollectionItemAddCountAndSnapshotEnumerator) {
    HRESULT hr = E_FAIL;
    com::Ptr<ITVMXChangeSets> sets = ChangeSetsOf(version, hr);
    ASSERT_EQ(hr, S_OK);
    com::Ptr<ITVMXChangeSet> change_set = ChangeSetOf(defect);
    // The refused null must not be counted: the collection starts empty, and the two successful
    // Adds bring it to exactly 2.
    EXPECT_EQ(sets->Add(nullptr), E_POINTER);
    ASSERT_EQ(sets->Add(change_set.get()), S_OK);

    com::Ptr<IUnknown> unknown;
    // Taken between the two Adds, the enumerator holds one item while the collection goes on to 2.
    // Asked for 3 items it fetches 1 and returns S_FALSE, meaning fewer than requested.
    ASSERT_EQ(sets->get__NewEnum(unknown.put()), S_OK);
    ASSERT_EQ(sets->Add(change_set.get()), S_OK);  // the same one twice
    LONG count = 0;
    sets->get_Count(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sets->get_Count(nullptr), E_POINTER);

    com::Ptr<IEnumVARIANT> enumerator(unknown.get());
    VARIANT items[3];
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u) << "the enumerator does not see a later Add";
    EXPECT_EQ(items[0].vt, VT_DISPATCH);
    // Only items[0] was filled, so only it is cleared, which gives back the reference it holds.
    VariantClear(&items[0]);

    com::Ptr<ITVMXChangeSet> first;
    ASSERT_EQ(sets->get_Item(1, first.put()), S_OK);
    EXPECT_EQ(first.get(), change_set.get());
    // With two entries the valid indexes are 1 and 2, so 0 and 3 are the nearest values outside on
    // either side.
    for (LONG index : {0L, 3L, -1L}) {
        SCOPED_TRACE(index);
        ITVMXChangeSet* out = reinterpret_cast<ITVMXChangeSet*>(0x1);
        EXPECT_EQ(sets->get_Item(index, &out), E_INVALIDARG);
        EXPECT_EQ(out, nullptr);
        ErrorInfoSeen info = TakeErrorInfo();
        EXPECT_EQ(info.description, "Index is out of range for the collection.");
        EXPECT_EQ(info.guid, IID_ITVMXChangeSets);
        EXPECT_EQ(info.source, "") << "the collection's class is not registered";
    }
    EXPECT_EQ(sets->get_Item(1, nullptr), E_POINTER);
    EXPECT_EQ(sets->get__NewEnum(nullptr), E_POINTER);

    // Late-bound: Item is the default member, _NewEnum DISPID -4.
    com::Variant by_default = com::get(sets.get(), DISPID(0), {com::Variant(2)});
    EXPECT_EQ(by_default.vt, VT_DISPATCH);
    com::Variant enum_object = com::get(sets.get(), DISPID(DISPID_NEWENUM));
    com::Ptr<IEnumVARIANT> late(enum_object.as_object<IUnknown>().get());
    EXPECT_TRUE(late);
    // The name is given in lower case, so the look-up by name has to ignore case.
    EXPECT_EQ(com::get(sets.get(), u"count").as_long(), 2);
}

}  // namespace
