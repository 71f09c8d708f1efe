#pragma once
// Records of the objects kept in a VOB store. Every object has a dbid (its row
// number in its VOB, never 0), an object id (Oid, unique everywhere) and a
// meta-type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morvex/store/uuid.h"

namespace morvex {

using Dbid = std::int64_t;

enum MetaType : int {
    kMtNone = 0,
    kMtDirElement = 2,
    kMtDirVersion = 3,
    kMtFileElement = 4,
    kMtFileVersion = 6,
    kMtSymlink = 9,
    kMtHyperlink = 10,
    kMtBranch = 11,
    kMtVob = 12,
    kMtElementType = 13,
    kMtBranchType = 14,
    kMtAttributeType = 15,
    kMtHyperlinkType = 16,
    kMtTriggerType = 17,
    kMtReplica = 18,
    kMtLabelType = 20,
};

bool is_type_mtype(int mtype);      // 13-17, 20
bool is_element_mtype(int mtype);   // 2, 4
bool is_version_mtype(int mtype);   // 3, 6
const char* mtype_name(int mtype);  // "element type", "branch", ...; "unknown" otherwise
// Kind words of selectors: "eltype", "brtype", "attype", "hltype", "trtype",
// "lbtype", "vob", "replica", "hlink", "element"/"version"/"branch".
const char* mtype_kind_word(int mtype);
int mtype_from_kind_word(const std::string& word);   // kMtNone when unknown

enum EventKind : int {
    kEvCreate = 1,
    kEvModify = 2,
    kEvCheckout = 3,
    kEvCheckin = 4,   // not recorded: a checkin is its version's creation (kEvCreate)
    kEvLock = 5,
    kEvUnlock = 6,
    kEvLabel = 7,
    kEvAttribute = 8,
    kEvRemove = 9,
};

// Who and when, for every change; filled from the operating system unless
// the caller says otherwise (EventInfo::current()).
struct EventInfo {
    std::int64_t time = 0;   // seconds since 1970
    std::string user;
    std::string group;
    std::string host;
    std::string comment;

    static EventInfo current(const std::string& comment = {});
};

struct EventRecord {
    std::int64_t id = 0;
    Dbid object = 0;
    int kind = 0;            // EventKind
    std::string operation;   // "mkelem", "checkin", ...
    EventInfo info;
};

struct ObjectRecord {
    Dbid dbid = 0;
    Oid oid;
    int mtype = kMtNone;
    std::string name;        // named objects and elements' leaf names
    std::string owner;
    std::string group;
    int mode = 0644;
    bool obsolete = false;
};

struct ElementRecord {
    Dbid dbid = 0;
    Dbid parent = 0;         // the directory element; 0 for the VOB root
    std::string path;        // relative to the VOB root, "/"-separated; "" for the root
    bool directory = false;
    Dbid eltype = 0;
    Dbid main_branch = 0;
};

struct BranchRecord {
    Dbid dbid = 0;
    Dbid element = 0;
    Dbid brtype = 0;
    Dbid from_version = 0;   // the version it sprouts from; 0 for \main
    std::string path;        // "\main\dev"
};

inline constexpr int kCheckedOutNumber = -1;

struct VersionRecord {
    Dbid dbid = 0;
    Dbid element = 0;
    Dbid branch = 0;
    int number = 0;              // kCheckedOutNumber while checked out
    Dbid predecessor = 0;        // 0 for \main\0
    std::string branch_path;     // "\main"
    std::string checkout_view;   // view tag holding the checkout
    std::string checkout_user;
    bool reserved = true;

    bool checked_out() const { return number == kCheckedOutNumber; }
    // "\main\3" or "\main\CHECKEDOUT"
    std::string id_string() const;
};

// Attribute values: kinds 1 integer, 2 real, 3 time, 4 string, 5 opaque. The
// text is the unquoted form.
enum ValueKind : int { kValInteger = 1, kValReal = 2, kValTime = 3, kValString = 4, kValOpaque = 5 };

struct AttributeValue {
    int kind = kValString;
    std::string text;
    bool operator==(const AttributeValue&) const = default;
};

struct AttributeTypeDef {
    int value_kind = kValString;
    std::optional<std::string> default_value;
    std::optional<std::string> lower;
    bool lower_exclusive = false;
    std::optional<std::string> upper;
    bool upper_exclusive = false;
    std::vector<std::string> enum_values;
    bool operator==(const AttributeTypeDef&) const = default;
};

struct TriggerAction {
    int kind = 0;            // 0-6; 5 UNIX command, 6 Windows command
    std::string text;        // stored exactly as given
    bool operator==(const TriggerAction&) const = default;
};

struct TriggerRestriction {
    int first = 0;           // meta-type of the restricting type (13, 14)
    std::int64_t second = 0; // that type's dbid
    bool operator==(const TriggerRestriction&) const = default;
};

// A trigger type's definition. `operations` are operation numbers 1-112.
struct TriggerTypeDef {
    bool first_flag = false;   // fires before the operation (else after it)
    bool second_flag = false;  // applies to every element (else only where attached)
    int first_value = 0;
    int second_value = 0;
    std::vector<int> operations;
    std::vector<TriggerAction> actions;
    std::vector<std::string> users;
    std::vector<TriggerRestriction> restrictions;
    bool operator==(const TriggerTypeDef&) const = default;
};

// occurs, globalness and master kind are the platform's small enumerations
// (occurs 0-3, globalness 0-3, master kind 0-2).
struct TypeRecord {
    ObjectRecord object;
    int occurs = 0;
    int globalness = 0;
    int master_kind = 0;
    std::string comment;
    // element types
    std::string manager;
    Dbid supertype = 0;
    bool ptime = false;
    int merge_type = 0;
    // hyperlink types
    int from_occurs = 0;
    int to_occurs = 0;
    std::vector<Dbid> attribute_types;
    // attribute types
    AttributeTypeDef attribute;
    // trigger types
    TriggerTypeDef trigger;

    Dbid dbid() const { return object.dbid; }
    const std::string& name() const { return object.name; }
};

// One end of a hyperlink in another (or the same) VOB: the end VOB's replica
// UUID and the object's dbid there.
struct ObjectRef {
    Uuid vob;        // null: the hyperlink's own VOB
    Dbid dbid = 0;   // 0: no object at this end
    bool operator==(const ObjectRef&) const = default;
};

struct HyperlinkRecord {
    Dbid dbid = 0;
    Oid oid;
    Dbid type = 0;           // hyperlink type in this VOB
    std::string type_name;
    ObjectRef from;          // from-object; always in this VOB in practice
    ObjectRef to;            // to-object (dbid 0 when the link ends in a text)
    std::string from_text;
    std::string to_text;
};

struct LockRecord {
    Dbid object = 0;
    bool obsolete = false;
    std::vector<std::string> exempt_users;
    std::int64_t event = 0;
};

struct LabelRecord {
    Dbid version = 0;
    Dbid lbtype = 0;
    std::string name;
};

}  // namespace morvex
