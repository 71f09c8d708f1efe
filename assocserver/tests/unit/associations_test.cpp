// AddRequest and RemoveRequest: the CrmRequest hyperlink and the change-set
// records, written in their fixed order; what each failing step leaves on
// either side.
#include <algorithm>
#include <functional>
#include <memory>

#include "server_fixture.h"

using namespace assoc_test;

namespace {

using fakes::TvCall;
using fakes::TvFault;

class Associations : public ServerTest {
public:
    std::u16string Name(int dbid) { return tracker.Record(dbid).display; }
    size_t Committed(std::u16string_view type) { return tracker.OfType(type).size(); }
    std::string Description() { return TakeErrorInfo().description; }
    // Committed version records that no committed change set lists.
    size_t Unlisted() {
        size_t n = 0;
        for (int dbid : tracker.OfType(u"mx_vob_object")) {
            bool listed = false;
            for (int change_set : tracker.OfType(u"mx_change_set")) {
                const auto& objects = tracker.Record(change_set).lists[u"objects"];
                listed = listed || std::find(objects.begin(), objects.end(), Name(dbid)) != objects.end();
            }
            n += listed ? 0 : 1;
        }
        return n;
    }
    // Committed version records that the request's own change set does not list.
    size_t NotInRequestsChangeSet() {
        std::vector<std::u16string> listed = Entries(defect);
        size_t n = 0;
        for (int dbid : tracker.OfType(u"mx_vob_object"))
            n += std::find(listed.begin(), listed.end(), Name(dbid)) == listed.end() ? 1 : 0;
        return n;
    }
    // Fails the tracker operation `op` on `type` (detail: field, action or
    // record name; empty: any), from its `nth` call on (1: the first).
    void FailTracker(std::string op, std::u16string type, std::u16string detail, bool refusal, int nth = 1) {
        auto calls = std::make_shared<int>(0);
        tracker.fault = [=](const TvCall& call) -> std::optional<TvFault> {
            if (call.op == op && call.type == type && (detail.empty() || call.detail == detail) && ++*calls >= nth)
                return TvFault{refusal, u"refused by the tracker"};
            return std::nullopt;
        };
    }
    // Ends every injected fault; the hyperlinks, versions and VOBs stay.
    void ClearFaults() {
        tracker.fault = nullptr;
        fakes::MxWorld kept = mx;
        mx = fakes::MxWorld{};
        mx.vobs = kept.vobs;
        mx.versions = kept.versions;
        mx.links = kept.links;
        for (auto& vob : mx.vobs) vob.has_crm_type = true;
    }
    // Whether both sides hold the same associations of the version: one
    // hyperlink and one change-set entry, or neither.
    void ExpectBothSidesAgree(bool associated) {
        EXPECT_EQ(mx.LinksOf(version).size(), associated ? 1u : 0u);
        EXPECT_EQ(Entries(defect).size(), associated ? 1u : 0u);
    }
    // A fresh version and request for the next case of a table.
    void StartCase() {
        mx = fakes::MxWorld{};
        version = mx.AddVersion(u"\\proj\\src\\a.c");
        tracker.Reset();
        defect = tracker.AddDefect();
    }
};

TEST_F(Associations, FirstAssociationWritesBothSidesInOrder) {
    ASSERT_EQ(Add(version, defect, u"\\proj\\src\\a.c@@\\main\\1"), S_OK);

    std::vector<fakes::MxLink> links = mx.LinksOf(version);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].from_text, u"defect");
    EXPECT_EQ(links[0].to_text, u"SAMPL00000001");
    EXPECT_FALSE(links[0].had_to_object);
    EXPECT_EQ(links[0].unidirectional, 1);
    EXPECT_EQ(links[0].comment, u"");

    // Request under edit first; the empty change set is committed and named
    // by the committed request before the version record is made, then the
    // version record and the change set listing it, as for a later add.
    EXPECT_EQ(tracker.log,
              (std::vector<std::string>{"edit defect SAMPL00000001 modify", "new mx_change_set 2",
                                        "commit mx_change_set 2", "commit defect SAMPL00000001",
                                        "edit mx_change_set 2 Add", "new mx_vob_object 3", "commit mx_vob_object 3",
                                        "commit mx_change_set 2"}));
    EXPECT_EQ(Text(defect, u"mx_change_set"), u"2");
    EXPECT_EQ(Entries(defect), (std::vector<std::u16string>{u"3"}));
    EXPECT_EQ(Text(3, u"vob_family_uuid"), mx.versions[0].vob_uuid);
    EXPECT_EQ(Text(3, u"object_oid"), mx.versions[0].oid);
    EXPECT_EQ(Text(3, u"name"), u"\\proj\\src\\a.c@@\\main\\1");
}

TEST_F(Associations, RepeatedAndSecondAssociations) {
    ASSERT_EQ(Add(version, defect, u"old name"), S_OK);
    tracker.log.clear();

    // Complete on both sides with the same name: nothing is written at all.
    ASSERT_EQ(Add(version, defect, u"old name"), S_OK);
    EXPECT_EQ(mx.LinksOf(version).size(), 1u);
    EXPECT_TRUE(tracker.log.empty());

    // Another name: only the version record's name, under Modify.
    ASSERT_EQ(Add(version, defect, u"new name"), S_OK);
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit mx_vob_object 3 Modify", "commit mx_vob_object 3"}));
    EXPECT_EQ(Text(3, u"name"), u"new name");
    EXPECT_EQ(Entries(defect).size(), 1u);
    tracker.log.clear();

    // Another version of the same request: the change set is put under edit
    // under Add before the new version record is made; the request is not edited.
    int other = mx.AddVersion(u"\\proj\\src\\b.c");
    ASSERT_EQ(Add(other, defect, u"b.c"), S_OK);
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit mx_change_set 2 Add", "new mx_vob_object 4",
                                                     "commit mx_vob_object 4", "commit mx_change_set 2"}));
    EXPECT_EQ(Entries(defect), (std::vector<std::u16string>{u"3", u"4"}));
    EXPECT_EQ(mx.LinksOf(other).size(), 1u);
}

TEST_F(Associations, HyperlinkEqualityIsExact) {
    // Made by another tool: one equal link, one differing in case only.
    mx.AddLink(version, u"defect", u"SAMPL00000001");
    // Links are compared by exact text, so this one neither counts as the association nor is
    // removed with it.
    mx.AddLink(version, u"Defect", u"SAMPL00000001");
    ASSERT_EQ(Add(version, defect), S_OK);
    EXPECT_EQ(mx.LinksOf(version).size(), 2u) << "the equal link counts, no second one";
    EXPECT_EQ(Entries(defect).size(), 1u) << "the tracker side is still brought up to date";

    mx.AddLink(version, u"defect", u"SAMPL00000001");  // a second equal one
    // The target begins with the defect's full name and has one more digit, so a comparison by
    // prefix would wrongly remove this link.
    mx.AddLink(version, u"defect", u"SAMPL000000011");
    ASSERT_EQ(Remove(version, defect), S_OK);
    std::vector<fakes::MxLink> left = mx.LinksOf(version);
    // Four links stood on the version before the call. The two equal ones go; the one with the
    // capital letter and the one with the longer number remain.
    ASSERT_EQ(left.size(), 2u) << "both equal links removed";
    EXPECT_EQ(left[0].from_text, u"Defect");
    EXPECT_EQ(left[1].to_text, u"SAMPL000000011");
    EXPECT_TRUE(Entries(defect).empty());
    EXPECT_EQ(Committed(u"mx_vob_object"), 1u) << "the version record stays";

    // Nothing left to remove on either side: success, nothing written.
    tracker.log.clear();
    ASSERT_EQ(Remove(version, defect), S_OK);
    EXPECT_EQ(mx.LinksOf(version).size(), 2u);
    // The change set is still opened to look for the entry, then reverted instead of committed. An
    // edit line in the log is therefore no sign of a write.
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit mx_change_set 2 Remove", "revert mx_change_set 2"}));
}

// The request names no change set here, so the tracker side has nothing to open and its log stays
// empty, yet the hyperlink must still go.
TEST_F(Associations, RemoveWithoutChangeSetRemovesTheHyperlinks) {
    mx.AddLink(version, u"defect", u"SAMPL00000001");
    ASSERT_EQ(Remove(version, defect), S_OK);
    EXPECT_TRUE(mx.LinksOf(version).empty());
    EXPECT_TRUE(tracker.log.empty());
}

TEST_F(Associations, RemoveWithANonRecordFailsInTheBody) {
    mx.AddLink(version, u"defect", u"SAMPL00000001");
    // A version object stands in for the request. It is a valid COM object but not a tracker
    // record, so the calls get past a null check and fail on the object's kind.
    com::Ptr<IMxVersion> not_a_record = mx.Version(version);
    com::Bstr view(u"dev_view"), name(u"x");
    com::Ptr<ICrmRequestSet> requests = RequestSet(version);
    EXPECT_EQ(requests->RemoveRequest(not_a_record.get(), view.get()), E_UNEXPECTED);
    EXPECT_EQ(Description(), "Unexpected error removing an association from a version.");
    // The same wrong object gives E_INVALIDARG here but E_UNEXPECTED from RemoveRequest; callers
    // can tell the two methods apart by it, so keep the difference.
    EXPECT_EQ(requests->AddRequest(not_a_record.get(), name.get(), view.get()), E_INVALIDARG);
    // Neither call may touch the hyperlink before the request has proved to be a record.
    EXPECT_EQ(mx.LinksOf(version).size(), 1u);
}

struct StepCase {
    const char* step;
    // Takes the fixture as a parameter, so a table row can be built once and applied later to the
    // fresh world that StartCase makes.
    std::function<void(Associations&)> inject;
    HRESULT expected;
    std::string description;  // prefix of the error description
    // What is left: hyperlinks of the version; committed version records and
    // change sets; whether the request names a change set.
    size_t links;
    size_t version_records;
    size_t change_sets;
    bool request_has_change_set;
};

// Adds the version to the request, failing as the case says: its result, the
// start of its error text, the hyperlinks and version records left.
void ExpectFailedAdd(Associations& t, const StepCase& c) {
    EXPECT_EQ(t.Add(t.version, t.defect), c.expected);
    // Taken once into a local, so the text can be compared and also printed if the comparison
    // fails.
    std::string description = t.Description();
    // Calling rfind with position 0 tests for a prefix: it gives 0 if the text starts with the
    // expected words and npos otherwise. The rows can thus leave out the variable end of a
    // message.
    EXPECT_EQ(description.rfind(c.description, 0), 0u) << description;
    EXPECT_EQ(t.mx.LinksOf(t.version).size(), c.links);
    EXPECT_EQ(t.Committed(u"mx_vob_object"), c.version_records);
}

// Each step of a first association failing in turn.
TEST_F(Associations, FirstAddFailingAtEachStep) {
    const std::string kEdit = "Error trying to edit the entity SAMPL00000001.  You may not have the necessary privileges";
    const StepCase cases[] = {
        {"read change set", [](Associations& t) { t.FailTracker("Field", u"defect", u"mx_change_set", false); },
         DISP_E_EXCEPTION, "The Tavrel database SAMPL has not been configured", 0, 0, 0, false},
        {"create hyperlink", [](Associations& t) { t.mx.fail_create = E_FAIL; }, E_FAIL,
         "Error trying to associate SAMPL00000001 with \\proj\\src\\a.c.\r\n\r\nthe VOB is locked", 0, 0, 0, false},
        {"no hyperlink type", [](Associations& t) { t.mx.vobs[0].has_crm_type = false; }, E_FAIL,
         "Error trying to associate SAMPL00000001 with \\proj\\src\\a.c.", 0, 0, 0, false},
        {"version identity", [](Associations& t) { t.mx.fail_identity = E_FAIL; }, E_UNEXPECTED,
         "Unexpected error associating a request with a version.", 1, 0, 0, false},
        {"edit request", [](Associations& t) { t.FailTracker("Edit", u"defect", u"modify", false); },
         DISP_E_EXCEPTION, kEdit, 1, 0, 0, false},
        {"new change set", [](Associations& t) { t.FailTracker("New", u"mx_change_set", u"", false); },
         DISP_E_EXCEPTION, "An error occurred trying to create a new mx_change_set entity in the SAMPL database.", 1,
         0, 0, false},
        // The empty change set's own commit, then the request naming it:
        // a stop here leaves at most an empty change set, no version record.
        {"commit new change set", [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", false); },
         DISP_E_EXCEPTION, "Error trying to commit the mx_change_set entity 2 in the SAMPL database.", 1, 0, 0, false},
        {"commit new change set refused",
         [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", true); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_change_set entity 2 in the SAMPL database.", 1, 0, 0, false},
        {"set request field", [](Associations& t) { t.FailTracker("Set", u"defect", u"mx_change_set", true); },
         DISP_E_EXCEPTION, kEdit, 1, 0, 1, false},
        {"validate request", [](Associations& t) { t.FailTracker("Validate", u"defect", u"", true); },
         DISP_E_EXCEPTION, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.", 1, 0, 1,
         false},
        {"commit request refused", [](Associations& t) { t.FailTracker("Commit", u"defect", u"", true); },
         DISP_E_EXCEPTION, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.", 1, 0, 1,
         false},
        {"commit request fails", [](Associations& t) { t.FailTracker("Commit", u"defect", u"", false); },
         DISP_E_EXCEPTION, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.", 1, 0, 1,
         false},
        // From here on the request names its change set.
        {"edit change set", [](Associations& t) { t.FailTracker("Edit", u"mx_change_set", u"Add", false); },
         DISP_E_EXCEPTION, "Error trying to edit the entity 2.", 1, 0, 1, true},
        {"new version record", [](Associations& t) { t.FailTracker("New", u"mx_vob_object", u"", false); },
         DISP_E_EXCEPTION, "An error occurred trying to create a new mx_vob_object entity in the SAMPL database.", 1,
         0, 1, true},
        {"set uuid refused", [](Associations& t) { t.FailTracker("Set", u"mx_vob_object", u"vob_family_uuid", true); },
         DISP_E_EXCEPTION, kEdit, 1, 0, 1, true},
        {"set name fails", [](Associations& t) { t.FailTracker("Set", u"mx_vob_object", u"name", false); },
         DISP_E_EXCEPTION, kEdit, 1, 0, 1, true},
        {"validate version record",
         [](Associations& t) { t.FailTracker("Validate", u"mx_vob_object", u"", true); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_vob_object entity 3 in the SAMPL database.\r\n\r\nrefused by the tracker", 1,
         0, 1, true},
        // A refused commit is no commit: nothing may be listed on it.
        {"commit version record refused",
         [](Associations& t) { t.FailTracker("Commit", u"mx_vob_object", u"", true); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_vob_object entity 3 in the SAMPL database.\r\n\r\nrefused by the tracker", 1,
         0, 1, true},
        {"commit version record fails",
         [](Associations& t) { t.FailTracker("Commit", u"mx_vob_object", u"", false); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_vob_object entity 3 in the SAMPL database.", 1, 0, 1, true},
        {"add to objects", [](Associations& t) { t.FailTracker("AddList", u"mx_change_set", u"objects", true); },
         DISP_E_EXCEPTION, kEdit, 1, 1, 1, true},
        {"commit listing change set",
         [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", false, 2); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_change_set entity 2 in the SAMPL database.", 1, 1, 1, true},
        {"commit listing change set refused",
         [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", true, 2); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_change_set entity 2 in the SAMPL database.", 1, 1, 1, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.step);
        StartCase();
        c.inject(*this);
        ExpectFailedAdd(*this, c);
        EXPECT_EQ(Committed(u"mx_change_set"), c.change_sets);
        EXPECT_EQ(!Text(defect, u"mx_change_set").empty(), c.request_has_change_set);
        EXPECT_EQ(tracker.open_edits(), 0) << "a record was left under edit";

        // The same call succeeds once the fault is gone and completes both
        // sides; a version record left listed nowhere is taken, not doubled,
        // and every one is the request's own change set's.
        ClearFaults();
        ASSERT_EQ(Add(version, defect), S_OK);
        ExpectBothSidesAgree(true);
        EXPECT_EQ(Unlisted(), 0u);
        EXPECT_EQ(NotInRequestsChangeSet(), 0u);
        EXPECT_EQ(Committed(u"mx_vob_object"), 1u);
    }
}

// The existing-change-set road failing at each step: the request is never edited.
TEST_F(Associations, LaterAddFailingAtEachStep) {
    const StepCase cases[] = {
        {"change set unreadable", [](Associations& t) { t.FailTracker("Get", u"mx_change_set", u"", false); },
         DISP_E_EXCEPTION, "The change set for SAMPL00000001 cannot be accessed.", 0, 1, 1, true},
        {"objects unreadable", [](Associations& t) { t.FailTracker("FieldValue", u"mx_change_set", u"objects", false); },
         DISP_E_EXCEPTION, "Error trying to read the change set associated with entity SAMPL00000001.", 0, 1, 1, true},
        {"version record unreadable", [](Associations& t) { t.FailTracker("Get", u"mx_vob_object", u"", false); },
         DISP_E_EXCEPTION, "The Tavrel database SAMPL has not been configured", 1, 1, 1, true},
        // The change set is put under edit before the version record is
        // made: a busy one leaves no record that nothing lists.
        {"change set busy", [](Associations& t) { t.FailTracker("Edit", u"mx_change_set", u"Add", false); },
         DISP_E_EXCEPTION, "Error trying to edit the entity 2.", 1, 1, 1, true},
        {"new version record", [](Associations& t) { t.FailTracker("New", u"mx_vob_object", u"", false); },
         DISP_E_EXCEPTION, "An error occurred trying to create a new mx_vob_object entity in the SAMPL database.", 1,
         1, 1, true},
        {"commit version record refused",
         [](Associations& t) { t.FailTracker("Commit", u"mx_vob_object", u"", true); }, DISP_E_EXCEPTION,
         "Error trying to commit the mx_vob_object entity 4 in the SAMPL database.", 1, 1, 1, true},
        // Only a change set refusing its own commit, after the version
        // record's, leaves that record listed nowhere (until the retry takes it).
        {"commit change set refused", [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", true); },
         DISP_E_EXCEPTION, "Error trying to commit the mx_change_set entity 2", 1, 2, 1, true},
        {"commit change set fails", [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", false); },
         DISP_E_EXCEPTION, "Error trying to commit the mx_change_set entity 2", 1, 2, 1, true},
        {"look-up of a record listed nowhere", [](Associations& t) { t.FailTracker("Query", u"mx_vob_object", u"", false); },
         DISP_E_EXCEPTION, "Unexpected error associating a request with a version.", 1, 1, 1, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.step);
        StartCase();
        int first = mx.AddVersion(u"\\proj\\src\\first.c");
        ASSERT_EQ(Add(first, defect), S_OK);
        tracker.log.clear();
        c.inject(*this);
        ExpectFailedAdd(*this, c);
        EXPECT_EQ(Entries(defect).size(), 1u) << "the change set still lists only the first version";
        EXPECT_EQ(tracker.open_edits(), 0);
        for (const std::string& line : tracker.log) EXPECT_EQ(line.find("defect"), std::string::npos) << line;
        ClearFaults();
        ASSERT_EQ(Add(version, defect), S_OK);
        EXPECT_EQ(mx.LinksOf(version).size(), 1u);
        EXPECT_EQ(Entries(defect).size(), 2u) << "the first version and this one, each once";
        EXPECT_EQ(Committed(u"mx_vob_object"), 2u) << "one record per version";
        EXPECT_EQ(Unlisted(), 0u);
    }
}

// The change set goes first and the hyperlinks last, so whatever step fails,
// the hyperlinks still name the request and one ordinary retry (RemoveRequest
// again, as an uncheckout or a deselecting checkin does) finishes both sides.
TEST_F(Associations, RemoveFailingAtEachStepIsFinishedByARetry) {
    struct RemoveCase {
        const char* step;
        std::function<void(Associations&)> inject;
        HRESULT expected;
        std::string description;
        size_t links;    // left on the version
        size_t entries;  // left in the change set
    };
    const RemoveCase cases[] = {
        {"read change set", [](Associations& t) { t.FailTracker("Field", u"defect", u"mx_change_set", false); },
         DISP_E_EXCEPTION, "The Tavrel database SAMPL has not been configured", 2, 1},
        {"version identity", [](Associations& t) { t.mx.fail_identity = E_FAIL; }, E_UNEXPECTED,
         "Unexpected error removing an association from a version.", 2, 1},
        {"edit change set", [](Associations& t) { t.FailTracker("Edit", u"mx_change_set", u"Remove", false); },
         DISP_E_EXCEPTION, "Error trying to edit the entity 2.", 2, 1},
        {"delete refused", [](Associations& t) { t.FailTracker("DeleteList", u"mx_change_set", u"objects", true); },
         DISP_E_EXCEPTION, "Error trying to edit the entity SAMPL00000001.", 2, 1},
        {"commit refused", [](Associations& t) { t.FailTracker("Commit", u"mx_change_set", u"", true); },
         DISP_E_EXCEPTION, "Error trying to commit the mx_change_set entity 2 in the SAMPL database.", 2, 1},
        {"hyperlinks unreadable", [](Associations& t) { t.mx.fail_hyperlinks = E_FAIL; }, E_FAIL,
         "Error trying to enumerate hyperlinks of type CrmRequest on \\proj\\src\\a.c.", 2, 0},
        {"hyperlink removal", [](Associations& t) { t.mx.fail_remove = E_FAIL; }, E_FAIL,
         "Error trying to remove hyperlink CrmRequest@1@\\proj from \\proj\\src\\a.c.\r\n\r\nthe hyperlink is locked", 2,
         0},
        // The walk cut short must not pass for a complete removal.
        {"enumerator fails", [](Associations& t) { t.mx.fail_next_after = 1; }, E_FAIL,
         "An error occurred trying to remove the hyperlinks that associate SAMPL00000001 with \\proj\\src\\a.c.", 2, 0},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.step);
        StartCase();
        ASSERT_EQ(Add(version, defect), S_OK);
        mx.AddLink(version, u"defect", u"SAMPL00000001");  // a second equal link
        c.inject(*this);
        EXPECT_EQ(Remove(version, defect), c.expected);
        std::string description = Description();
        EXPECT_EQ(description.rfind(c.description, 0), 0u) << description;
        EXPECT_EQ(mx.LinksOf(version).size(), c.links);
        EXPECT_EQ(Entries(defect).size(), c.entries);
        EXPECT_EQ(tracker.open_edits(), 0);

        ClearFaults();
        ASSERT_EQ(Remove(version, defect), S_OK) << Description();
        ExpectBothSidesAgree(false);
        EXPECT_EQ(Committed(u"mx_vob_object"), 1u) << "the version record stays";
    }
}

}  // namespace
