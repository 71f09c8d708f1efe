// The tracker's change-set records: finding a version's entries by scanning
// (up to 4) or by a query (from 5), entries whose dbids share a prefix, the
// schema check, and a change set made by someone else meanwhile.
#include "server_fixture.h"

using namespace assoc_test;

namespace {

class ChangeSetRecords : public ServerTest {
public:
    // A version record of the version `index` (its dbid given, or the next).
    int VersionRecord(int index, std::u16string name = u"old name", int dbid = 0) {
        const fakes::MxVersionData& v = mx.versions.at(size_t(index));
        return tracker.AddCommitted(u"mx_vob_object",
                                    {{u"vob_family_uuid", v.vob_uuid}, {u"object_oid", v.oid}, {u"name", name}}, {},
                                    dbid);
    }
    // Gives the defect a change set listing `records`.
    int ChangeSet(const std::vector<int>& records) {
        std::vector<std::u16string> entries;
        for (int r : records) entries.push_back(tracker.Record(r).display);
        int change_set = tracker.AddCommitted(u"mx_change_set", {}, {{u"objects", entries}});
        tracker.Record(defect).texts[u"mx_change_set"] = tracker.Record(change_set).display;
        return change_set;
    }
    // Counts the tracker operations by kind while the test runs.
    void Spy() {
        seen.clear();
        tracker.fault = [this](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
            ++seen[call.op + " " + utf8(call.type)];
            return std::nullopt;
        };
    }
    std::map<std::string, int> seen;
};

TEST_F(ChangeSetRecords, UpToFourEntriesAreScannedFromFiveAQueryPicks) {
    for (int entries : {4, 5}) {
        SCOPED_TRACE(entries);
        tracker.Reset();
        mx = fakes::MxWorld{};
        version = mx.AddVersion(u"\\proj\\src\\a.c");
        defect = tracker.AddDefect();
        std::vector<int> records;
        for (int i = 0; i < entries; ++i) records.push_back(VersionRecord(mx.AddVersion(u"\\proj\\other.c")));
        int change_set = ChangeSet(records);
        Spy();
        ASSERT_EQ(Add(version, defect), S_OK);
        const std::string identity =
            " object_oid=" + utf8(mx.versions[0].oid) + " vob_family_uuid=" + utf8(mx.versions[0].vob_uuid);
        // Not listed, so before a new version record is made one query
        // looks for a record of the version that no change set lists; the
        // entries themselves are searched as their number says.
        const std::string unlisted_lookup = "mx_vob_object id" + identity;
        if (entries == 4) {
            EXPECT_EQ(seen["Get mx_vob_object"], 4) << "each entry read once";
            EXPECT_EQ(tracker.queries, std::vector<std::string>{unlisted_lookup}) << "no query over the entries";
        } else {
            EXPECT_EQ(tracker.queries, (std::vector<std::string>{"mx_vob_object dbid" + identity, unlisted_lookup}));
            EXPECT_EQ(seen["Get mx_vob_object"], 0) << "no row matched, so no entry is read";
        }
        EXPECT_EQ(tracker.Record(change_set).lists[u"objects"].size(), size_t(entries) + 1);
        tracker.fault = nullptr;
    }
}

// The query gives the dbids 5 and 50, both of the version; the entry "50"
// begins with either. Each entry is acted on once.
TEST_F(ChangeSetRecords, DbidsSharingAPrefixAreActedOnOnce) {
    int other = mx.AddVersion(u"\\proj\\other.c");
    int five = VersionRecord(version, u"old name", 5);
    std::vector<int> records = {five};
    for (int i = 0; i < 3; ++i) records.push_back(VersionRecord(other));
    int fifty = VersionRecord(version, u"old name", 50);
    records.push_back(fifty);
    ASSERT_EQ(tracker.Record(fifty).display, u"50");
    int change_set = ChangeSet(records);
    mx.AddLink(version, u"defect", u"SAMPL00000001");

    ASSERT_EQ(Add(version, defect, u"new name"), S_OK);
    EXPECT_EQ(Text(five, u"name"), u"new name");
    EXPECT_EQ(Text(fifty, u"name"), u"new name");
    EXPECT_EQ(tracker.Record(change_set).lists[u"objects"].size(), 5u) << "listed already: nothing added";

    tracker.log.clear();
    ASSERT_EQ(Remove(version, defect), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(tracker.Record(change_set).lists[u"objects"], (std::vector<std::u16string>{u"6", u"7", u"8"}));
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit mx_change_set 51 Remove", "commit mx_change_set 51"}));
    EXPECT_TRUE(mx.LinksOf(version).empty());
    EXPECT_EQ(tracker.OfType(u"mx_vob_object").size(), 5u) << "version records are never deleted";
}

// An add stopped between the version record's commit and the change set's
// left a record of the version that no change set lists. The next add of the
// version takes that record (bringing its name up to date) instead of making
// a second one; a record another request's change set lists, or one of
// another version, is not taken.
TEST_F(ChangeSetRecords, AVersionRecordListedNowhereIsTakenByTheNextAdd) {
    struct Case {
        const char* what;
        bool own_change_set;  // the request already has a change set (listing another version)
    };
    for (const Case& c : {Case{"first association", false}, Case{"later association", true}}) {
        SCOPED_TRACE(c.what);
        tracker.Reset();
        mx = fakes::MxWorld{};
        version = mx.AddVersion(u"\\proj\\src\\a.c");
        int other_version = mx.AddVersion(u"\\proj\\src\\b.c");
        defect = tracker.AddDefect();
        int other_request = tracker.AddDefect();
        int shared = VersionRecord(version, u"listed elsewhere");
        int other_changes = tracker.AddCommitted(u"mx_change_set", {}, {{u"objects", {tracker.Record(shared).display}}});
        tracker.Record(other_request).texts[u"mx_change_set"] = tracker.Record(other_changes).display;
        VersionRecord(other_version, u"another version");
        int left = VersionRecord(version, u"old name");
        if (c.own_change_set) ChangeSet({VersionRecord(other_version, u"listed here")});
        const size_t records = tracker.OfType(u"mx_vob_object").size();
        tracker.log.clear();

        ASSERT_EQ(Add(version, defect, u"new name"), S_OK) << TakeErrorInfo().description;
        std::vector<std::u16string> entries = Entries(defect);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back(), tracker.Record(left).display);
        EXPECT_EQ(entries.size(), c.own_change_set ? 2u : 1u);
        EXPECT_EQ(Text(left, u"name"), u"new name");
        EXPECT_EQ(tracker.OfType(u"mx_vob_object").size(), records) << "no second record of the version";
        EXPECT_EQ(tracker.Record(other_changes).lists[u"objects"],
                  std::vector<std::u16string>{tracker.Record(shared).display});
        EXPECT_EQ(Text(shared, u"name"), u"listed elsewhere");
        for (const std::string& line : tracker.log) EXPECT_EQ(line.find("new mx_vob_object"), std::string::npos);
        EXPECT_EQ(tracker.open_edits(), 0);
    }
}

TEST_F(ChangeSetRecords, DuplicateEntriesAreRemovedInOneCommit) {
    int first = VersionRecord(version);
    int second = VersionRecord(version);
    int change_set = ChangeSet({first, second});
    tracker.log.clear();
    ASSERT_EQ(Remove(version, defect), S_OK);
    EXPECT_TRUE(tracker.Record(change_set).lists[u"objects"].empty());
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit mx_change_set 4 Remove", "commit mx_change_set 4"}));
}

TEST_F(ChangeSetRecords, DatabaseWithoutTheIntegrationSchema) {
    fakes::Tracker bare(false);
    int request = bare.AddDefect();
    com::Bstr name(u"a.c"), view(u"dev_view");
    com::Ptr<ICrmRequestSet> requests = RequestSet(version);
    for (bool add : {true, false}) {
        SCOPED_TRACE(add ? "add" : "remove");
        HRESULT hr = add ? requests->AddRequest(bare.RecordObject(request).get(), name.get(), view.get())
                         : requests->RemoveRequest(bare.RecordObject(request).get(), view.get());
        EXPECT_EQ(hr, DISP_E_EXCEPTION);
        EXPECT_EQ(TakeErrorInfo().description.rfind(
                      "The Tavrel database SAMPL has not been configured to use the Morvex integration.  You must run "
                      "the Tavrel/Morvex integration administration tool on this database before using the "
                      "integration.\r\n\r\nno field mx_change_set",
                      0),
                  0u);
    }
    EXPECT_TRUE(mx.LinksOf(version).empty());
    EXPECT_TRUE(bare.log.empty());
}

// Another client gives the request its first change set between this
// client's reading of the request and its edit: the change set it made is
// used, not replaced by a second one.
TEST_F(ChangeSetRecords, ChangeSetMadeMeanwhileIsKept) {
    int other = mx.AddVersion(u"\\proj\\src\\b.c");
    bool nested = false;
    tracker.fault = [&](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
        if (call.op == "Edit" && call.type == u"defect" && !nested) {
            nested = true;
            EXPECT_EQ(Add(other, defect, u"b.c"), S_OK);
        }
        return std::nullopt;
    };
    ASSERT_EQ(Add(version, defect, u"a.c"), S_OK);
    tracker.fault = nullptr;
    ASSERT_TRUE(nested);
    EXPECT_EQ(tracker.OfType(u"mx_change_set").size(), 1u);
    std::vector<std::u16string> entries = Entries(defect);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Text(std::stoi(utf8(entries[0])), u"name"), u"b.c");
    EXPECT_EQ(Text(std::stoi(utf8(entries[1])), u"name"), u"a.c");
}

}  // namespace
