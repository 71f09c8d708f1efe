// VOB store: creation, opening, objects of any kind and types.
#include "morvex/store/vob.h"

#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "vob_schema.h"
#include "win/host_files.h"

namespace morvex {

using namespace vob_detail;

namespace vob_detail {

// Gives the object a fresh OID and takes owner and group from the event. Mode and obsolete are not
// named, so they start at the table's defaults. It opens no transaction: the caller must hold one,
// so that the object, its detail row and its event appear together.
Dbid insert_object(sql::Db& db, int mtype, const std::string& name, const EventInfo& event) {
    sql::Stmt(db, "INSERT INTO objects(oid, mtype, name, owner, grp) VALUES(?, ?, ?, ?, ?)")
        .bind(1, Uuid::generate().to_string())
        .bind(2, mtype)
        .bind(3, name)
        .bind(4, event.user)
        .bind(5, event.group)
        .run();
    // Has to be read before the next insert on this connection, which would replace it.
    return db.last_insert_id();
}

// Adds one line of history for an object. The number may belong to an object that has just been
// deleted: remove_type and Vob::remove_element log their event after the delete. As with
// insert_object, the caller holds the transaction.
std::int64_t insert_event(sql::Db& db, Dbid object, int kind, const std::string& operation, const EventInfo& e) {
    sql::Stmt(db,
              "INSERT INTO events(object, kind, operation, time, user, grp, host, comment) "
              "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, object)
        .bind(2, kind)
        .bind(3, operation)
        .bind(4, e.time)
        .bind(5, e.user)
        .bind(6, e.group)
        .bind(7, e.host)
        .bind(8, e.comment)
        .run();
    return db.last_insert_id();
}

std::string dbid_text(Dbid dbid) { return std::to_string(dbid); }

ObjectRecord object_from_row(const sql::Stmt& s, int first) {
    ObjectRecord r;
    r.dbid = s.int64(first);
    r.oid = Uuid::parse(s.text_view(first + 1)).value_or(Uuid{});
    r.mtype = s.integer(first + 2);
    r.name = s.text(first + 3);
    r.owner = s.text(first + 4);
    r.group = s.text(first + 5);
    r.mode = s.integer(first + 6);
    r.obsolete = s.integer(first + 7) != 0;
    return r;
}

}  // namespace vob_detail

namespace {

void set_info(sql::Db& db, const std::string& name, const std::string& value) {
    sql::Stmt(db, "INSERT OR REPLACE INTO info(name, value) VALUES(?, ?)").bind(1, name).bind(2, value).run();
}

// Ties a fixed number to an object so that code can find it without its name. An entry here also
// protects a type: remove_type refuses one that is listed.
void set_well_known(sql::Db& db, int number, Dbid dbid) {
    sql::Stmt(db, "INSERT OR REPLACE INTO wellknown(number, dbid) VALUES(?, ?)").bind(1, number).bind(2, dbid).run();
}

TypeRecord predefined(int mtype, const std::string& name, const std::string& comment) {
    TypeRecord t;
    t.object.mtype = mtype;
    t.object.name = name;
    t.comment = comment;
    return t;
}

// One table serves all the lists of a type, with num and text used as the list needs: "attype" and
// "op" fill num, "enum" and "user" fill text, "action" and "restriction" fill both. The reader in
// Vob::type must agree with the list names and with this use.
void write_list(sql::Db& db, Dbid type, const char* list, int pos, std::int64_t num, const std::string& text) {
    sql::Stmt(db, "INSERT INTO type_lists(type, list, pos, num, text) VALUES(?, ?, ?, ?, ?)")
        .bind(1, type)
        .bind(2, list)
        .bind(3, pos)
        .bind(4, num)
        .bind(5, text)
        .run();
}

// Keeps "not set" apart from an empty string: nullopt is stored as NULL, and Vob::type tests for
// NULL before it fills the field.
void bind_optional(sql::Stmt& s, int index, const std::optional<std::string>& v) {
    if (v) s.bind(index, *v);
    else s.bind_null(index);
}

// Writes the type row and its lists (after deleting the old ones).
void write_type_definition(sql::Db& db, const TypeRecord& t) {
    // For a new type these deletes match nothing. For a redefined one they clear the whole
    // definition, so a list that got shorter leaves no old rows at its end. Between here and the
    // insert the type has no definition, which Vob::type reports as damage, so the caller's
    // transaction must cover both.
    sql::Stmt(db, "DELETE FROM types WHERE dbid = ?").bind(1, t.dbid()).run();
    sql::Stmt(db, "DELETE FROM type_lists WHERE type = ?").bind(1, t.dbid()).run();
    sql::Stmt s(db,
                "INSERT INTO types(dbid, occurs, globalness, master_kind, comment, manager, supertype, ptime, "
                "merge_type, from_occurs, to_occurs, value_kind, default_value, lower, lower_exclusive, upper, "
                "upper_exclusive, first_flag, second_flag, first_value, second_value) "
                "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.bind(1, t.dbid()).bind(2, t.occurs).bind(3, t.globalness).bind(4, t.master_kind).bind(5, t.comment);
    s.bind(6, t.manager).bind(7, t.supertype).bind(8, t.ptime ? 1 : 0).bind(9, t.merge_type);
    s.bind(10, t.from_occurs).bind(11, t.to_occurs).bind(12, t.attribute.value_kind);
    bind_optional(s, 13, t.attribute.default_value);
    bind_optional(s, 14, t.attribute.lower);
    s.bind(15, t.attribute.lower_exclusive ? 1 : 0);
    bind_optional(s, 16, t.attribute.upper);
    s.bind(17, t.attribute.upper_exclusive ? 1 : 0);
    s.bind(18, t.trigger.first_flag ? 1 : 0).bind(19, t.trigger.second_flag ? 1 : 0);
    s.bind(20, t.trigger.first_value).bind(21, t.trigger.second_value);
    s.run();
    // Positions restart at 0 for each list, and Vob::type sorts by list and position, so each list
    // is read back in the order it had here.
    int pos = 0;
    for (Dbid a : t.attribute_types) write_list(db, t.dbid(), "attype", pos++, a, "");
    pos = 0;
    for (const auto& e : t.attribute.enum_values) write_list(db, t.dbid(), "enum", pos++, 0, e);
    pos = 0;
    for (int op : t.trigger.operations) write_list(db, t.dbid(), "op", pos++, op, "");
    pos = 0;
    for (const auto& a : t.trigger.actions) write_list(db, t.dbid(), "action", pos++, a.kind, a.text);
    pos = 0;
    for (const auto& u : t.trigger.users) write_list(db, t.dbid(), "user", pos++, 0, u);
    pos = 0;
    // A restriction is a pair of meta-type and dbid. The dbid goes into num and the meta-type into
    // text as decimal digits, which Vob::type turns back with std::stoi.
    for (const auto& r : t.trigger.restrictions)
        write_list(db, t.dbid(), "restriction", pos++, r.second, std::to_string(r.first));
}

void check_type_references(Vob& vob, const TypeRecord& t) {
    // Zero means no supertype. These checks run before anything is written, so a refused type
    // leaves no trace.
    if (t.supertype) {
        auto super = vob.object(t.supertype);
        if (!super || super->mtype != kMtElementType)
            fail(kNotFound, "Supertype " + std::to_string(t.supertype) + " is not an element type of this VOB");
        // A supertype chain must not come back to the type itself.
        for (Dbid s = t.supertype; s;) {
            // The walk starts at the proposed supertype and follows the stored ones. If type 7 has
            // supertype 5 and type 5 is redefined with supertype 7, s goes 7, then 5, and the
            // change is refused. Since cycles are stopped here, manager_owner can follow the chain
            // without a limit.
            if (s == t.dbid() && t.dbid() != 0) fail(kFailed, "Element type \"" + t.name() + "\" would be its own supertype");
            auto st = vob.type(s);
            s = st ? st->supertype : 0;
        }
    }
    for (Dbid a : t.attribute_types) {
        auto at = vob.object(a);
        if (!at || at->mtype != kMtAttributeType)
            fail(kNotFound, "Attribute type " + std::to_string(a) + " is not in this VOB");
    }
    for (const auto& r : t.trigger.restrictions) {
        // Just these two meta-types are looked up; a restriction of another meta-type is stored as
        // given.
        if (r.first == kMtElementType || r.first == kMtBranchType) {
            auto rt = vob.object(r.second);
            if (!rt || rt->mtype != r.first)
                fail(kNotFound, "Trigger restriction names " + std::string(mtype_name(r.first)) + " " +
                                    std::to_string(r.second) + ", which is not in this VOB");
        }
    }
    for (int op : t.trigger.operations)
        if (op < 1 || op > 112) fail(kFailed, "Operation number " + std::to_string(op) + " is out of range (1-112)");
    for (const auto& a : t.trigger.actions)
        if (a.kind < 0 || a.kind > 6) fail(kFailed, "Trigger action kind " + std::to_string(a.kind) + " is out of range (0-6)");
}

}  // namespace

std::filesystem::path Vob::database_file(const std::filesystem::path& storage) { return storage / "vob.db"; }

VobInfo Vob::create(const std::filesystem::path& storage, const std::string& tag, const EventInfo& event) {
    if (std::filesystem::exists(database_file(storage)))
        fail(kDuplicate, "Storage " + storage.string() + " holds a VOB already");
    std::error_code ec;
    win::make_host_folders(storage, ec);
    if (ec) fail(kFailed, "Cannot create VOB storage " + storage.string() + ": " + ec.message());
    {
        sql::Db db(database_file(storage), true);
        sql::Transaction tx(db);
        db.exec(kVobTables);
        for (const char* upgrade : kVobUpgrades) db.exec(upgrade);
        Uuid family = Uuid::generate(), replica = Uuid::generate();
        set_info(db, "family", family.to_string());
        set_info(db, "replica", replica.to_string());
        set_info(db, "replica_name", "original");
        set_info(db, "created_tag", tag);
        set_info(db, "owner", event.user);
        set_info(db, "group", event.group);
        set_info(db, "created", std::to_string(event.time));
        auto leaf = names::vob_tag_leaf(tag);
        Dbid vob_object = insert_object(db, kMtVob, leaf ? *leaf : tag, event);
        insert_event(db, vob_object, kEvCreate, "mkvob", event);
        set_well_known(db, kWkVobObject, vob_object);
        db.set_schema_version(kVobSchema);
        tx.commit();
    }
    Vob vob(storage);
    sql::Transaction tx(*vob.db_);
    EventInfo system = event;
    system.comment = "Predefined type";
    auto add = [&](int wk, TypeRecord t) {
        Dbid id = vob.create_type(t, system);
        if (wk) set_well_known(*vob.db_, wk, id);
        return id;
    };
    Dbid file = add(kWkFileElementType, predefined(kMtElementType, "file", "Predefined element type for files"));
    TypeRecord text_file = predefined(kMtElementType, "text_file", "Predefined element type for text files");
    text_file.supertype = file;
    text_file.manager = "text_file_delta";
    add(0, text_file);
    add(kWkDirectoryElementType, predefined(kMtElementType, "directory", "Predefined element type for directories"));
    add(kWkMainBranchType, predefined(kMtBranchType, "main", "Predefined branch type"));
    add(kWkMergeHyperlinkType, predefined(kMtHyperlinkType, "Merge", "Predefined hyperlink type for merges"));
    add(kWkGuardHyperlinkType, predefined(kMtHyperlinkType, "GuardLink", "Predefined hyperlink type for guards"));
    // The root directory element, "" in paths.
    Dbid root = vob.create_element("", true, "directory", "", system);
    set_well_known(*vob.db_, kWkRootElement, root);
    tx.commit();
    vob.load_info();
    return vob.info();
}

Vob::Vob(const std::filesystem::path& storage) : storage_(storage) {
    db_ = std::make_unique<sql::Db>(database_file(storage), false);
    int version = db_->schema_version();
    // Versions from 1 up to the one before the current are upgraded in place. Version 0 and
    // versions newer than this code are left as they are and refused by the check below.
    if (version >= 1 && version < kVobSchema) {
        upgrade();
        version = db_->schema_version();
    }
    if (version != kVobSchema)
        fail(kStoreDamaged, "VOB store " + database_file(storage).string() + " has schema version " +
                                std::to_string(version) + ", expected " + std::to_string(kVobSchema));
    load_info();
}

// Brings an older store to the current schema in one transaction; another
// process may have done it meanwhile, so the version is read again inside.
void Vob::upgrade() {
    sql::Transaction tx(*db_);
    int version = db_->schema_version();
    // Nothing has been written yet, so leaving without a commit loses nothing. The constructor
    // reads the version again and decides.
    if (version < 1 || version >= kVobSchema) return;
    // Entry v - 1 leads from version v to v + 1: a store at version 1 starts with entry 0, one at
    // version 2 with entry 1. The array needs an entry for each version below kVobSchema, in that
    // order.
    for (int v = version; v < kVobSchema; ++v) db_->exec(kVobUpgrades[v - 1]);
    // Incoming rows of a version-1 store have no hyperlink object here yet.
    if (version < 2 && sql::Stmt(*db_, "SELECT 1 FROM incoming LIMIT 1").step())
        set_info(*db_, "arrows_pending", "1");
    // Set in the same transaction as the schema steps, so the number and the layout cannot drift
    // apart.
    db_->set_schema_version(kVobSchema);
    tx.commit();
}

Vob::~Vob() = default;

sql::Db& Vob::db() { return *db_; }

void Vob::load_info() {
    sql::Stmt s(*db_, "SELECT name, value FROM info");
    // Filled as a local and copied to info_ at the very end, so a failed load leaves the former
    // values in place. Names not listed below are ignored.
    VobInfo i;
    while (s.step()) {
        std::string name = s.text(0), value = s.text(1);
        if (name == "family") i.family = Uuid::parse(value).value_or(Uuid{});
        else if (name == "replica") i.replica = Uuid::parse(value).value_or(Uuid{});
        else if (name == "replica_name") i.replica_name = value;
        else if (name == "created_tag") i.created_tag = value;
        else if (name == "owner") i.owner = value;
        else if (name == "group") i.group = value;
        else if (name == "created") i.created = std::stoll(value);
        else if (name == "arrows_pending") i.arrows_pending = value == "1";
    }
    // A missing row and a value that does not parse both leave a null UUID, and a store without
    // its identity is not opened.
    if (i.family.is_null() || i.replica.is_null())
        fail(kStoreDamaged, "VOB store " + db_->file().string() + " has no family or replica UUID");
    // Zero stands for "not recorded", which is normal while create is still adding the root.
    i.vob_object = well_known(kWkVobObject).value_or(0);
    i.root_element = well_known(kWkRootElement).value_or(0);
    info_ = i;
}

// --- objects ---

std::optional<ObjectRecord> Vob::object(Dbid dbid) {
    if (const ObjectRecord* known = objects_read_.find(db_->snapshot(), dbid)) return *known;
    sql::Stmt s(*db_, "SELECT dbid, oid, mtype, name, owner, grp, mode, obsolete FROM objects WHERE dbid = ?");
    s.bind(1, dbid);
    if (!s.step()) return std::nullopt;
    ObjectRecord r = object_from_row(s);
    objects_read_.put(db_->snapshot(), dbid, r);
    return r;
}

ObjectRecord Vob::require_object(Dbid dbid) {
    auto r = object(dbid);
    // created_tag is the tag the VOB was made with, read from the store; it serves here to tell
    // the user which VOB is meant.
    if (!r) fail(kNotFound, "Object " + std::to_string(dbid) + " does not exist in VOB " + info_.created_tag);
    return *r;
}

void Vob::require_exists(Dbid dbid) {
    const std::uint64_t now = db_->snapshot();
    if (objects_read_.find(now, dbid) || links_from_read_.find(now, dbid)) return;
    require_object(dbid);
}

std::optional<Dbid> Vob::dbid_of(const Oid& oid) {
    sql::Stmt s(*db_, "SELECT dbid FROM objects WHERE oid = ?");
    s.bind(1, oid.to_string());
    if (!s.step()) return std::nullopt;
    return s.int64(0);
}

std::optional<Dbid> Vob::well_known(int number) {
    sql::Stmt s(*db_, "SELECT dbid FROM wellknown WHERE number = ?");
    s.bind(1, number);
    if (!s.step()) return std::nullopt;
    return s.int64(0);
}

IdPage Vob::list_objects(int mtype, Dbid after, int max) {
    IdPage page;
    // SQLite takes a negative LIMIT as no limit at all, so without this a max of -1 would list
    // everything.
    if (max < 1) return page;
    sql::Stmt s(*db_, "SELECT dbid FROM objects WHERE mtype = ? AND dbid > ? ORDER BY dbid LIMIT ?");
    s.bind(1, mtype).bind(2, after).bind(3, max);
    while (s.step()) page.ids.push_back(s.int64(0));
    // The last id is the cursor for the next call. With objects 3, 7 and 9 and a max of 2, the
    // first page is 3 and 7 with next 7; passing 7 as after gives 9. Filtering by dbid instead of
    // an offset keeps the place when objects are added or removed between calls.
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

// Meant for meta-types whose names are unique, as create_type and rename keep them for types.
// Versions are all stored with an empty name and branches carry the name of their type, so for
// those a match would be just one of many.
std::optional<Dbid> Vob::find_named(int mtype, const std::string& name) {
    sql::Stmt s(*db_, "SELECT dbid FROM objects WHERE mtype = ? AND name = ?");
    s.bind(1, mtype).bind(2, name);
    if (!s.step()) return std::nullopt;
    return s.int64(0);
}

void Vob::set_owner(Dbid dbid, const std::string& owner, const std::string& group, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto r = require_object(dbid);
    // An empty owner or group means "keep": owner "" with group "dev" changes the group alone.
    // This is why the old record is read first.
    sql::Stmt(*db_, "UPDATE objects SET owner = ?, grp = ? WHERE dbid = ?")
        .bind(1, owner.empty() ? r.owner : owner)
        .bind(2, group.empty() ? r.group : group)
        .bind(3, dbid)
        .run();
    insert_event(*db_, dbid, kEvModify, "protect", event);
    tx.commit();
}

void Vob::set_mode(Dbid dbid, int mode, const EventInfo& event) {
    sql::Transaction tx(*db_);
    require_object(dbid);
    // Keeps the twelve permission bits and drops file type bits: 0100644 is stored as 0644.
    sql::Stmt(*db_, "UPDATE objects SET mode = ? WHERE dbid = ?").bind(1, mode & 07777).bind(2, dbid).run();
    insert_event(*db_, dbid, kEvModify, "protect", event);
    tx.commit();
}

void Vob::rename(Dbid dbid, const std::string& name, const EventInfo& event) {
    if (!names::is_valid_type_name(name)) fail(kBadName, "\"" + name + "\" is not a valid name");
    sql::Transaction tx(*db_);
    auto r = require_object(dbid);
    if (!is_type_mtype(r.mtype)) fail(kWrongMetaType, "Only types can be renamed");
    // The type being renamed is found here too, so giving it the name it already has is refused as
    // a duplicate. The same name under another meta-type is no conflict.
    if (find_named(r.mtype, name)) fail(kDuplicate, std::string(mtype_name(r.mtype)) + " \"" + name + "\" exists already");
    sql::Stmt(*db_, "UPDATE objects SET name = ? WHERE dbid = ?").bind(1, name).bind(2, dbid).run();
    insert_event(*db_, dbid, kEvModify, "rename", event);
    tx.commit();
}

void Vob::set_obsolete(Dbid dbid, bool obsolete, const EventInfo& event) {
    sql::Transaction tx(*db_);
    require_object(dbid);
    sql::Stmt(*db_, "UPDATE objects SET obsolete = ? WHERE dbid = ?").bind(1, obsolete ? 1 : 0).bind(2, dbid).run();
    // The event is written even when the flag already had this value.
    insert_event(*db_, dbid, kEvModify, obsolete ? "obsolete" : "unobsolete", event);
    tx.commit();
}

// --- types ---

Dbid Vob::create_type(const TypeRecord& record, const EventInfo& event) {
    const int mtype = record.object.mtype;
    if (!is_type_mtype(mtype)) fail(kWrongMetaType, "Meta-type " + std::to_string(mtype) + " is not a type");
    if (!names::is_valid_type_name(record.name()))
        fail(kBadName, "\"" + record.name() + "\" is not a valid " + mtype_name(mtype) + " name");
    sql::Transaction tx(*db_);
    if (find_named(mtype, record.name()))
        fail(kDuplicate, std::string(mtype_name(mtype)) + " \"" + record.name() + "\" exists already in VOB " +
                             info_.created_tag);
    // The new type has no dbid yet, so the cycle test cannot strike; the call is needed here for
    // the references and number ranges.
    check_type_references(*this, record);
    TypeRecord t = record;
    // The dbid has to be in t before the definition is written, because the type row and the list
    // rows are keyed by it. The OID, owner and group come from insert_object, not from the
    // caller's record.
    t.object.dbid = insert_object(*db_, mtype, t.name(), event);
    write_type_definition(*db_, t);
    insert_event(*db_, t.dbid(), kEvCreate, std::string("mk") + mtype_kind_word(mtype), event);
    tx.commit();
    return t.dbid();
}

std::optional<TypeRecord> Vob::type(Dbid dbid) {
    auto obj = object(dbid);
    // An object that exists but is not a type gives nullopt, the same as a missing one, so callers
    // need not check the meta-type first.
    if (!obj || !is_type_mtype(obj->mtype)) return std::nullopt;
    TypeRecord t;
    t.object = *obj;
    sql::Stmt s(*db_,
                "SELECT occurs, globalness, master_kind, comment, manager, supertype, ptime, merge_type, from_occurs, "
                "to_occurs, value_kind, default_value, lower, lower_exclusive, upper, upper_exclusive, first_flag, "
                "second_flag, first_value, second_value FROM types WHERE dbid = ?");
    s.bind(1, dbid);
    // An object with a type's meta-type but no definition row means a broken store, so this throws
    // instead of returning nullopt.
    if (!s.step()) fail(kStoreDamaged, "Type " + std::to_string(dbid) + " has no definition");
    t.occurs = s.integer(0);
    t.globalness = s.integer(1);
    t.master_kind = s.integer(2);
    t.comment = s.text(3);
    t.manager = s.text(4);
    t.supertype = s.int64(5);
    t.ptime = s.integer(6) != 0;
    t.merge_type = s.integer(7);
    t.from_occurs = s.integer(8);
    t.to_occurs = s.integer(9);
    t.attribute.value_kind = s.integer(10);
    if (!s.is_null(11)) t.attribute.default_value = s.text(11);
    if (!s.is_null(12)) t.attribute.lower = s.text(12);
    t.attribute.lower_exclusive = s.integer(13) != 0;
    if (!s.is_null(14)) t.attribute.upper = s.text(14);
    t.attribute.upper_exclusive = s.integer(15) != 0;
    t.trigger.first_flag = s.integer(16) != 0;
    t.trigger.second_flag = s.integer(17) != 0;
    t.trigger.first_value = s.integer(18);
    t.trigger.second_value = s.integer(19);
    // Sorting by position restores the order in which write_type_definition wrote each list.
    sql::Stmt l(*db_, "SELECT list, num, text FROM type_lists WHERE type = ? ORDER BY list, pos");
    l.bind(1, dbid);
    while (l.step()) {
        std::string list = l.text(0);
        if (list == "attype") t.attribute_types.push_back(l.int64(1));
        else if (list == "enum") t.attribute.enum_values.push_back(l.text(2));
        else if (list == "op") t.trigger.operations.push_back(l.integer(1));
        else if (list == "action") t.trigger.actions.push_back({l.integer(1), l.text(2)});
        else if (list == "user") t.trigger.users.push_back(l.text(2));
        else if (list == "restriction") t.trigger.restrictions.push_back({std::stoi(l.text(2)), l.int64(1)});
    }
    return t;
}

std::optional<TypeRecord> Vob::find_type(int mtype, const std::string& name) {
    auto id = find_named(mtype, name);
    if (!id) return std::nullopt;
    return type(*id);
}

void Vob::redefine_type(const TypeRecord& record, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto old = type(record.dbid());
    if (!old) fail(kNotFound, "Type " + std::to_string(record.dbid()) + " does not exist");
    TypeRecord t = record;
    // Takes name, owner, meta-type and the other object fields from the store, whatever the
    // caller's record says. Redefining changes the definition alone; rename, set_owner and
    // set_obsolete handle the rest.
    t.object = old->object;
    check_type_references(*this, t);
    write_type_definition(*db_, t);
    insert_event(*db_, t.dbid(), kEvModify, "redefine", event);
    tx.commit();
}

void Vob::remove_type(Dbid dbid, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto t = type(dbid);
    if (!t) fail(kNotFound, "Type " + std::to_string(dbid) + " does not exist");
    // Each query looks for one kind of use, and a single row is enough to refuse. The last one
    // protects the predefined types with a well-known number; text_file has none, so it can be
    // removed while nothing uses it.
    static const char* const kUses[] = {
        "SELECT 1 FROM branches WHERE brtype = ?1",
        "SELECT 1 FROM labels WHERE lbtype = ?1",
        "SELECT 1 FROM attributes WHERE attype = ?1",
        "SELECT 1 FROM hyperlinks WHERE type = ?1",
        "SELECT 1 FROM elements WHERE eltype = ?1",
        "SELECT 1 FROM types WHERE supertype = ?1",
        "SELECT 1 FROM wellknown WHERE dbid = ?1",
    };
    for (const char* q : kUses) {
        sql::Stmt s(*db_, q);
        s.bind(1, dbid);
        if (s.step())
            fail(kFailed, std::string(mtype_name(t->object.mtype)) + " \"" + t->name() + "\" is in use and cannot be removed");
    }
    // Triggers made from a trigger type do not block its removal; they go with it.
    sql::Stmt(*db_, "DELETE FROM triggers WHERE trtype = ?").bind(1, dbid).run();
    sql::Stmt(*db_, "DELETE FROM objects WHERE dbid = ?").bind(1, dbid).run();
    // t was read before the delete, so its meta-type is still at hand for the operation name.
    insert_event(*db_, dbid, kEvRemove, std::string("rm") + mtype_kind_word(t->object.mtype), event);
    tx.commit();
}

// Climbs from the type through its supertypes and returns the first one that names a manager
// itself. A subtype of text_file without a manager gives the dbid of text_file. The result is 0
// when the chain ends, or meets an object that is not a type, before a manager is found.
Dbid Vob::manager_owner(Dbid eltype) {
    for (Dbid id = eltype; id;) {
        auto t = type(id);
        if (!t) return 0;
        if (!t->manager.empty()) return id;
        id = t->supertype;
    }
    return 0;
}

}  // namespace morvex
