#pragma once
// The schema of one tracker database: record types, their fields, actions and forms.
// Names of record types and fields are checked against it before any use, so
// nothing a caller passes ever reaches SQL text.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

enum class FieldKind {
    ShortText,      // one line, up to 254 characters
    LongText,       // any text
    Number,         // a whole number, kept as its decimal text
    Date,           // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"
    User,           // the login name of a user of the database; path ".login_name"/".fullname"
    Reference,      // the display name of a record of `ref_type`, or empty
    ReferenceList,  // an ordered list of display names of records of `ref_type`
};

// "short_text", "long_text", "number", "date", "user", "reference", "reference_list".
const char* field_kind_name(FieldKind kind);
std::optional<FieldKind> field_kind_from_name(const std::string& name);

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::ShortText;
    std::string ref_type;  // Reference and ReferenceList only
    bool required = false;  // validation refuses an empty value
};

// Request types (such as "defect") have ids made of the database's prefix and a
// sequence number ("SAMPL00000001"); auxiliary types have their dbid as id.
enum class RecordTypeKind { Request, Auxiliary };

struct RecordTypeDef {
    std::string name;
    RecordTypeKind kind = RecordTypeKind::Request;
    std::vector<FieldDef> fields;          // in definition order
    std::vector<std::string> actions;      // names, compared exactly ("modify" is not "Modify")
    std::map<std::string, std::vector<std::string>> forms;  // form name -> fields shown on it

    const FieldDef* field(const std::string& name) const;  // null when the type has none
    bool has_action(const std::string& name) const;
};

// Pseudo-fields every record answers in queries and reads: its id (display name) and dbid.
inline constexpr const char* kIdField = "id";
inline constexpr const char* kDbidField = "dbid";

class Schema {
public:
    const RecordTypeDef* record_type(const std::string& name) const;  // null when unknown
    const std::vector<RecordTypeDef>& record_types() const { return types_; }
    // Installed packages of schema changes, name -> revision.
    const std::map<std::string, int>& packages() const { return packages_; }
    // The schema's revision: one more with every package installed (the
    // tracker's own base schema is revision 1).
    int revision() const { return revision_; }

    // Throws StoreError naming the type when it is unknown.
    const RecordTypeDef& require_type(const std::string& name) const;
    // Throws StoreError naming the type and field when the field is unknown.
    const FieldDef& require_field(const std::string& type, const std::string& field) const;

    std::vector<RecordTypeDef> types_;
    std::map<std::string, int> packages_;
    int revision_ = 0;
};

// A schema package: the text of a schema description (the integration's is
// installed as tvschema.txt). Lines, with '#' comments:
//   package <name> <revision>
//   recordtype <name> request|auxiliary
//   field <type> <name> <kind> [<ref type>] [required]
//   action <type> <name>
//   form <type> <form> <field>       adds the field to an existing form
// `$RECORDTYPE` and `$FORM` stand for the request type and form it is applied to.
struct SchemaPackage {
    std::string name;
    int revision = 0;
    struct Line { int number; std::vector<std::string> words; };
    std::vector<Line> lines;  // everything after the package line, substitution not yet done
};

// Parses a schema description; throws StoreError with the line number on a bad line.
SchemaPackage parse_schema_package(const std::string& text);

// The integration's package as built into the tracker (same text as tvschema.txt).
const std::string& integration_schema_text();

}  // namespace tavrel
