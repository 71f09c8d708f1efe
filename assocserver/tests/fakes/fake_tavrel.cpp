#include "fake_tavrel.h"

#include <algorithm>

#include "com/bstr_text.h"
#include "tavrel/automation/interfaces.h"
#include "win/text.h"

namespace fakes {
namespace {

std::u16string u16(const std::string& s) { return win::utf8_to_utf16(s); }
std::string u8(std::u16string_view s) { return win::utf16_to_utf8(s); }

// Reads arguments in the order the vector holds them. A list that is too short becomes
// DISP_E_BADPARAMCOUNT instead of an index past the end.
std::u16string arg_text(const std::vector<com::Variant>& args, size_t i) {
    if (i >= args.size()) throw TestFault{u"missing argument", DISP_E_BADPARAMCOUNT};
    return args[i].as_bstr().str();
}

// The refusal flag is not looked at here, so operations that answer with a text must test it
// before they call this.
[[noreturn]] void raise(const TvFault& fault) { throw TestFault{fault.text, E_FAIL}; }

// Holds the Tracker by reference, so the tracker has to outlive each object it hands out.
class TvObject : public FakeDispatch {
public:
    TvObject(Tracker& tracker, std::vector<IID> answers) : FakeDispatch(std::move(answers)), tracker_(tracker) {}

protected:
    Tracker& tracker_;
};

// Consumes the caller's reference, so pass a freshly created object. A borrowed pointer would lose
// a reference that its owner still counts on.
com::Variant object_variant(IDispatch* object) {
    com::Variant v(object);
    object->Release();  // the Variant holds the one reference
    return v;
}

// Stores the dbid and field name rather than a value. A field object fetched before an edit
// therefore shows the working copy while the record is open and the committed value afterwards.
class FieldObject : public TvObject {
public:
    FieldObject(Tracker& t, int dbid, std::u16string field) : TvObject(t, {IID_ITvField}), dbid_(dbid), field_(std::move(field)) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>&) override {
        ++tracker_.calls;
        TvRecord& r = tracker_.Record(dbid_);
        // This fault strikes when the value is read. The "Field" fault in RecordObject strikes
        // earlier, when the field object is requested, so a test can fail either step alone.
        if (auto f = tracker_.Check("FieldValue", r.type, field_)) raise(*f);
        auto& texts = r.editing ? r.edit_texts : r.texts;
        auto& lists = r.editing ? r.edit_lists : r.lists;
        // A field is a list if its key exists, even when it has no entries. This relies on
        // NewRecord creating a key for each list field of the type.
        bool is_list = lists.count(field_) != 0;
        if (id == 7) {
            if (!is_list) return com::Variant(std::u16string_view(texts[field_]));
            std::u16string joined;
            // Entries are joined by a line feed with none at the end: the entries "3" and "4" read
            // as "3\n4", and an empty list as an empty text.
            for (auto& item : lists[field_]) joined += (joined.empty() ? u"" : u"\n") + item;
            return com::Variant(std::u16string_view(joined));
        }
        if (id == 8) {
            if (!is_list) return com::Variant(std::u16string_view(texts[field_]));
            auto& items = lists[field_];
            // An empty list answers an empty Variant, not an array of length zero, so callers must
            // handle both shapes.
            if (items.empty()) return com::Variant();
            SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(items.size()));
            for (LONG i = 0; i < LONG(items.size()); ++i) {
                com::Variant item(std::u16string_view(items[size_t(i)]));
                // SafeArrayPutElement stores a copy of the VARIANT, so the local item can be
                // destroyed at the end of each pass.
                SafeArrayPutElement(array, &i, static_cast<VARIANT*>(&item));
            }
            return com::Variant::from_array(array);
        }
        throw TestFault{u"unknown field member", DISP_E_MEMBERNOTFOUND};
    }

private:
    int dbid_;
    std::u16string field_;
};

class DatabaseObject : public TvObject {
public:
    explicit DatabaseObject(Tracker& t) : TvObject(t, {IID_ITvDatabase}) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>&) override {
        ++tracker_.calls;
        if (id == 1) return com::Variant(u"SAMPL");
        throw TestFault{u"unknown database member", DISP_E_MEMBERNOTFOUND};
    }
};

struct QueryState {
    std::u16string type;
    std::vector<std::u16string> columns;
    std::vector<std::pair<std::u16string, std::u16string>> conditions;
};

class FilterObject : public TvObject {
public:
    FilterObject(Tracker& t, std::shared_ptr<QueryState> q) : TvObject(t, {IID_ITvFilterNode}), query_(std::move(q)) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>& args) override {
        ++tracker_.calls;
        if (id != 2) throw TestFault{u"unknown filter member", DISP_E_MEMBERNOTFOUND};
        // Argument 0 is the field and argument 2 the value. Argument 1 is not read:
        // ResultSetObject applies each condition as equality, and all of them must hold.
        query_->conditions.emplace_back(arg_text(args, 0), arg_text(args, 2));
        return {};
    }

private:
    std::shared_ptr<QueryState> query_;
};

class QueryObject : public TvObject {
public:
    QueryObject(Tracker& t, std::u16string type) : TvObject(t, {IID_ITvQueryDef}), query(std::make_shared<QueryState>()) {
        query->type = std::move(type);
    }
    com::Variant Call(DISPID id, const std::vector<com::Variant>& args) override {
        ++tracker_.calls;
        if (auto f = tracker_.Check("Query", query->type, u"")) raise(*f);
        if (id == 9) {
            query->columns.push_back(arg_text(args, 0));
            return {};
        }
        if (id == 10) return object_variant(new FilterObject(tracker_, query));
        throw TestFault{u"unknown query member", DISP_E_MEMBERNOTFOUND};
    }
    std::shared_ptr<QueryState> query;
};

class ResultSetObject : public TvObject {
public:
    ResultSetObject(Tracker& t, std::shared_ptr<QueryState> q) : TvObject(t, {IID_ITvResultSet}), query_(std::move(q)) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>& args) override {
        ++tracker_.calls;
        if (auto f = tracker_.Check("Query", query_->type, u"")) raise(*f);
        if (id == 6) {
            rows_.clear();
            std::string logged = u8(query_->type);
            for (auto& column : query_->columns) logged += " " + u8(column);
            for (auto& [field, value] : query_->conditions) logged += " " + u8(field) + "=" + u8(value);
            tracker_.queries.push_back(logged);
            for (int dbid : tracker_.OfType(query_->type)) {
                TvRecord& r = tracker_.Record(dbid);
                bool all = true;
                for (auto& [field, value] : query_->conditions) {
                    // A list field holds the value among its items.
                    auto list = r.lists.find(field);
                    all = all && (list != r.lists.end()
                                      ? std::find(list->second.begin(), list->second.end(), value) != list->second.end()
                                      : r.texts[field] == value);
                }
                if (all) rows_.push_back(dbid);
            }
            position_ = -1;
            return {};
        }
        if (id == 5) return com::Variant(int(++position_ < int(rows_.size()) ? 1 : 0));
        if (id == 4) {
            size_t column = size_t(args.at(0).as_long());
            TvRecord& r = tracker_.Record(rows_.at(size_t(position_)));
            std::u16string path = column >= 1 && column <= query_->columns.size() ? query_->columns[column - 1] : u"";
            if (path == u"dbid") return com::Variant(std::u16string_view(u16(std::to_string(r.dbid))));
            if (path == u"id") return com::Variant(std::u16string_view(r.display));
            throw TestFault{u"no such column"};
        }
        throw TestFault{u"unknown result member", DISP_E_MEMBERNOTFOUND};
    }

private:
    std::shared_ptr<QueryState> query_;
    std::vector<int> rows_;
    int position_ = -1;
};

class RecordObject;
// Declared ahead because sessions and records create each other. SessionObject::Call is defined
// after RecordObject since it needs the complete class for its dynamic_cast.
com::Variant record_variant(Tracker& t, int dbid);

class SessionObject : public TvObject {
public:
    explicit SessionObject(Tracker& t) : TvObject(t, {IID_EktSession}) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>& args) override;
};

class RecordObject : public TvObject {
public:
    RecordObject(Tracker& t, int dbid) : TvObject(t, {IID_EktEntity}), dbid(dbid) {}
    com::Variant Call(DISPID id, const std::vector<com::Variant>& args) override {
        ++tracker_.calls;
        TvRecord& r = tracker_.Record(dbid);
        switch (id) {
            case 3: return com::Variant(std::u16string_view(r.type));
            case 11: return com::Variant(std::u16string_view(r.display));
            case 20: return object_variant(new SessionObject(tracker_));
            case 29: {
                std::u16string field = arg_text(args, 0);
                // The hook is asked before the schema, so an injected failure wins over the "no
                // field" error.
                if (auto f = tracker_.Check("Field", r.type, field)) raise(*f);
                auto texts = tracker_.text_fields(r.type), lists = tracker_.list_fields(r.type);
                // Looks in the schema, not in the record's own maps. A tracker built without the
                // integration schema therefore reports mx_change_set as missing on a defect.
                if (std::find(texts.begin(), texts.end(), field) == texts.end() &&
                    std::find(lists.begin(), lists.end(), field) == lists.end())
                    throw TestFault{u"no field " + field};
                return object_variant(new FieldObject(tracker_, dbid, field));
            }
            case 9:
            case 27:
            case 28: {
                std::u16string field = arg_text(args, 0);
                std::u16string value = arg_text(args, 1);
                // Set, AddList and DeleteList share one protocol: an empty text means success, a
                // non-empty one is a refusal with its reason, and a fault that is not a refusal is
                // thrown. Callers have to check the text as well as the HRESULT.
                const char* op = id == 9 ? "Set" : id == 27 ? "AddList" : "DeleteList";
                if (auto f = tracker_.Check(op, r.type, field)) {
                    if (!f->refusal) raise(*f);
                    return com::Variant(std::u16string_view(f->text));
                }
                if (!r.editing) return com::Variant(u"the record is not being edited");
                if (id == 9) {
                    r.edit_texts[field] = value;
                } else if (id == 27) {
                    r.edit_lists[field].push_back(value);
                } else {
                    auto& items = r.edit_lists[field];
                    // Removes the first equal entry only; if AddList stored a value twice, one
                    // copy remains.
                    auto it = std::find(items.begin(), items.end(), value);
                    if (it == items.end()) return com::Variant(u"the value is not in the list");
                    items.erase(it);
                }
                return com::Variant(u"");
            }
            case 26: {
                // Changes nothing on the record, and Commit does not require that it was called.
                if (auto f = tracker_.Check("Validate", r.type, r.display)) {
                    if (!f->refusal) raise(*f);
                    return com::Variant(std::u16string_view(f->text));
                }
                return com::Variant(u"");
            }
            case 25: {
                // A failed or refused commit returns before anything is copied. The record stays
                // under edit with its working copy intact and counts in open_edits() until it is
                // reverted.
                if (auto f = tracker_.Check("Commit", r.type, r.display)) {
                    if (!f->refusal) raise(*f);
                    return com::Variant(std::u16string_view(f->text));
                }
                if (!r.editing) return com::Variant(u"the record is not being edited");
                r.texts = r.edit_texts;
                r.lists = r.edit_lists;
                r.editing = false;
                // Makes a new record visible to Find and OfType; for a record committed earlier it
                // changes nothing.
                r.committed = true;
                tracker_.log.push_back("commit " + u8(r.type) + " " + u8(r.display));
                return com::Variant(u"");
            }
            case 6: {
                if (auto f = tracker_.Check("Revert", r.type, r.display)) raise(*f);
                tracker_.log.push_back("revert " + u8(r.type) + " " + u8(r.display));
                // The working copies are left as they are, because the next Edit overwrites them.
                // A new record that is reverted stays in the map uncommitted, so lookups by name
                // and queries skip it.
                r.editing = false;
                return {};
            }
        }
        throw TestFault{u"unknown record member", DISP_E_MEMBERNOTFOUND};
    }
    int dbid;
};

com::Variant record_variant(Tracker& t, int dbid) { return object_variant(new RecordObject(t, dbid)); }

com::Variant SessionObject::Call(DISPID id, const std::vector<com::Variant>& args) {
    ++tracker_.calls;
    switch (id) {
        case 12: {
            std::u16string type = arg_text(args, 0), name = arg_text(args, 1);
            if (auto f = tracker_.Check("Get", type, name)) raise(*f);
            TvRecord* r = tracker_.Find(type, name);
            if (!r) {
                // As the tracker: a known type without that record, or an unknown type.
                bool known = type == u"defect" || type == u"mx_change_set" || type == u"mx_vob_object";
                throw TestFault{u"no " + type + u" record " + name, known ? TAVREL_E_NORECORD : E_FAIL};
            }
            return record_variant(tracker_, r->dbid);
        }
        case 8: {
            std::u16string type = arg_text(args, 0);
            if (auto f = tracker_.Check("New", type, u"")) raise(*f);
            return record_variant(tracker_, tracker_.NewRecord(type));
        }
        case 9: {
            com::Ptr<IDispatch> object = args.at(0).as_object<IDispatch>();
            auto* record = dynamic_cast<RecordObject*>(static_cast<FakeDispatch*>(object.get()));
            if (!record) throw TestFault{u"not a record"};
            TvRecord& r = tracker_.Record(record->dbid);
            std::u16string action = arg_text(args, 1);
            if (auto f = tracker_.Check("Edit", r.type, action)) raise(*f);
            auto acts = tracker_.actions(r.type);
            if (std::find(acts.begin(), acts.end(), action) == acts.end())
                throw TestFault{u"action " + action + u" is not defined"};
            if (r.editing) throw TestFault{u"the record is being edited by another user"};
            r.editing = true;
            r.edit_texts = r.texts;
            r.edit_lists = r.lists;
            tracker_.log.push_back("edit " + u8(r.type) + " " + u8(r.display) + " " + u8(action));
            return {};
        }
        case 30: {
            std::u16string type = arg_text(args, 0);
            return object_variant(new QueryObject(tracker_, type));
        }
        case 10: {
            com::Ptr<IDispatch> object = args.at(0).as_object<IDispatch>();
            auto* query = dynamic_cast<QueryObject*>(static_cast<FakeDispatch*>(object.get()));
            if (!query) throw TestFault{u"not a query"};
            return object_variant(new ResultSetObject(tracker_, query->query));
        }
        case 31: return object_variant(new DatabaseObject(tracker_));
    }
    throw TestFault{u"unknown session member", DISP_E_MEMBERNOTFOUND};
}

// Log-on by slot.
class Wrapper : public SlotObject<ITvSessionWrapper> {
public:
    explicit Wrapper(Tracker& t) : tracker_(t) {}
    HRESULT get_UserLoginName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DatabaseName(BSTR*) override { return E_NOTIMPL; }
    // The caller receives the session's initial reference and must release it. The pointer is
    // really an IDispatch under another type, so it may be used through IDispatch only.
    HRESULT get_EktSession(EktSession** session) override {
        *session = reinterpret_cast<EktSession*>(static_cast<IDispatch*>(new SessionObject(tracker_)));
        return S_OK;
    }
    HRESULT CreateAssociateDialog(ITvAssociateDialog**) override { return E_NOTIMPL; }
    HRESULT Logoff() override { return S_OK; }

private:
    ~Wrapper() override = default;
    Tracker& tracker_;
};

class Application : public SlotObject<ITvApplication> {
public:
    HRESULT get_Version(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetSession(VARIANT a, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT h,
                       ITvSessionWrapper** wrapper) override {
        *wrapper = nullptr;
        Tracker* t = current_tracker();
        ++t->calls;
        // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. The
        // arguments between the first and the last are not examined.
        if (a.vt != VT_ERROR || h.vt != VT_ERROR || a.scode != DISP_E_PARAMNOTFOUND) return E_INVALIDARG;
        if (FAILED(t->logon_error)) return FailWith(t->logon_error, u"log-on refused");
        // Success with a null wrapper is a separate outcome from logon_error, which is tested
        // first.
        if (t->logon_fails) return S_OK;
        *wrapper = new Wrapper(*t);
        return S_OK;
    }

private:
    ~Application() override = default;
};

}  // namespace

Tracker*& current_tracker() {
    static Tracker* tracker = nullptr;
    return tracker;
}

// The class can be created for as long as this object exists. The header only declares the type,
// so Tracker's destructor has to be defined below this point for unique_ptr to delete it.
struct Tracker::Registration {
    ClassRegistration logon{CLSID_TavrelApplication, [] { return static_cast<IUnknown*>(new Application()); }};
};

Tracker::Tracker(bool integration_schema) : integration_schema_(integration_schema) {}

Tracker::~Tracker() {
    registration_.reset();
    // Another tracker may have registered since, and its pointer must not be cleared.
    if (current_tracker() == this) current_tracker() = nullptr;
}

void Tracker::RegisterLogon() {
    current_tracker() = this;
    registration_ = std::make_unique<Registration>();
}

void Tracker::Reset() {
    records_.clear();
    by_name_.clear();
    next_dbid_ = 1;
    next_defect_ = 1;
    fault = nullptr;
    log.clear();
    queries.clear();
    calls = 0;
    logon_fails = false;
    logon_error = S_OK;
    if (registration_) registration_->logon.factory()->fail_with = S_OK;
}

void Tracker::FailLogonCreation(HRESULT hr) { registration_->logon.factory()->fail_with = hr; }

// All types draw from one dbid counter, while defects also have their own: a defect, a change set
// and another defect get dbids 1, 2, 3 and the names SAMPL00000001, 2, SAMPL00000002.
int Tracker::NewRecord(std::u16string type) {
    TvRecord r;
    r.dbid = next_dbid_++;
    r.type = std::move(type);
    if (r.type == u"defect") {
        std::string digits = std::to_string(next_defect_++);
        // Pads to eight digits: 12 has two, so six zeros go in front and the name is
        // SAMPL00000012.
        r.display = u"SAMPL" + u16(std::string(8 - digits.size(), '0') + digits);
    } else {
        r.display = u16(std::to_string(r.dbid));
    }
    // Indexing creates an empty entry, which is how a field exists before anything is written to
    // it.
    for (auto& f : text_fields(r.type)) r.texts[f];
    for (auto& f : list_fields(r.type)) r.lists[f];
    r.editing = true;
    r.edit_texts = r.texts;
    r.edit_lists = r.lists;
    log.push_back("new " + u8(r.type) + " " + u8(r.display));
    int dbid = r.dbid;
    // Must come before the move below, which empties the type and display that form the key.
    by_name_[{r.type, r.display}] = dbid;
    records_[dbid] = std::move(r);
    return dbid;
}

int Tracker::AddDefect(std::u16string headline) {
    return AddCommitted(u"defect", {{u"headline", std::move(headline)}});
}

int Tracker::AddCommitted(std::u16string type, std::map<std::u16string, std::u16string> texts,
                          std::map<std::u16string, std::vector<std::u16string>> lists, int dbid) {
    // A requested dbid only raises the counter. With the counter at 2, asking for 10 gives 10;
    // with it at 12, asking for 10 gives 12, so use the returned id.
    if (dbid) next_dbid_ = std::max(next_dbid_, dbid);
    int id = NewRecord(std::move(type));
    TvRecord& r = records_[id];
    for (auto& [k, v] : texts) r.edit_texts[k] = v;
    for (auto& [k, v] : lists) r.edit_lists[k] = v;
    r.texts = r.edit_texts;
    r.lists = r.edit_lists;
    r.editing = false;
    r.committed = true;
    // Drops the whole log, not just the line NewRecord wrote, so add fixtures before the calls
    // whose log is compared.
    log.clear();
    return id;
}

TvRecord* Tracker::Find(std::u16string_view type, std::u16string_view display) {
    auto it = by_name_.find({std::u16string(type), std::u16string(display)});
    if (it == by_name_.end()) return nullptr;
    TvRecord& r = records_.at(it->second);
    return r.committed ? &r : nullptr;
}

// Ids come in ascending order, because the map is keyed by dbid.
std::vector<int> Tracker::OfType(std::u16string_view type) const {
    std::vector<int> ids;
    for (auto& [id, r] : records_)
        if (r.committed && r.type == type) ids.push_back(id);
    return ids;
}

// Includes new records that were never committed nor reverted.
int Tracker::open_edits() const {
    int n = 0;
    for (auto& [id, r] : records_) n += r.editing ? 1 : 0;
    return n;
}

com::Ptr<IDispatch> Tracker::Session() {
    return com::Ptr<IDispatch>::Attach(new SessionObject(*this));
}

com::Ptr<IDispatch> Tracker::RecordObject(int dbid) {
    // The namespace is needed because the member function hides the class of the same name.
    return com::Ptr<IDispatch>::Attach(new fakes::RecordObject(*this, dbid));
}

std::optional<TvFault> Tracker::Check(const std::string& op, std::u16string_view type, std::u16string_view detail) {
    // Without a hook nothing fails; calling an empty std::function would throw.
    if (!fault) return std::nullopt;
    return fault(TvCall{op, std::u16string(type), std::u16string(detail)});
}

std::vector<std::u16string> Tracker::text_fields(std::u16string_view type) const {
    if (type == u"defect") {
        if (!integration_schema_) return {u"headline"};
        return {u"headline", u"mx_change_set"};
    }
    if (type == u"mx_vob_object") return {u"vob_family_uuid", u"object_oid", u"name"};
    return {};
}

std::vector<std::u16string> Tracker::list_fields(std::u16string_view type) const {
    if (type == u"mx_change_set") return {u"objects"};
    return {};
}

// Action names are compared exactly, so "modify" on a defect and "Modify" on a version record are
// not interchangeable.
std::vector<std::u16string> Tracker::actions(std::u16string_view type) const {
    if (type == u"defect") return {u"modify"};
    if (type == u"mx_change_set") return {u"Add", u"Remove"};
    if (type == u"mx_vob_object") return {u"Modify"};
    return {};
}

}  // namespace fakes
