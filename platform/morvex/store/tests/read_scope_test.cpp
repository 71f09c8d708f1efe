// A read scope shares one snapshot among its reads, and never holds back a
// write: what is written under a scope is committed as it would be without one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

class ReadScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.path() / "store.db";
        mine_ = std::make_unique<sql::Db>(file_, true);
        mine_->exec("CREATE TABLE t(x INTEGER)");
        other_ = std::make_unique<sql::Db>(file_, false);
    }

    static int count(sql::Db& db) {
        sql::Stmt s(db, "SELECT COUNT(*) FROM t");
        return s.step() ? s.integer(0) : -1;
    }
    static void insert(sql::Db& db, int x) { sql::Stmt(db, "INSERT INTO t(x) VALUES(?)").bind(1, x).run(); }

    tvmx_test::TempDir dir_;
    std::filesystem::path file_;
    std::unique_ptr<sql::Db> mine_, other_;
};

TEST_F(ReadScopeTest, ReadsShareOneSnapshotUntilTheLastScopeEnds) {
    {
        sql::ReadScope outer(*mine_);
        EXPECT_EQ(count(*mine_), 0);
        insert(*other_, 1);   // another connection commits meanwhile
        {
            sql::ReadScope inner(*mine_);
            EXPECT_EQ(count(*mine_), 0);
        }
        EXPECT_EQ(count(*mine_), 0);   // the outer scope still holds the snapshot
    }
    EXPECT_EQ(count(*mine_), 1);
}

TEST_F(ReadScopeTest, WritesUnderAScopeAreCommittedAtOnce) {
    sql::ReadScope scope(*mine_);
    EXPECT_EQ(count(*mine_), 0);
    insert(*mine_, 1);   // a write outside any transaction
    EXPECT_EQ(count(*other_), 1);
    {
        sql::Transaction tx(*mine_);
        insert(*mine_, 2);
        tx.commit();
    }
    EXPECT_EQ(count(*other_), 2);
    {
        sql::Transaction tx(*mine_);   // rolled back: leaves nothing
        insert(*mine_, 3);
    }
    EXPECT_EQ(count(*other_), 2);
    EXPECT_EQ(count(*mine_), 2);   // the first read after the writes takes a new snapshot ...
    insert(*other_, 4);
    EXPECT_EQ(count(*mine_), 2);   // ... which holds
    insert(*mine_, 5);
    EXPECT_EQ(count(*mine_), 4);
}

TEST_F(ReadScopeTest, AScopeHoldsBackNoWriterAndMayOutliveItsStore) {
    auto scope = std::make_unique<sql::ReadScope>(*mine_);
    EXPECT_EQ(count(*mine_), 0);
    sql::Transaction tx(*other_);   // another connection may still write while the snapshot is held
    insert(*other_, 1);
    tx.commit();
    mine_.reset();
    scope.reset();   // the store is gone: nothing to end
    EXPECT_EQ(count(*other_), 1);
}

// Records a VOB answers again under one snapshot are never older than the
// VOB's own last change, and those of another connection show once the
// snapshot ends.
TEST(VobReadScope, RecordsReadAgainFollowOwnChanges) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob mine(storage), other(storage);
    Dbid element = mine.create_element("a.c", false, "", "0", event);
    Dbid version = mine.latest(mine.element(element)->main_branch)->dbid;
    Dbid hltype = *mine.find_named(kMtHyperlinkType, "Merge");
    Dbid link = mine.create_hyperlink(hltype, {mine.info().replica, version}, {}, "from", "to", event);
    {
        sql::ReadScope scope(mine.db());
        EXPECT_EQ(mine.object(element)->owner, event.user);
        EXPECT_EQ(mine.hyperlink(link)->to_text, "to");
        mine.set_owner(element, "someone", "staff", event);
        EXPECT_EQ(mine.object(element)->owner, "someone");
        mine.remove_hyperlink(link, event);
        EXPECT_FALSE(mine.hyperlink(link));
        EXPECT_EQ(mine.object(element)->owner, "someone");
        other.set_owner(element, "another", "staff", event);
        EXPECT_EQ(mine.object(element)->owner, "someone");   // one snapshot while the scope lasts
    }
    EXPECT_EQ(mine.object(element)->owner, "another");
}

// What a listing reads ahead is what it would read row by row and page by
// page: from-ends that are versions or elements, objects made more than once,
// a hyperlink of another type in between, pages inside and at the end of what
// was read; a change the VOB makes itself meanwhile is seen at once.
TEST(VobReadScope, ReadAheadAnswersAsTheQueriesWouldAndFollowsOwnChanges) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob v(storage);
    Dbid hltype = *v.find_named(kMtHyperlinkType, "Merge"), other = *v.find_named(kMtHyperlinkType, "GuardLink");
    std::vector<Dbid> links, versions;
    for (const char* name : {"a.c", "b.c", "c.c"}) {
        Dbid element = v.create_element(name, false, "", "0", event);
        Dbid version = v.create_version(v.element(element)->main_branch, "1", event);
        versions.push_back(version);
        links.push_back(v.create_hyperlink(hltype, {v.info().replica, version}, {}, name, "to", event));
        v.create_hyperlink(other, {v.info().replica, version}, {}, "other", "to", event);
    }
    links.push_back(v.create_hyperlink(hltype, {v.info().replica, versions[0]}, {}, "again", "to", event));
    links.push_back(v.create_hyperlink(hltype, {v.info().replica, v.version(versions[1])->element}, {}, "element",
                                       "to", event));
    // Made again: the latest of an object's creations counts, for a hyperlink as for its from-end.
    v.add_event(links[2], kEvCreate, "again", event);
    v.add_event(versions[2], kEvCreate, "again", event);
    v.add_event(versions[2], kEvCreate, "again", event);
    auto row = [&](Dbid link) {
        auto h = v.hyperlink(link);
        if (!h) return std::string("-");
        const Dbid end = h->from.dbid;
        std::string text = h->from_text + "|" + h->type_name + "|" + h->oid.to_string();
        text += "|" + v.object(end)->oid.to_string() + "|" + v.object(link)->oid.to_string();
        if (is_version_mtype(v.object(end)->mtype)) {
            auto version = v.version(end);
            text += "|" + version->id_string() + "|" + v.element(version->element)->path;
        } else {
            text += "|" + v.element(end)->path;
        }
        text += "|" + std::to_string(v.find_event(link, kEvCreate)->id) + "|" + std::to_string(v.stored_event(end)->id);
        return text;
    };
    auto page = [&](Dbid after, int max) {
        IdPage p = v.hyperlinks_of_type(hltype, after, max);
        std::string text;
        for (Dbid id : p.ids) text += std::to_string(id) + " ";
        return text + "next " + std::to_string(p.next);
    };
    struct PageCase {
        Dbid after;
        int max;
    };
    const std::vector<PageCase> pages{
        {links.front() - 1, 2}, {links[1], 2}, {links[1] + 1, 3}, {links[3], 10}, {links.back(), 1}};
    std::vector<std::string> direct_rows, direct_pages;
    for (Dbid link : links) direct_rows.push_back(row(link));
    for (const PageCase& c : pages) direct_pages.push_back(page(c.after, c.max));

    sql::ReadScope scope(v.db());
    v.read_ahead_hyperlinks(hltype, links.front() - 1, 2);
    // Everything is answered from what was read: no statement runs.
    int statements = 0;
    sqlite3_trace_v2(
        v.db().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void*, void*) {
            ++*static_cast<int*>(seen);
            return 0;
        },
        &statements);
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(page(pages[i].after, pages[i].max), direct_pages[i]) << i;
    for (std::size_t i = 0; i < links.size(); ++i) EXPECT_EQ(row(links[i]), direct_rows[i]) << i;
    sqlite3_trace_v2(v.db().handle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0);
    v.remove_hyperlink(links[1], event);
    EXPECT_FALSE(v.hyperlink(links[1]));
    EXPECT_EQ(page(links[0], 1), std::to_string(links[2]) + " next " + std::to_string(links[2]));
    EXPECT_EQ(v.hyperlink(links[2])->from_text, "c.c");
}

// An element's versions read ahead for a search give the hyperlinks from
// each version as the query would, filtered by type.
TEST(VobReadScope, ElementReadAheadListsTheLinksFromEachVersion) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob v(storage);
    Dbid merge = *v.find_named(kMtHyperlinkType, "Merge"), guard = *v.find_named(kMtHyperlinkType, "GuardLink");
    Dbid element = v.create_element("a.c", false, "", "0", event);
    Dbid branch = v.element(element)->main_branch;
    Dbid one = v.create_version(branch, "1", event), two = v.create_version(branch, "2", event);
    v.create_hyperlink(merge, {v.info().replica, one}, {}, "m1", "", event);
    v.create_hyperlink(guard, {v.info().replica, one}, {}, "g1", "", event);
    v.create_hyperlink(merge, {v.info().replica, two}, {}, "m2", "", event);
    auto texts = [&](Dbid version, Dbid type) {
        std::string all;
        for (const auto& h : v.hyperlink_records_at(version, 1, type)) all += h.from_text + ";";
        return all;
    };
    struct Case {
        Dbid version, type;
        const char* texts;
    };
    const std::vector<Case> cases{{one, 0, "m1;g1;"}, {one, merge, "m1;"}, {one, guard, "g1;"},
                                  {two, 0, "m2;"},    {two, guard, ""}};
    Dbid link = v.create_hyperlink(merge, {v.info().replica, element}, {}, "e", "", event);
    // Every field as the listing gives it: what was read ahead must equal what a query reads.
    auto records = [&](Dbid version) {
        std::string all;
        for (const auto& h : v.hyperlink_records_at(version, 1, 0))
            all += std::to_string(h.dbid) + "," + h.oid.to_string() + "," + std::to_string(h.type) + "," +
                   h.type_name + "," + h.from.vob.to_string() + "," + std::to_string(h.from.dbid) + "," +
                   h.to.vob.to_string() + "," + std::to_string(h.to.dbid) + "," + h.from_text + "," + h.to_text + ";";
        return all;
    };
    const std::string queried_one = records(one), queried_two = records(two);
    sql::ReadScope scope(v.db());
    v.read_ahead_element(element);
    for (const Case& c : cases) EXPECT_EQ(texts(c.version, c.type), c.texts);
    EXPECT_EQ(records(one), queried_one);
    EXPECT_EQ(records(two), queried_two);
    // Versions read ahead are known to exist; other objects are looked up.
    for (Dbid there : {one, two, element, link}) EXPECT_NO_THROW(v.require_exists(there)) << there;
    try {
        v.require_exists(link + 1000);
        ADD_FAILURE() << "no such object";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), kNotFound);
        EXPECT_EQ(std::string(e.what()), "Object " + std::to_string(link + 1000) + " does not exist in VOB \\proj");
    }
    v.create_hyperlink(guard, {v.info().replica, two}, {}, "g2", "", event);   // seen at once
    EXPECT_EQ(texts(two, guard), "g2;");
}

}  // namespace
