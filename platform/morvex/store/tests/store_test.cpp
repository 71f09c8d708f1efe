// The host's stores: the registry, VOB objects, views, and what failures
// leave behind.
#include "morvex/store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// Runs f and turns the outcome into a number: the code of a thrown Error, or 0 when f returns
// normally. An expected refusal that does not happen therefore shows up as 0 against the expected
// code. Exceptions of other types pass through and fail the test.
int error_code(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// Counts the rows of a table of a store file, outside the store's own connection.
int rows(const std::filesystem::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Stays null when the statement cannot be prepared, for instance because the table does not
    // exist; the result is then -1, which no real count can equal.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &s, nullptr);
    int n = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    // The statement goes before the connection, because sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// Gives each test its own temporary host with one VOB, \proj, so nothing a test registers or
// removes reaches another test.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host has to be initialised first: opening a Store on a root that was never made
        // fails with kNoHost.
        Host(host_.root()).init();
        store_ = std::make_unique<Store>(Host(host_.root()));
        store_->create_vob("\\proj", "project");
    }
    // Looks the VOB up through store_ at each call. A reference obtained here must not be used
    // after store_.reset().
    Vob& proj() { return store_->vob("\\proj"); }
    // Declared before store_, so that the store is destroyed first, while the host object still
    // exists.
    tvmx_test::TempHost host_;
    // Held by pointer so that a test can close the store, change its files directly and open a new
    // one on the same root.
    std::unique_ptr<Store> store_;
};

TEST_F(StoreTest, ElementsBranchesVersionsAndLabels) {
    Vob& v = proj();
    auto ev = EventInfo::current("made");
    Dbid src = v.create_element("src", true, "", "", ev);
    Dbid a = v.create_element("src/a.c", false, "text_file", "zero", ev);
    auto element = *v.element(a);
    EXPECT_EQ(element.parent, src);
    auto main = *v.find_branch(a, "\\main");
    EXPECT_EQ(v.find_branch(a, "/main")->dbid, main.dbid) << "either separator";
    v.create_version(main.dbid, "one", ev);
    Dbid two = v.create_version(main.dbid, "two", ev);
    EXPECT_EQ(v.content(two), "two");
    EXPECT_EQ(v.find_version(a, "\\main\\LATEST")->dbid, two);
    auto one = *v.find_version(a, "\\main\\1");
    auto zero = *v.find_version(a, "\\main\\0");
    auto links = v.predecessors(a);
    EXPECT_TRUE(std::is_sorted(links.begin(), links.end())) << "in dbid order";
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::pair<Dbid, Dbid>>{{zero.dbid, 0}, {one.dbid, zero.dbid}, {two, one.dbid}}));

    Dbid dev = v.create_type([] {
        TypeRecord t;
        t.object.mtype = kMtBranchType;
        t.object.name = "dev";
        return t;
    }(), ev);
    Dbid branch = v.create_branch(a, dev, one.dbid, ev);
    EXPECT_EQ(v.branch(branch)->path, "\\main\\dev");
    EXPECT_EQ(v.find_version(a, "\\main\\dev\\0")->predecessor, one.dbid) << "a branch starts at its version";
    EXPECT_EQ(error_code([&] { v.create_branch(a, dev, two, ev); }), kDuplicate);

    // Checkout and checkin make the next version; a second reserved checkout is refused.
    Dbid co = v.checkout(main.dbid, "v1", "alice", true, ev);
    EXPECT_EQ(error_code([&] { v.checkout(main.dbid, "v2", "bob", true, ev); }), kCheckedOut);
    EXPECT_EQ(v.checkin(co, "three", ev), 3);
    EXPECT_EQ(error_code([&] { v.uncheckout(co, ev); }), kNotCheckedOut);

    Dbid rel = v.create_type([] {
        TypeRecord t;
        t.object.mtype = kMtLabelType;
        t.object.name = "REL1";
        return t;
    }(), ev);
    v.add_label(one.dbid, rel, false, ev);
    EXPECT_EQ(error_code([&] { v.add_label(two, rel, false, ev); }), kDuplicate) << "one version per label";
    v.add_label(two, rel, true, ev);
    EXPECT_EQ(v.labelled_version(a, rel), two) << "a replacing label moves";
    EXPECT_EQ(v.find_version(a, "REL1"), std::nullopt) << "labels are not version selectors";
    EXPECT_EQ(error_code([&] { v.remove_type(rel, ev); }), kFailed) << "a type in use stays";
    EXPECT_FALSE(v.events_of(a, 0, 100).ids.empty());
}

// Making a hyperlink "once" finds an equal one (same type, ends and texts)
// and returns it; anything that differs makes a new one; the plain creation
// still makes as many as asked.
TEST_F(StoreTest, AHyperlinkMadeOnceIsNotMadeTwice) {
    Vob& p = proj();
    auto ev = EventInfo::current();
    TypeRecord type;
    type.object.mtype = kMtHyperlinkType;
    type.object.name = "CrmRequest";
    Dbid crm = p.create_type(type, ev);
    type.object.name = "Other";
    Dbid other = p.create_type(type, ev);
    Dbid a = p.create_element("a.c", false, "", "", ev);
    Dbid b = p.create_element("b.c", false, "", "", ev);
    const Uuid here = p.info().replica;
    Dbid first = p.create_hyperlink_once(crm, {here, a}, {}, "defect", "SAMPL1", ev);
    EXPECT_EQ(p.create_hyperlink_once(crm, {here, a}, {}, "defect", "SAMPL1", ev), first);
    EXPECT_NE(p.create_hyperlink_once(crm, {here, a}, {}, "Defect", "SAMPL1", ev), first);
    EXPECT_NE(p.create_hyperlink_once(crm, {here, a}, {}, "defect", "SAMPL2", ev), first);
    EXPECT_NE(p.create_hyperlink_once(crm, {here, b}, {}, "defect", "SAMPL1", ev), first);
    EXPECT_NE(p.create_hyperlink_once(other, {here, a}, {}, "defect", "SAMPL1", ev), first);
    EXPECT_NE(p.create_hyperlink_once(crm, {here, a}, {here, b}, "defect", "SAMPL1", ev), first);
    EXPECT_EQ(p.hyperlinks_at(a, 1, crm, 0, 100).ids.size(), 4u);
    Dbid duplicate = p.create_hyperlink(crm, {here, a}, {}, "defect", "SAMPL1", ev);
    EXPECT_NE(duplicate, first);
    EXPECT_EQ(p.create_hyperlink_once(crm, {here, a}, {}, "defect", "SAMPL1", ev), first) << "the oldest";
    // From a text to an object: found from the object's end.
    Dbid to_b = p.create_hyperlink_once(crm, {}, {here, b}, "SAMPL1", "b.c", ev);
    EXPECT_EQ(p.create_hyperlink_once(crm, {}, {here, b}, "SAMPL1", "b.c", ev), to_b);
    EXPECT_NE(p.create_hyperlink_once(crm, {}, {here, a}, "SAMPL1", "b.c", ev), to_b);
    EXPECT_NE(p.create_hyperlink_once(crm, {}, {here, b}, "SAMPL2", "b.c", ev), to_b);
}

TEST_F(StoreTest, HyperlinksAcrossVobsAndTheirListings) {
    store_->create_vob("\\tools", "");
    Vob& p = proj();
    Vob& t = store_->vob("\\tools");
    auto ev = EventInfo::current();
    TypeRecord type;
    type.object.mtype = kMtHyperlinkType;
    type.object.name = "DependsOn";
    Dbid hltype = p.create_type(type, ev);
    Dbid from = p.create_element("a.c", false, "", "", ev);
    Dbid to = t.create_element("t.sh", false, "", "", ev);
    // A dbid is unique only within its own VOB, so each end of a hyperlink is written as a pair of
    // replica id and dbid.
    const Uuid here = p.info().replica, there = t.info().replica;
    // A link between VOBs takes two steps: the VOB that keeps it creates the record, then the VOB
    // at the other end is told through add_incoming, which needs that finished record.
    Dbid h = p.create_hyperlink(hltype, {here, from}, {there, to}, "", "", ev);
    Dbid arrow = t.add_incoming(here, *p.hyperlink(h), to);
    // Announcing the same link again returns the existing arrow and does not add a second one.
    EXPECT_EQ(t.add_incoming(here, *p.hyperlink(h), to), arrow);
    // The target is an empty reference here: a hyperlink may end in plain text and not in an
    // object.
    Dbid text_link = p.create_hyperlink(hltype, {here, from}, {}, "", "see the wiki", ev);
    auto rec = *p.hyperlink(h);
    EXPECT_EQ(rec.type_name, "DependsOn");
    EXPECT_EQ(rec.to.vob, there);
    EXPECT_EQ(p.hyperlink(text_link)->to_text, "see the wiki");
    // Pages of one entry: the first holds h, the second, started from page.next, holds text_link,
    // and the third is empty, which marks the end.
    auto page = p.hyperlinks_of_type(hltype, 0, 1);
    EXPECT_EQ(page.ids, std::vector<std::int64_t>{h});
    page = p.hyperlinks_of_type(hltype, page.next, 1);
    EXPECT_EQ(page.ids, std::vector<std::int64_t>{text_link});
    EXPECT_TRUE(p.hyperlinks_of_type(hltype, page.next, 1).ids.empty());
    // The second argument picks the end to match: both links start at a.c, so 1 finds two, and
    // none end there, so 2 finds nothing.
    EXPECT_EQ(p.hyperlinks_at(from, 1, 0, 0, 10).ids.size(), 2u);
    EXPECT_TRUE(p.hyperlinks_at(from, 2, 0, 0, 10).ids.empty());
    ASSERT_EQ(t.incoming(to).size(), 1u);
    EXPECT_EQ(t.incoming(to).front(), (ObjectRef{here, h}));

    // The other VOB knows the link by its object id, with the keeper's record,
    // and does not list it among its own.
    EXPECT_EQ(t.dbid_of(rec.oid), arrow);
    EXPECT_EQ(t.object(arrow)->mtype, kMtHyperlink);
    auto known = t.arrow(arrow);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->hyperlink_vob, here);
    EXPECT_EQ(known->hyperlink.dbid, h);
    EXPECT_EQ(known->hyperlink.type, hltype);
    EXPECT_EQ(known->hyperlink.type_name, "DependsOn");
    EXPECT_EQ(known->hyperlink.from, (ObjectRef{here, from}));
    EXPECT_EQ(known->hyperlink.to, (ObjectRef{there, to}));
    // The two look-ups do not overlap: arrow() has no answer for an ordinary element, and
    // hyperlink() has none for a link that another VOB keeps.
    EXPECT_EQ(t.arrow(to), std::nullopt);
    EXPECT_EQ(t.hyperlink(arrow), std::nullopt);
    EXPECT_TRUE(t.hyperlinks_at(to, 2, 0, 0, 10).ids.empty());

    // Removal takes two steps as well, one in each VOB. The earlier copy in rec still supplies the
    // object id for the look-ups that follow.
    p.remove_hyperlink(h, ev);
    t.remove_incoming(here, h);
    EXPECT_TRUE(t.incoming(to).empty());
    EXPECT_EQ(p.hyperlink(h), std::nullopt);
    EXPECT_EQ(t.dbid_of(rec.oid), std::nullopt);
    EXPECT_EQ(t.object(arrow), std::nullopt);
    // Counts the table itself, so that a record left behind without its object would be noticed.
    EXPECT_EQ(rows(Vob::database_file(t.storage()), "arrows"), 0);
}

// A store of schema 1 kept only the incoming row in the other VOB; opening it
// upgrades the schema and adds the hyperlink's object there from the keeper.
TEST_F(StoreTest, OlderStoresGainTheObjectsOfIncomingArrows) {
    store_->create_vob("\\tools", "");
    auto ev = EventInfo::current();
    Vob& p = proj();
    TypeRecord type;
    type.object.mtype = kMtHyperlinkType;
    type.object.name = "DependsOn";
    Dbid hltype = p.create_type(type, ev);
    Dbid from = p.create_element("a.c", false, "", "", ev);
    Vob& t = store_->vob("\\tools");
    Dbid to = t.create_element("t.sh", false, "", "", ev);
    const Uuid here = p.info().replica, there = t.info().replica;
    Dbid kept = p.create_hyperlink(hltype, {here, from}, {there, to}, "f", "t", ev);
    Dbid gone = p.create_hyperlink(hltype, {here, from}, {there, to}, "", "", ev);
    t.add_incoming(here, *p.hyperlink(kept), to);
    t.add_incoming(here, *p.hyperlink(gone), to);
    p.remove_hyperlink(gone, ev);
    const Oid oid = p.hyperlink(kept)->oid;
    const auto tools_db = Vob::database_file(t.storage());
    store_.reset();
    {
        // What a schema-1 store holds: the incoming rows, no arrows table.
        sql::Db db(tools_db, false);
        db.exec("DELETE FROM objects WHERE mtype = 10; DROP TABLE arrows");
        db.set_schema_version(1);
    }
    store_ = std::make_unique<Store>(Host(host_.root()));
    Vob& upgraded = store_->vob("\\tools");
    EXPECT_FALSE(upgraded.info().arrows_pending);
    auto arrow = upgraded.dbid_of(oid);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(upgraded.arrow(*arrow)->hyperlink.to_text, "t");
    // The arrow of the hyperlink that no longer exists is dropped.
    EXPECT_EQ(upgraded.incoming(to), (std::vector<ObjectRef>{{here, kept}}));

    // Reopened later, it stays at the current schema with nothing pending.
    store_.reset();
    store_ = std::make_unique<Store>(Host(host_.root()));
    EXPECT_EQ(store_->vob("\\tools").dbid_of(oid), arrow);
    sql::Db check(tools_db, false);
    EXPECT_EQ(check.schema_version(), 4);
}

// A checkin makes its version: the version's creation event is the checkin,
// with its comment. A store that recorded only a checkin event takes that
// event as the creation when it is opened; versions made otherwise keep theirs.
TEST_F(StoreTest, ACheckinIsItsVersionsCreation) {
    Vob& v = proj();
    auto ev = EventInfo::current("made");
    Dbid element = v.create_element("c.c", false, "", "zero", ev);
    Dbid branch = v.element(element)->main_branch;
    Dbid direct = v.create_version(branch, "one", EventInfo::current("direct"));
    Dbid checkout = v.checkout(branch, "a-view", ev.user, true, EventInfo::current("going to fix"));
    v.checkin(checkout, "two", EventInfo::current("fixed it"));
    auto made = v.find_event(checkout, kEvCreate);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->operation, "checkin");
    EXPECT_EQ(made->info.comment, "fixed it");

    const auto db = Vob::database_file(v.storage());
    store_.reset();
    {
        // What a schema-2 store holds: the checkin recorded as kind 4 only.
        sql::Db old(db, false);
        old.exec("UPDATE events SET kind = 4 WHERE id = " + std::to_string(made->id));
        old.set_schema_version(2);
    }
    store_ = std::make_unique<Store>(Host(host_.root()));
    Vob& upgraded = proj();
    struct Case {
        Dbid version;
        const char* comment;
    };
    for (const Case& c : {Case{checkout, "fixed it"}, Case{direct, "direct"}}) {
        auto creation = upgraded.find_event(c.version, kEvCreate);
        ASSERT_TRUE(creation);
        EXPECT_EQ(creation->info.comment, c.comment);
        int created = 0;
        for (auto page = upgraded.events_of(c.version, 0, 100); std::int64_t id : page.ids)
            created += upgraded.event(id)->kind == kEvCreate ? 1 : 0;
        EXPECT_EQ(created, 1);
    }
    EXPECT_EQ(upgraded.find_event(checkout, kEvCheckout)->info.comment, "going to fix");
    sql::Db check(db, false);
    EXPECT_EQ(check.schema_version(), 4);
}

// A schema-3 store indexed versions by element alone; opened, it gains the
// index that holds predecessors, and the walks read the same answers.
TEST_F(StoreTest, OlderStoresGainTheIndexOfPredecessors) {
    Vob& v = proj();
    auto ev = EventInfo::current();
    Dbid element = v.create_element("w.c", false, "", "zero", ev);
    Dbid branch = v.element(element)->main_branch;
    v.create_version(branch, "one", ev);
    v.create_version(branch, "two", ev);
    const auto before = v.predecessors(element);
    ASSERT_EQ(before.size(), 3u);
    const auto db = Vob::database_file(v.storage());
    auto index_text = [&] {
        sql::Db check(db, false);
        sql::Stmt s(check, "SELECT sql FROM sqlite_master WHERE name = 'versions_element'");
        return s.step() ? s.text(0) : std::string();
    };
    store_.reset();
    {
        sql::Db old(db, false);
        old.exec("DROP INDEX versions_element; CREATE INDEX versions_element ON versions(element)");
        old.set_schema_version(3);
    }
    EXPECT_EQ(index_text().find("predecessor"), std::string::npos);
    store_ = std::make_unique<Store>(Host(host_.root()));
    EXPECT_EQ(proj().predecessors(element), before);
    EXPECT_NE(index_text().find("predecessor"), std::string::npos);
    sql::Db check(db, false);
    EXPECT_EQ(check.schema_version(), 4);
}

TEST_F(StoreTest, AFailedOperationLeavesNothingBehind) {
    Vob& v = proj();
    const auto db = Vob::database_file(v.storage());
    // Taken through a separate connection, which sees committed rows only; the counts after the
    // failures must match these exactly.
    const int objects = rows(db, "objects"), events = rows(db, "events");
    auto ev = EventInfo::current();
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
    };
    const Case cases[] = {
        {"element in a missing folder", [&] { v.create_element("no/such.c", false, "", "", ev); }, kNotFound},
        {"element leaving the VOB", [&] { v.create_element("../x.c", false, "", "", ev); }, kBadName},
        {"unknown element type", [&] { v.create_element("x.c", false, "no_such_type", "", ev); }, kNotFound},
        {"type with a bad name", [&] {
             TypeRecord t;
             t.object.mtype = kMtLabelType;
             t.object.name = "two words";
             v.create_type(t, ev);
         }, kBadName},
        {"a predefined type again", [&] {
             TypeRecord t;
             t.object.mtype = kMtBranchType;
             t.object.name = "main";
             v.create_type(t, ev);
         }, kDuplicate},
    };
    // Each case must fail with its own code; what it may have written is checked by the counts at
    // the end.
    for (const auto& c : cases) EXPECT_EQ(error_code(c.run), c.code) << c.what;
    // A caller's transaction that fails after several changes undoes all of them.
    EXPECT_EQ(error_code([&] {
                  // The third call repeats a.c and throws before commit(), so leaving the scope
                  // rolls back the two elements already created in this transaction.
                  sql::Transaction tx(v.db());
                  v.create_element("a.c", false, "", "", ev);
                  v.create_element("b.c", false, "", "", ev);
                  v.create_element("a.c", false, "", "", ev);
                  tx.commit();
              }),
              kDuplicate);
    EXPECT_EQ(rows(db, "objects"), objects);
    EXPECT_EQ(rows(db, "events"), events);
    // Asks the store's own connection too, which must not remember an element that was rolled
    // back.
    EXPECT_EQ(v.find_element("a.c"), std::nullopt);
}

TEST_F(StoreTest, VobsAndViewsInTheRegistry) {
    // The tag is found with either separator but is reported in its stored form, \proj.
    auto tag = *store_->find_vob_tag("/proj");
    EXPECT_EQ(tag.tag, "\\proj");
    EXPECT_EQ(tag.global_path, tag.storage.string());
    EXPECT_EQ(store_->find_vob_by_replica(tag.replica)->tag, "\\proj");
    EXPECT_EQ(store_->find_vob_by_family(tag.family)->tag, "\\proj");
    EXPECT_EQ(error_code([&] { store_->create_vob("\\proj", ""); }), kDuplicate);
    EXPECT_EQ(error_code([&] { store_->create_vob("proj", ""); }), kBadName);

    // A VOB whose storage folder is taken is not made, and leaves no entry.
    std::filesystem::create_directories(host_.root() / "vobs" / "taken.vbs");
    EXPECT_EQ(error_code([&] { store_->create_vob("\\taken", ""); }), kDuplicate);
    EXPECT_EQ(store_->find_vob_tag("\\taken"), std::nullopt);

    // An empty config spec selects the default one. The new view's root also gets a folder for the
    // existing VOB, named after the tag without its separator.
    auto view = store_->views().create("dev", false, "", {}, "");
    EXPECT_EQ(view.config_spec, kDefaultConfigSpec);
    EXPECT_TRUE(std::filesystem::is_directory(view.root / "proj"));
    EXPECT_EQ(error_code([&] { store_->views().create("dev", false, "", {}, ""); }), kDuplicate);
    EXPECT_EQ(error_code([&] { store_->views().create("bad tag", false, "", {}, ""); }), kBadName);
    // The rule's selector ends in a separator and so names no version; the whole view is refused,
    // and no v9 remains.
    EXPECT_EQ(error_code([&] { store_->views().create("v9", false, "element * \\main\\", {}, ""); }), kBadName);
    EXPECT_EQ(store_->views().find("v9"), std::nullopt);
    EXPECT_EQ(store_->views().find(view.uuid)->tag, "dev");
    // Splits the path into view, VOB folder, element and the version after @@. No a.c was created
    // in this test, so resolving does not require the element to exist.
    auto in_view = store_->resolve((view.root / "proj" / "a.c@@\\main\\1").string());
    ASSERT_TRUE(in_view);
    EXPECT_EQ(in_view->element_path, "a.c");
    EXPECT_EQ(in_view->version, "\\main\\1");
    EXPECT_EQ(store_->resolve((host_.root() / "elsewhere").string()), std::nullopt);

    // view and tag are copies, so their paths can still be checked after the removals.
    store_->views().remove("dev");
    EXPECT_FALSE(std::filesystem::exists(view.root));
    store_->remove_vob("\\proj");
    EXPECT_EQ(store_->find_vob_tag("\\proj"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(tag.storage));
    EXPECT_EQ(error_code([&] { store_->vob("\\proj"); }), kNotFound);
}

TEST_F(StoreTest, RemovalsStayInsideTheHost) {
    // A view tag that names another view's storage folder is refused.
    auto a = store_->views().create("a", false, "", {}, "");
    EXPECT_EQ(error_code([&] { store_->views().create("a.vws", false, "", {}, ""); }), kBadName);
    EXPECT_TRUE(std::filesystem::is_directory(a.storage));

    // A VOB entry written by some client with storage outside the host: its
    // removal takes the entries and leaves that folder alone.
    tvmx_test::TempDir keep;
    std::filesystem::create_directories(keep.path() / "data");
    RegistryEntry object;
    object.kind = kRgyVobObject;
    // The tag entry carries no path. It leads to the storage only through this replica id, so both
    // entries must hold the same text.
    const std::string replica = Uuid::generate().to_string();
    object.keys = {{kKeyReplicaUuid, replica}, {kKeyFamilyUuid, Uuid::generate().to_string()},
                   {kKeyStoragePath, keep.path().string()}};
    store_->registry().add(object);
    RegistryEntry tag;
    tag.kind = kRgyVobTag;
    tag.keys = {{kKeyTagName, "\\foreign"}, {kKeyReplicaUuid, replica}};
    store_->registry().add(tag);
    store_->remove_vob("\\foreign");
    EXPECT_EQ(store_->find_vob_tag("\\foreign"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(keep.path() / "data"));
}

// A tag is looked up again and again in one process; every answer must still
// follow what any connection committed, and nothing a rolled-back transaction
// wrote.
TEST_F(StoreTest, FindFollowsCommitsOfEveryConnectionAndIgnoresRollbacks) {
    Registry& mine = store_->registry();
    // A second connection to the same registry file, standing in for another client.
    Registry other{Host(host_.root())};
    auto found = [&](Registry& r, const std::string& tag) {
        return r.find(kRgyVobTag, "", kKeyTagName, tag, 0, 8).entries.size();
    };
    RegistryEntry tag;
    tag.kind = kRgyVobTag;
    tag.keys = {{kKeyTagName, "\\late"}, {kKeyReplicaUuid, Uuid::generate().to_string()}};

    // Asks before the tag exists, so that a remembered miss would be noticed once the other
    // connection adds it.
    EXPECT_EQ(found(mine, "\\late"), 0u);
    std::int64_t id = other.add(tag);                     // another connection's commit
    EXPECT_EQ(found(mine, "\\late"), 1u);
    EXPECT_EQ(found(mine, "\\late"), 1u);
    other.remove(id);
    EXPECT_EQ(found(mine, "\\late"), 0u);

    {
        sql::Transaction tx(mine.db());                   // own change, rolled back
        mine.add(tag);
        // Inside its own transaction a connection sees the uncommitted tag. The scope then ends
        // without commit(), and the tag must be gone again for both connections.
        EXPECT_EQ(found(mine, "\\late"), 1u);
    }
    EXPECT_EQ(found(mine, "\\late"), 0u);
    EXPECT_EQ(found(other, "\\late"), 0u);
    id = mine.add(tag);                                   // own commit
    EXPECT_EQ(found(mine, "\\late"), 1u);
    EXPECT_EQ(found(other, "\\late"), 1u);
    mine.remove(id);
    EXPECT_EQ(found(mine, "\\late"), 0u);
}

// A VOB tag's look-up keeps its answer and the default region it was made in
// only while no connection changed the registry.
TEST_F(StoreTest, VobTagLookUpFollowsTheDefaultRegionAnyConnectionSets) {
    proj();
    Registry other{Host(host_.root())};
    other.add_region("lab");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool found;
    };
    const std::string original = other.default_region();
    const Step steps[] = {
        {"as made", [] {}, true},
        {"asked again", [] {}, true},
        {"another connection moves the default", [&] { other.set_default_region("lab"); }, false},
        {"and back", [&] { other.set_default_region(original); }, true},
        {"this connection moves it", [&] { store_->registry().set_default_region("lab"); }, false},
        {"and back", [&] { store_->registry().set_default_region(original); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(store_->find_vob_tag("\\proj").has_value(), step.found) << step.what;
    }
    {
        sql::Transaction tx(store_->registry().db());  // a move that is rolled back
        store_->registry().set_default_region("lab");
        EXPECT_FALSE(store_->find_vob_tag("\\proj").has_value());
    }
    EXPECT_TRUE(store_->find_vob_tag("\\proj").has_value());
}

TEST_F(StoreTest, RegionsParametersAndSchemaVersions) {
    Registry& r = store_->registry();
    EXPECT_EQ(r.default_region(), kDefaultRegion);
    r.add_region("lab");
    EXPECT_EQ(error_code([&] { r.add_region("lab"); }), kDuplicate);
    EXPECT_EQ(error_code([&] { r.add_region("a b"); }), kBadName);
    EXPECT_EQ(error_code([&] { r.set_default_region("nowhere"); }), kNotFound);
    // The text is kept as it is, including the empty value between the two commas.
    r.set_param(20, "v1,,v2");
    EXPECT_EQ(r.param(20), "v1,,v2");
    r.clear_param(20);
    EXPECT_EQ(r.param(20), std::nullopt);
    // Reading a cleared parameter gives nothing, but clearing it a second time is an error.
    EXPECT_EQ(error_code([&] { r.clear_param(20); }), kNotFound);
    EXPECT_FALSE(r.hosts().empty());

    // A store of another schema version is refused, not guessed at.
    store_.reset();
    {
        sql::Db db(Host(host_.root()).registry_file(), false);
        // Records a version the program does not know; opening the store must then fail and not
        // try to upgrade.
        db.set_schema_version(99);
    }
    EXPECT_EQ(error_code([&] { Store s{Host(host_.root())}; }), kStoreDamaged);
    EXPECT_EQ(error_code([&] { Store s{Host(host_.root() / "never-made")}; }), kNoHost);
}

TEST(Names, TagsSelectorsAndPaths) {
    EXPECT_EQ(names::vob_tag_leaf("\\proj"), "proj");
    EXPECT_EQ(names::vob_tag_leaf("/proj"), "proj");
    // In turn: empty, a separator alone, no leading separator, two levels, a space, and the @@
    // that introduces a version.
    for (const char* bad : {"", "\\", "proj", "\\a\\b", "\\a b", "\\a@@"})
        EXPECT_EQ(names::vob_tag_leaf(bad), std::nullopt) << bad;
    auto sel = names::parse_version_selector("/main/dev/4");
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->branches, (std::vector<std::string>{"main", "dev"}));
    EXPECT_EQ(sel->number, 4);
    EXPECT_EQ(names::parse_version_selector("\\main\\CHECKEDOUT")->kind, names::VersionSelector::Kind::CheckedOut);
    EXPECT_EQ(names::parse_version_selector("\\main\\"), std::nullopt);
    auto ext = names::split_extended("src\\a.c@@\\main\\2");
    EXPECT_EQ(ext.path, "src\\a.c");
    EXPECT_EQ(ext.version, "\\main\\2");
    // The first .. cancels a, and the second would climb above the VOB's root, so the path is
    // refused. In the next case the single dot is dropped and both separators split.
    EXPECT_EQ(names::split_element_path("a/../../b"), std::nullopt);
    EXPECT_EQ(names::split_element_path("./a\\b"), (std::vector<std::string>{"a", "b"}));
}

TEST(Uuids, TextFormsAndGeneration) {
    Uuid a = Uuid::generate(), b = Uuid::generate();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.is_null());
    EXPECT_EQ(Uuid::parse(a.to_string()), a);
    EXPECT_EQ(Uuid::parse(a.to_dotted()), a);
    std::string upper = a.to_string();
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Uuid::parse(upper), a);
    EXPECT_EQ(Uuid::parse(""), std::nullopt);
    EXPECT_EQ(Uuid::parse(a.to_string() + " "), std::nullopt);
    EXPECT_EQ((a.bytes[6] >> 4), 4) << "version 4";

    Uuid known;
    for (std::size_t i = 0; i < known.bytes.size(); ++i) known.bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(known.to_string(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(known.to_dotted(), "00112233.44556677.8899aabb.ccddeeff");
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"00112233-4455-6677-8899-AABBCCDDEEFF", true},  {"00112233.44556677.8899AabB.ccddeeff", true},
        {"001122334-455-6677-8899-aabbccddeeff", false}, {"00112233-4455-6677-8899-aabbccddeefg", false},
        {"00112233.4455-6677.8899aabb.ccddeeff", false}, {"00112233-4455-6677-8899-aabbccddeef", false},
        {"0011223.344556677.8899aabb.ccddeeff", false},  {"00112233-4455-6677-8899 aabbccddeeff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Uuid::parse(c.text), c.valid ? std::optional(known) : std::nullopt) << c.text;
}

}  // namespace

// When an object's data was stored: its latest creation, else its first
// event of any kind, else none.
TEST_F(StoreTest, StoredEventIsTheLatestCreationElseTheFirstEvent) {
    Vob& v = proj();
    auto ev = EventInfo::current();
    Dbid made = v.create_element("made.c", false, "", "0", ev);
    v.add_event(made, kEvModify, "changed", ev);
    std::int64_t again = v.add_event(made, kEvCreate, "made again", ev);
    v.add_event(made, kEvModify, "changed again", ev);
    EXPECT_EQ(v.stored_event(made)->id, again);

    Dbid bare = v.create_element("bare.c", false, "", "0", ev);
    sql::Stmt(v.db(), "DELETE FROM events WHERE object = ?").bind(1, bare).run();
    std::int64_t first = v.add_event(bare, kEvModify, "first", ev);
    v.add_event(bare, kEvLabel, "second", ev);
    EXPECT_EQ(v.stored_event(bare)->id, first);

    EXPECT_FALSE(v.stored_event(987654));
}
