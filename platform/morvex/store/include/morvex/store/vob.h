#pragma once
// One VOB's store: a SQLite database in the VOB's storage folder holding its
// objects. Every changing call runs in one transaction (or joins the caller's
// Transaction on db()), records an event with the given EventInfo, and either
// completes or leaves nothing changed. Failures throw morvex::Error.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvex/store/names.h"
#include "morvex/store/objects.h"
#include "morvex/store/uuid.h"

namespace morvex {

namespace sql { class Db; }

struct VobInfo {
    Uuid family;
    Uuid replica;
    std::string replica_name;     // "original"
    std::string created_tag;      // the tag given at creation
    std::string owner;
    std::string group;
    std::int64_t created = 0;
    Dbid vob_object = 0;          // the VOB's own object (well-known object 1)
    Dbid root_element = 0;        // the VOB root directory
    bool arrows_pending = false;  // incoming arrows of an older store still lack their object (Store completes them)
};

// A hyperlink kept in another VOB as this VOB knows it: the hyperlink's
// object here (`dbid`, with the hyperlink's object id) and a copy of its
// record as the keeping VOB holds it (its dbid and type dbid there; the VOB
// ids of both ends are given, never null).
struct ArrowRecord {
    Dbid dbid = 0;
    Uuid hyperlink_vob;
    HyperlinkRecord hyperlink;
};

// Well-known object numbers (vob_ob_get_wk_obj).
enum WellKnown : int {
    kWkVobObject = 1,
    kWkRootElement = 2,
    kWkMainBranchType = 3,
    kWkFileElementType = 4,
    kWkDirectoryElementType = 5,
    kWkMergeHyperlinkType = 10,
    kWkGuardHyperlinkType = 26,
};

// A page of a listing: the dbids (or ids) and where to continue (0 = end).
struct IdPage {
    std::vector<std::int64_t> ids;
    std::int64_t next = 0;
};

class Vob {
public:
    // Creates the store in `storage` (a new folder; kDuplicate when it holds
    // a VOB already) with the predefined types ("file", "text_file",
    // "directory" element types, "main" branch type, the "Merge" and
    // "GuardLink" hyperlink types), the root directory element with its
    // \main\0, and new family and replica UUIDs.
    static VobInfo create(const std::filesystem::path& storage, const std::string& tag,
                          const EventInfo& event);

    // Opens an existing store; kStoreDamaged when it is missing or damaged.
    explicit Vob(const std::filesystem::path& storage);
    ~Vob();
    Vob(const Vob&) = delete;
    Vob& operator=(const Vob&) = delete;

    static std::filesystem::path database_file(const std::filesystem::path& storage);

    const VobInfo& info() const { return info_; }
    const std::filesystem::path& storage() const { return storage_; }
    sql::Db& db();

    // --- objects of any kind ---
    std::optional<ObjectRecord> object(Dbid dbid);
    ObjectRecord require_object(Dbid dbid);              // kNotFound
    // As require_object(), for a caller that needs only to know the object is
    // there: a version read ahead by read_ahead_element() is known without a query.
    void require_exists(Dbid dbid);                      // kNotFound
    std::optional<Dbid> dbid_of(const Oid& oid);
    std::optional<Dbid> well_known(int number);
    // Objects of one meta-type in dbid order, after `after`, at most max.
    IdPage list_objects(int mtype, Dbid after, int max);
    // Named objects (types) by meta-type and exact name.
    std::optional<Dbid> find_named(int mtype, const std::string& name);
    void set_owner(Dbid dbid, const std::string& owner, const std::string& group, const EventInfo& event);
    void set_mode(Dbid dbid, int mode, const EventInfo& event);
    void rename(Dbid dbid, const std::string& name, const EventInfo& event);   // types; kDuplicate
    void set_obsolete(Dbid dbid, bool obsolete, const EventInfo& event);

    // --- types ---
    // Creates a type of record.object.mtype named record.object.name;
    // kDuplicate when that name exists for that meta-type, kBadName for a bad
    // name, kNotFound for a supertype or attribute type that is not there.
    Dbid create_type(const TypeRecord& record, const EventInfo& event);
    std::optional<TypeRecord> type(Dbid dbid);
    std::optional<TypeRecord> find_type(int mtype, const std::string& name);
    // Replaces the definition (everything but dbid, oid, meta-type and name).
    void redefine_type(const TypeRecord& record, const EventInfo& event);
    // Removes a type; kFailed while objects still use it (branches, labels,
    // attributes, hyperlinks of it, elements of an element type).
    void remove_type(Dbid dbid, const EventInfo& event);
    // A type's supertype chain owner of the manager: the type itself or the
    // nearest supertype with a manager (0 when none).
    Dbid manager_owner(Dbid eltype);

    // --- elements ---
    // Creates an element at a path relative to the VOB root (its directory
    // must exist as a directory element), with branch \main and version
    // \main\0 holding `content`. kDuplicate, kNotFound (directory), kBadName.
    Dbid create_element(const std::string& path, bool directory, const std::string& eltype_name,
                        const std::string& content, const EventInfo& event);
    std::optional<ElementRecord> element(Dbid dbid);
    std::optional<ElementRecord> find_element(const std::string& path);   // "" = the root
    std::vector<ElementRecord> children(Dbid directory);
    std::vector<ElementRecord> elements();                                 // by path
    // Removes an element with its branches, versions, labels and attributes
    // (a directory only when empty: kFailed).
    void remove_element(Dbid dbid, const EventInfo& event);

    // --- branches ---
    // A branch of type brtype sprouting from from_version (of that element);
    // kDuplicate when the element has a branch of that type there already.
    Dbid create_branch(Dbid element, Dbid brtype, Dbid from_version, const EventInfo& event);
    std::optional<BranchRecord> branch(Dbid dbid);
    std::optional<BranchRecord> find_branch(Dbid element, const std::string& branch_path);
    std::vector<BranchRecord> branches(Dbid element);   // by creation

    // --- versions ---
    std::optional<VersionRecord> version(Dbid dbid);
    std::vector<VersionRecord> versions(Dbid element);             // by branch, then number
    // Every version of the element with its predecessor (0 for \main\0), in dbid order.
    std::vector<std::pair<Dbid, Dbid>> predecessors(Dbid element);
    std::vector<VersionRecord> versions_on_branch(Dbid branch);    // by number, checkout last
    std::optional<VersionRecord> latest(Dbid branch);              // highest checked-in number
    std::optional<VersionRecord> checkout_on(Dbid branch);         // the open checkout, if any
    // "\main\3", "\main\LATEST", "\main\CHECKEDOUT", with "/" accepted.
    std::optional<VersionRecord> find_version(Dbid element, const std::string& selector);
    std::string content(Dbid version);
    // A new checked-in version at the end of the branch (next number).
    Dbid create_version(Dbid branch, const std::string& content, const EventInfo& event);
    // Opens a checkout on the branch for the view and user: a version with
    // number kCheckedOutNumber whose predecessor is the latest. kCheckedOut
    // when the branch has a reserved checkout already.
    Dbid checkout(Dbid branch, const std::string& view_tag, const std::string& user, bool reserved,
                  const EventInfo& event);
    void set_content(Dbid version, const std::string& content);   // only a checkout; kNotCheckedOut
    // Makes a checkout the next version of its branch; returns its number.
    int checkin(Dbid version, const std::string& content, const EventInfo& event);
    // Drops a checkout; kNotCheckedOut for a checked-in version.
    void uncheckout(Dbid version, const EventInfo& event);
    std::vector<VersionRecord> checkouts();                       // every open checkout

    // --- labels ---
    // Attaches a label type to a version; with `replace` a label of that type
    // on another version of the element moves, else that case is kDuplicate.
    void add_label(Dbid version, Dbid lbtype, bool replace, const EventInfo& event);
    void remove_label(Dbid version, Dbid lbtype, const EventInfo& event);   // kNotFound
    std::vector<LabelRecord> labels(Dbid version);                          // by type name
    std::optional<Dbid> labelled_version(Dbid element, Dbid lbtype);

    // --- attributes ---
    void set_attribute(Dbid object, Dbid attype, const AttributeValue& value, const EventInfo& event);
    void remove_attribute(Dbid object, Dbid attype, const EventInfo& event);   // kNotFound
    std::vector<std::pair<Dbid, AttributeValue>> attributes(Dbid object);      // by type dbid

    // --- hyperlinks ---
    // A hyperlink of type `type` from an object of this VOB (or none: dbid
    // 0) to an object (of any VOB) or a text. The caller records the arrow in
    // the to-object's VOB when that is another one (add_incoming).
    Dbid create_hyperlink(Dbid type, const ObjectRef& from, const ObjectRef& to, const std::string& from_text,
                          const std::string& to_text, const EventInfo& event);
    // The same, unless a hyperlink of the type with the same ends and texts
    // exists: then that one (the oldest such) is returned and nothing is
    // written. The test and the creation are one transaction, so two
    // processes making the same link at once make one.
    Dbid create_hyperlink_once(Dbid type, const ObjectRef& from, const ObjectRef& to, const std::string& from_text,
                               const std::string& to_text, const EventInfo& event);
    std::optional<HyperlinkRecord> hyperlink(Dbid dbid);
    void remove_hyperlink(Dbid dbid, const EventInfo& event);
    IdPage hyperlinks_of_type(Dbid type, Dbid after, int max);
    // Reads ahead for a listing holding a read scope: the next hyperlinks of
    // the type after `after`, at least `count` and up to a window of them,
    // with their objects, their from-objects with their versions and
    // elements, and the latest creation events of both, in one query. Under
    // the same snapshot, hyperlinks_of_type() pages inside the window and the
    // look-ups of these records are then answered from what was read, so a
    // listing in small batches queries once per window. Does nothing outside
    // a read scope, or when the window read before holds those hyperlinks.
    void read_ahead_hyperlinks(Dbid type, Dbid after, int count);
    // Reads ahead for a search of an element's versions under a read scope,
    // in one query: the hyperlinks from each version (hyperlink_records_at,
    // side 1), and that each version exists (require_exists). Does nothing
    // outside a read scope.
    void read_ahead_element(Dbid element);
    // Hyperlinks of this VOB whose from-end (side 1) or to-end (side 2) is the object.
    IdPage hyperlinks_at(Dbid object, int side, Dbid type_filter, Dbid after, int max);
    // The same hyperlinks, every one with its record, in dbid order: one query
    // where a page and a look-up per hyperlink would take many. A listing of
    // an object's strands names each by dbid, so the hyperlinks' own object
    // ids are not read (oid is null); hyperlink() gives the whole record.
    std::vector<HyperlinkRecord> hyperlink_records_at(Dbid object, int side, Dbid type_filter);
    // Arrows of hyperlinks kept in other VOBs that end at an object of this
    // one. Adding one makes the hyperlink an object of this VOB too (same
    // object id, a copy of `hyperlink`, the record as `hyperlink_vob` keeps
    // it) and returns that object's dbid; adding it again returns the same
    // one. Removing takes that object along; listings of this VOB's own
    // hyperlinks (hyperlinks_of_type, hyperlinks_at) never show it.
    Dbid add_incoming(const Uuid& hyperlink_vob, const HyperlinkRecord& hyperlink, Dbid to_object);
    void remove_incoming(const Uuid& hyperlink_vob, Dbid hyperlink);
    std::vector<ObjectRef> incoming(Dbid to_object);   // {hyperlink VOB, hyperlink dbid}
    // The objects (dbids) of the incoming arrows that end at the object, by dbid.
    IdPage arrows_to(Dbid to_object, Dbid after, int max);
    // The hyperlink of another VOB that this VOB knows as object `dbid`.
    std::optional<ArrowRecord> arrow(Dbid dbid);
    // Incoming arrows without their object (stored before objects were kept
    // for them); once none is left, info().arrows_pending is cleared.
    std::vector<ObjectRef> incoming_without_object();
    void settle_arrows();

    // --- triggers attached to objects ---
    void attach_trigger(Dbid object, Dbid trtype, const EventInfo& event);
    void detach_trigger(Dbid object, Dbid trtype, const EventInfo& event);   // kNotFound
    std::vector<Dbid> attached_triggers(Dbid object);

    // --- locks ---
    // kLocked when the object is locked already (an obsolete flag change goes
    // through unlock and lock).
    void lock(Dbid object, bool obsolete, const std::vector<std::string>& exempt_users, const EventInfo& event);
    void unlock(Dbid object, const EventInfo& event);   // kNotFound when not locked
    std::optional<LockRecord> lock_of(Dbid object);
    // Whether `user` is held back by a lock of the object or of the VOB.
    bool locked_for(Dbid object, const std::string& user);

    // --- events (history) ---
    std::int64_t add_event(Dbid object, int kind, const std::string& operation, const EventInfo& event);
    std::optional<EventRecord> event(std::int64_t id);
    IdPage events_of(Dbid object, std::int64_t after, int max);   // oldest first
    std::optional<EventRecord> find_event(Dbid object, int kind); // the latest of that kind
    // When the object's data was stored: its latest creation (a version's is
    // its checkin), else its first event; nullopt when it has none. One query.
    std::optional<EventRecord> stored_event(Dbid object);
    void change_comment(std::int64_t event, const std::string& comment);

private:
    void load_info();
    void upgrade();
    std::filesystem::path storage_;
    std::unique_ptr<sql::Db> db_;
    VobInfo info_;
    // Records read under a snapshot (sql::Db::snapshot), answered again while
    // it lasts: a listing asks for the same one several times per line, and
    // read_ahead_hyperlinks() reads a batch's records at once.
    template <typename Record>
    struct SnapshotCache {
        std::uint64_t snapshot = 0;
        // The nodes come from a pool of the cache's own: a read-ahead puts
        // thousands and a clear drops them all, and the pool gives them back
        // to the next puts instead of to the heap.
        std::pmr::unsynchronized_pool_resource nodes;
        std::pmr::unordered_map<Dbid, Record> records{&nodes};
        const Record* find(std::uint64_t now, Dbid dbid) const {
            if (now == 0 || now != snapshot) return nullptr;
            auto it = records.find(dbid);
            return it == records.end() ? nullptr : &it->second;
        }
        static constexpr std::size_t kLimit = 4096;
        void put(std::uint64_t now, Dbid dbid, Record record) {
            if (now == 0) return;
            if (now != snapshot || records.size() >= kLimit) records.clear();
            snapshot = now;
            records.insert_or_assign(dbid, std::move(record));
        }
        // Before reading `more` records at once: drops the older ones when
        // they would not all fit, so none of the new ones is dropped midway.
        void make_room(std::uint64_t now, std::size_t more) {
            if (now != snapshot || records.size() + more > kLimit) records.clear();
            snapshot = now;
        }
    };
    SnapshotCache<ObjectRecord> objects_read_;
    SnapshotCache<ElementRecord> elements_read_;
    SnapshotCache<VersionRecord> versions_read_;
    SnapshotCache<HyperlinkRecord> hyperlinks_read_;
    SnapshotCache<std::optional<EventRecord>> creations_read_;   // the latest creation event, or none
    // Every hyperlink from the object; an object found here exists (a version's
    // row refers to its object, which cannot go before it).
    SnapshotCache<std::vector<HyperlinkRecord>> links_from_read_;
    // The hyperlinks of one type read ahead under a snapshot: all of them
    // with dbids after `after` up to the last of `ids`, or after `after` at
    // all when `to_end`.
    struct HyperlinkWindow {
        std::uint64_t snapshot = 0;
        Dbid type = 0;
        Dbid after = 0;
        std::vector<Dbid> ids;
        bool to_end = false;
    };
    HyperlinkWindow window_;
    // The page of at most `max` hyperlinks of the type after `after`, when
    // the window read under the current snapshot holds all of it.
    std::optional<IdPage> window_page(Dbid type, Dbid after, int max) const;
};

}  // namespace morvex
