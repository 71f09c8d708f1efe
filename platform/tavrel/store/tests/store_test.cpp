#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "tavrel/store/database.h"
#include "tavrel/store/error.h"
#include "tavrel/store/host.h"
#include "tavrel/store/session.h"
#include "tvmx_test/temp_host.h"

using namespace tavrel;

namespace {

struct StoreFixture : ::testing::Test {
    tvmx_test::TempHost host;
    // The user is passed in directly, so a test can open a session without adding that user to the
    // database first.
    std::shared_ptr<Session> open_session(const std::string& db_name) {
        auto db = std::make_shared<Database>(db_name);
        return Session::open(db, UserInfo{"admin", "Admin", true});
    }
};

// The record comes back committed and no longer under edit, so a caller that wants to change it
// must open an edit first.
std::shared_ptr<Record> make_defect(Session& s, const std::string& headline) {
    auto r = s.new_record("defect");
    EXPECT_EQ(r->set_field("headline", {false, headline, {}}), "");
    EXPECT_EQ(r->commit(), "");
    return r;
}

}  // namespace

TEST_F(StoreFixture, NewerSchemaHasTheIntegrationTypesAndOlderDoesNot) {
    Database::create("SAMPL", SchemaLevel::Newer);
    Database::create("old", SchemaLevel::Older);
    Database newer("SAMPL"), older("old");
    const Schema& n = newer.schema();
    EXPECT_EQ(n.require_field("mx_change_set", "objects").kind, FieldKind::ReferenceList);
    EXPECT_EQ(n.require_field("mx_change_set", "objects").ref_type, "mx_vob_object");
    EXPECT_EQ(n.require_field("defect", "mx_change_set").kind, FieldKind::Reference);
    // These names are checked because require_field throws for an unknown field, while field() and
    // record_type() return null, as the older schema shows below.
    for (const char* f : {"vob_family_uuid", "object_oid", "name"}) EXPECT_NO_THROW(n.require_field("mx_vob_object", f));
    EXPECT_TRUE(n.require_type("mx_change_set").has_action("Add"));
    EXPECT_TRUE(n.require_type("mx_change_set").has_action("Remove"));
    EXPECT_TRUE(n.require_type("mx_vob_object").has_action("Modify"));
    // Action names differ by case between types: "Modify" belongs to mx_vob_object and "modify" to
    // defect.
    EXPECT_FALSE(n.require_type("mx_vob_object").has_action("modify"));
    EXPECT_TRUE(n.require_type("defect").has_action("modify"));
    EXPECT_EQ(n.packages().count("morvex"), 1u);
    EXPECT_EQ(n.revision(), 2);
    EXPECT_EQ(older.schema().revision(), 1);

    EXPECT_EQ(older.schema().record_type("mx_change_set"), nullptr);
    EXPECT_EQ(older.schema().require_type("defect").field("mx_change_set"), nullptr);
    // An existing database is not overwritten, even when another schema level is asked for.
    EXPECT_THROW(Database::create("SAMPL", SchemaLevel::Older), StoreError);
}

TEST_F(StoreFixture, DatabaseNamesAreCheckedBeforeTheyBecomePaths) {
    // The names cover an empty text, a step to the parent folder, a path separator, a leading dot,
    // a space and a semicolon. create() has to refuse them itself and not rely on the caller
    // having asked is_valid_database_name.
    for (const char* bad : {"", "../x", "a/b", ".hidden", "a b", "x;y"}) {
        EXPECT_FALSE(is_valid_database_name(bad)) << bad;
        EXPECT_THROW(Database::create(bad, SchemaLevel::Newer), StoreError) << bad;
    }
    // Opening does not create: a valid name with no database behind it is an error, though SQLite
    // by default would make an empty file.
    EXPECT_THROW(Database("missing"), StoreError);
}

// The log of a database stays beside it after the last close; a database made
// again under the name of one deleted by hand must not take that log in.
TEST_F(StoreFixture, ADatabaseMadeAgainStartsEmpty) {
    Database::create("SAMPL", SchemaLevel::Newer);
    {
        // The inner block closes the database before its file is removed. The user added here is
        // the trace that would show up again if the old log were replayed.
        Database db("SAMPL");
        db.add_user({"ann", "", true}, "annpw");
    }
    // SQLite normally deletes the log when the last connection closes. If it were gone here, the
    // rest of the test would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(database_path("SAMPL").string() + "-wal"));
    std::filesystem::remove(database_path("SAMPL"));
    Database::create("SAMPL", SchemaLevel::Older);
    Database db("SAMPL");
    // Both signs of the old content are checked: ann must be gone, and so must the record types of
    // the newer schema.
    EXPECT_TRUE(db.users().empty());
    EXPECT_EQ(db.schema().record_type("mx_change_set"), nullptr);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // For a sound database the check returns a single row holding "ok"; a log mixed in from
    // another file would show up here as damage.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    // The statement has to be finalized before db goes out of scope, since SQLite does not fully
    // close a connection that still has statements.
    sqlite3_finalize(check);
}

TEST_F(StoreFixture, ImportingThePackageTwiceFailsAndChangesNothing) {
    Database::create("old", SchemaLevel::Older);
    Database db("old");
    SchemaPackage package = parse_schema_package(integration_schema_text());
    // First the record type and then the form is unknown. Neither call may leave part of the
    // package behind, so the types and the revision are checked before the valid import.
    EXPECT_THROW(db.apply_package(package, "nosuchtype", "defect"), StoreError);
    EXPECT_THROW(db.apply_package(package, "defect", "noform"), StoreError);
    EXPECT_EQ(db.schema().record_type("mx_vob_object"), nullptr);
    EXPECT_EQ(db.schema().revision(), 1);
    db.apply_package(package, "defect", "defect");
    EXPECT_NE(db.schema().record_type("mx_vob_object"), nullptr);
    EXPECT_EQ(db.schema().revision(), 2);
    EXPECT_THROW(db.apply_package(package, "defect", "defect"), StoreError);
    // Three types are defect and the two from the package, so the refused second import added
    // none.
    EXPECT_EQ(db.schema().record_types().size(), 3u);
    // A second Database reads the revision from the file, which shows that the import was stored
    // and not just applied to the object in memory.
    EXPECT_EQ(Database("old").schema().revision(), 2);
}

TEST_F(StoreFixture, BadSchemaDescriptionsNameTheLine) {
    struct Case { const char* text; const char* fragment; };
    // In turn: a statement before any package line, an unknown field kind, a reference with
    // nothing after it, and an unknown keyword. The faulty line is the second in the middle two,
    // so a count that starts at 0 would fail.
    for (const Case& c : {Case{"recordtype x request\n", "line 1"},
                          Case{"package p 1\nfield defect x colour\n", "line 2"},
                          Case{"package p 1\nfield defect x reference\n", "line 2"},
                          Case{"package p 1\nfrobnicate\n", "unknown statement"}}) {
        try {
            parse_schema_package(c.text);
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases.
            ADD_FAILURE() << c.text;
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    Database::create("old", SchemaLevel::Older);
    Database db("old");
    // A field name that is not an identifier is refused before it reaches the store.
    EXPECT_THROW(db.apply_package(parse_schema_package("package p 1\nfield defect x';DROP short_text\n"), "defect",
                                  "defect"),
                 StoreError);
    // The refused package is not listed as installed either, so a corrected one of that name could
    // still be applied.
    EXPECT_EQ(db.schema().packages().count("p"), 0u);
}

TEST_F(StoreFixture, RequestIdsUseThePrefixAndAuxiliaryIdsAreTheDbid) {
    Database::create("SAMPL", SchemaLevel::Newer);
    auto s = open_session("SAMPL");
    auto d1 = make_defect(*s, "first");
    auto d2 = make_defect(*s, "second");
    // The id is the database name followed by the number of the request in eight digits, so the
    // first in SAMPL is SAMPL00000001.
    EXPECT_EQ(d1->display_name(), "SAMPL00000001");
    EXPECT_EQ(d2->display_name(), "SAMPL00000002");
    auto v = s->new_record("mx_vob_object");
    EXPECT_EQ(v->display_name(), std::to_string(v->dbid()));
    EXPECT_EQ(v->display_name().size(), 8u);
    // The dbid can be read like a field, although nothing has set it.
    EXPECT_EQ(v->text("dbid"), v->display_name());
    EXPECT_EQ(s->get_record("defect", "SAMPL00000002")->text("headline"), "second");
    // This id has the right form but no record; the calls below fail earlier, on the type.
    EXPECT_THROW(s->get_record("defect", "SAMPL00000009"), StoreError);
    EXPECT_THROW(s->get_record("nosuch", "SAMPL00000001"), StoreError);
    EXPECT_THROW(s->new_record("nosuch"), StoreError);
}

TEST_F(StoreFixture, FieldValuesOfTheWrongKindAreRefused) {
    Database::create("SAMPL", SchemaLevel::Newer);
    auto db = std::make_shared<Database>("SAMPL");
    // The owner field accepts only logins known to the database, so alice has to be added for her
    // row in the table to pass.
    db->add_user({"alice", "Alice", false}, "pw");
    auto s = Session::open(db, {"alice", "Alice", false});
    auto d = s->new_record("defect");
    struct Case { const char* field; const char* value; bool ok; };
    // The rows share one record under edit that is never committed. An empty reference is accepted
    // because it clears the field, while "99999999" is refused because no such record exists.
    for (const Case& c : {Case{"headline", "fine", true}, Case{"headline", "two\nlines", false},
                          Case{"submit_date", "2026-12-19", true}, Case{"submit_date", "2026-13-01", false},
                          Case{"submit_date", "yesterday", false}, Case{"owner", "alice", true},
                          Case{"owner", "mallory", false}, Case{"mx_change_set", "", true},
                          Case{"mx_change_set", "99999999", false}, Case{"nosuchfield", "x", false}}) {
        std::string why = d->set_field(c.field, {false, c.value, {}});
        EXPECT_EQ(why.empty(), c.ok) << c.field << "=" << c.value << ": " << why;
    }
    EXPECT_NE(d->add_to_field("headline", "x"), "");            // not a list field
    EXPECT_NE(d->set_field("headline", {true, "", {"a"}}), "");  // a list for one value
    auto committed = make_defect(*s, "other");
    // The value itself would be fine; it is refused because make_defect has already committed the
    // record.
    EXPECT_NE(committed->set_field("headline", {false, "x", {}}), "");  // not under edit
}

TEST_F(StoreFixture, QueriesMatchByBoundValuesAndResolvePaths) {
    Database::create("SAMPL", SchemaLevel::Newer);
    auto db = std::make_shared<Database>("SAMPL");
    db->add_user({"bob", "Bob Builder", false}, "pw");
    auto s = Session::open(db, {"bob", "Bob Builder", false});
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto v = s->new_record("mx_vob_object");
        EXPECT_EQ(v->set_field("vob_family_uuid", {false, "uuid-1", {}}), "");
        // The second record gets an oid with quotes in it that would change the meaning of a query
        // built by pasting values into SQL.
        EXPECT_EQ(v->set_field("object_oid", {false, i == 1 ? "oid' OR '1'='1" : "oid-" + std::to_string(i), {}}), "");
        EXPECT_EQ(v->commit(), "");
        names.push_back(v->display_name());
    }
    QueryDef q;
    q.record_type = "mx_vob_object";
    q.add_column(db->schema(), "dbid");
    q.filters.push_back({kOperatorAnd, {{"object_oid", 1, "oid-2"}, {"vob_family_uuid", 1, "uuid-1"}}});
    QueryResult r = s->run(q);
    // The three records share one uuid, so a single row shows that both conditions were applied.
    // The oid "oid-2" belongs to the last record, names[2].
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], names[2]);

    // Pasted into the SQL, this value would match more than one row. Bound as a value it matches
    // just the record that holds this text, names[1].
    q.filters[0].conditions[0].value = "oid' OR '1'='1";
    ASSERT_EQ(s->run(q).rows.size(), 1u);
    EXPECT_EQ(s->run(q).rows[0][0], names[1]);

    auto d = s->new_record("defect");
    EXPECT_EQ(d->set_field("headline", {false, "h", {}}), "");
    EXPECT_EQ(d->set_field("owner", {false, "bob", {}}), "");
    EXPECT_EQ(d->commit(), "");
    QueryDef dq;
    dq.record_type = "defect";
    // A dotted path follows a field to the user it names. The unset assign_to must give an empty
    // text and not drop the row from the result.
    for (const char* c : {"id", "headline", "owner.login_name", "owner.fullname", "assign_to.login_name"})
        dq.add_column(db->schema(), c);
    r = s->run(dq);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"SAMPL00000001", "h", "bob", "Bob Builder", ""}));

    // These are an unknown field, paths through fields that refer to nothing, a user column that
    // is not offered, and SQL text. They are refused when the column is added, before any query
    // runs.
    for (const char* bad : {"nosuch", "headline.x", "owner.password", "id.x", "x\"; DROP TABLE records; --"})
        EXPECT_THROW(dq.add_column(db->schema(), bad), StoreError) << bad;
    // The change is made to a copy of a query that worked above, so the comparison code is the
    // only reason left for the refusal.
    QueryDef unsupported = q;
    unsupported.filters[0].conditions[0].comparison = 7;
    EXPECT_THROW(s->run(unsupported), StoreError);
}

// Whichever condition a query's records are found by, the result is the
// records that meet every filter, each once, in dbid order.
TEST_F(StoreFixture, QueriesOfEveryShapeFindEachMatchingRecordOnce) {
    Database::create("SAMPL", SchemaLevel::Newer);
    auto db = std::make_shared<Database>("SAMPL");
    auto s = Session::open(db, {"admin", "Admin", true});
    struct Version { const char* uuid; const char* oid; const char* name; };
    std::vector<std::string> v;  // display names
    for (const Version& version : {Version{"uuid-1", "oid-0", "a"}, Version{"uuid-1", "oid-1", ""},
                                   Version{"uuid-2", "oid-1", "c"}}) {
        auto r = s->new_record("mx_vob_object");
        EXPECT_EQ(r->set_field("vob_family_uuid", {false, version.uuid, {}}), "");
        EXPECT_EQ(r->set_field("object_oid", {false, version.oid, {}}), "");
        if (*version.name) {
            EXPECT_EQ(r->set_field("name", {false, version.name, {}}), "");
        }
        EXPECT_EQ(r->commit(), "");
        v.push_back(r->display_name());
    }
    std::vector<std::string> cs;
    for (const std::vector<std::string>& objects :
         {std::vector<std::string>{v[0], v[1]}, std::vector<std::string>{v[1]}, std::vector<std::string>{v[2], v[2]}}) {
        auto r = s->new_record("mx_change_set");
        EXPECT_EQ(r->set_field("objects", {true, "", objects}), "");
        EXPECT_EQ(r->commit(), "");
        cs.push_back(r->display_name());
    }
    const std::string v0_dbid = s->run([&] {
        QueryDef q;
        q.record_type = "mx_vob_object";
        q.add_column(db->schema(), "dbid");
        q.filters.push_back({kOperatorAnd, {{"id", 1, v[0]}}});
        return q;
    }()).rows.at(0).at(0);

    using Filters = std::vector<QueryFilter>;
    struct Case {
        const char* what;
        const char* type;
        Filters filters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"two values", "mx_vob_object", {{kOperatorAnd, {{"object_oid", 1, "oid-1"}, {"vob_family_uuid", 1, "uuid-1"}}}},
         {v[1]}},
        {"a value most share", "mx_vob_object", {{kOperatorAnd, {{"vob_family_uuid", 1, "uuid-1"}}}}, {v[0], v[1]}},
        {"either value", "mx_vob_object", {{kOperatorOr, {{"object_oid", 1, "oid-0"}, {"vob_family_uuid", 1, "uuid-2"}}}},
         {v[0], v[2]}},
        {"one of one", "mx_vob_object", {{kOperatorOr, {{"object_oid", 1, "oid-1"}}}}, {v[1], v[2]}},
        {"no value", "mx_vob_object", {{kOperatorAnd, {{"name", 1, ""}}}}, {v[1]}},
        {"a value and no value", "mx_vob_object",
         {{kOperatorAnd, {{"object_oid", 1, "oid-1"}}}, {kOperatorAnd, {{"name", 1, ""}}}}, {v[1]}},
        {"a value and either", "mx_vob_object",
         {{kOperatorAnd, {{"vob_family_uuid", 1, "uuid-1"}}}, {kOperatorOr, {{"object_oid", 1, "oid-0"}, {"name", 1, ""}}}},
         {v[0], v[1]}},
        {"name and value", "mx_vob_object", {{kOperatorAnd, {{"object_oid", 1, "oid-1"}, {"id", 1, v[2]}}}}, {v[2]}},
        {"name and other value", "mx_vob_object", {{kOperatorAnd, {{"object_oid", 1, "oid-0"}, {"id", 1, v[2]}}}}, {}},
        {"dbid and value", "mx_vob_object", {{kOperatorAnd, {{"dbid", 1, v0_dbid}, {"object_oid", 1, "oid-0"}}}},
         {v[0]}},
        {"no match", "mx_vob_object", {{kOperatorAnd, {{"object_oid", 1, "oid-9"}}}}, {}},
        {"listed in two", "mx_change_set", {{kOperatorAnd, {{"objects", 1, v[1]}}}}, {cs[0], cs[1]}},
        {"listed twice", "mx_change_set", {{kOperatorAnd, {{"objects", 1, v[2]}}}}, {cs[2]}},
        {"listed with another", "mx_change_set", {{kOperatorAnd, {{"objects", 1, v[1]}, {"objects", 1, v[0]}}}},
         {cs[0]}},
        {"an empty list item", "mx_change_set", {{kOperatorAnd, {{"objects", 1, ""}}}}, {}},
    };
    for (const Case& c : cases) {
        QueryDef q;
        q.record_type = c.type;
        q.add_column(db->schema(), "id");
        q.filters = c.filters;
        QueryResult r = s->run(q);
        EXPECT_EQ(r.ids, c.expected) << c.what;
    }
}

TEST_F(StoreFixture, PublicQueriesRoundTripThroughTheWorkspace) {
    Database::create("SAMPL", SchemaLevel::Newer);
    auto s = open_session("SAMPL");
    QueryDef q;
    q.record_type = "defect";
    q.add_column(s->database().schema(), "id");
    // The value holds a tab, a newline and a backslash, characters that a line-based text form
    // would have to escape to bring back unchanged.
    q.filters.push_back({kOperatorOr, {{"headline", 1, "tab\there\nand newline \\"}}});
    s->save_public_query("Public Queries/MX Integration", q);
    QueryDef back = s->public_query("Public Queries/MX Integration");
    EXPECT_EQ(back.columns, q.columns);
    // The size is asserted, not just expected, because the next lines index the first filter.
    ASSERT_EQ(back.filters.size(), 1u);
    EXPECT_EQ(back.filters[0].op, kOperatorOr);
    EXPECT_EQ(back.filters[0].conditions[0].value, "tab\there\nand newline \\");
    EXPECT_THROW(s->public_query("Public Queries/none"), StoreError);
}
