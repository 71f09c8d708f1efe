/*
 * Parses schema descriptions and answers lookups in a schema. The parser checks the shape of each
 * statement and keeps its words with the line number; it does not check whether the record types
 * and fields named there exist. Lookups return the first match, and a name that is not found gives
 * either an empty result or, in the variants that require it, a StoreError.
 */
#include "tavrel/store/schema.h"

#include <algorithm>
#include <sstream>

#include "tavrel/store/error.h"

namespace tavrel {
namespace {

struct KindName {
    FieldKind kind;
    const char* name;
};
// Both conversions read this table, so a new kind needs a row here. Without one it is shown as "?"
// and no schema description can name it.
constexpr KindName kKinds[] = {
    {FieldKind::ShortText, "short_text"}, {FieldKind::LongText, "long_text"}, {FieldKind::Number, "number"},
    {FieldKind::Date, "date"},           {FieldKind::User, "user"},          {FieldKind::Reference, "reference"},
    {FieldKind::ReferenceList, "reference_list"},
};

}  // namespace

const char* field_kind_name(FieldKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::optional<FieldKind> field_kind_from_name(const std::string& name) {
    for (const auto& k : kKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

// The pointer leads into the fields of this definition and must not be used after they change or
// go away.
const FieldDef* RecordTypeDef::field(const std::string& name) const {
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

bool RecordTypeDef::has_action(const std::string& name) const {
    return std::find(actions.begin(), actions.end(), name) != actions.end();
}

const RecordTypeDef* Schema::record_type(const std::string& name) const {
    for (const auto& t : types_)
        if (t.name == name) return &t;
    return nullptr;
}

const RecordTypeDef& Schema::require_type(const std::string& name) const {
    const RecordTypeDef* t = record_type(name);
    if (!t) throw StoreError("unknown record type '" + name + "'");
    return *t;
}

const FieldDef& Schema::require_field(const std::string& type, const std::string& field) const {
    const FieldDef* f = require_type(type).field(field);
    if (!f) throw StoreError("record type '" + type + "' has no field '" + field + "'");
    return *f;
}

// The package name doubles as the parser's state: while it is empty the next statement has to be
// the package line. A second package line later on is refused as an unknown statement.
SchemaPackage parse_schema_package(const std::string& text) {
    SchemaPackage package;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message matches the text.
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words_in(line);
        std::vector<std::string> words;
        for (std::string w; words_in >> w;) words.push_back(w);
        if (words.empty()) continue;
        auto bad = [&](const std::string& why) {
            throw StoreError("schema description line " + std::to_string(number) + ": " + why);
        };
        // Refers into words, so it must not be used after words is moved into the package below.
        const std::string& verb = words[0];
        if (package.name.empty()) {
            if (verb != "package" || words.size() != 3) bad("expected 'package <name> <revision>'");
            package.name = words[1];
            try {
                package.revision = std::stoi(words[2]);
            } catch (const std::exception&) {
                bad("the revision must be a number");
            }
            continue;
        }
        if (verb == "recordtype") {
            if (words.size() != 3 || (words[2] != "request" && words[2] != "auxiliary"))
                bad("expected 'recordtype <name> request|auxiliary'");
        } else if (verb == "field") {
            if (words.size() < 4 || words.size() > 6) bad("expected 'field <type> <name> <kind> [<ref type>] [required]'");
            auto kind = field_kind_from_name(words[3]);
            if (!kind) bad("unknown field kind '" + words[3] + "'");
            bool ref = *kind == FieldKind::Reference || *kind == FieldKind::ReferenceList;
            // A reference field has five words because it names its record type, the other kinds
            // have four. One more word is allowed if it is "required": "field defect title
            // short_text required" has 4 + 1 words and passes, any other fifth word there is
            // refused.
            std::size_t expected = ref ? 5 : 4;
            bool required = words.size() == expected + 1 && words.back() == "required";
            if (words.size() != expected && !required)
                bad(ref ? "a reference field names its record type" : "unexpected words after the field kind");
        } else if (verb == "action") {
            if (words.size() != 3) bad("expected 'action <type> <name>'");
        } else if (verb == "form") {
            if (words.size() != 4) bad("expected 'form <type> <form> <field>'");
        } else {
            bad("unknown statement '" + verb + "'");
        }
        package.lines.push_back({number, std::move(words)});
    }
    if (package.name.empty()) throw StoreError("the schema description is empty");
    return package;
}

}  // namespace tavrel
