// A client of the tracker's automation server in a process of its own: it
// logs on as the association server does (vtable slots 8 and 9 with eight
// missing arguments) and makes the change-set calls by DISPID, in the order
// the association server makes them. Prints what it committed.
//   automation_client add <type> <id> <vob uuid> <object id> <name>
//   automation_client remove <type> <id> <vob uuid> <object id>
//   automation_client count <type> <id>      the change set's size, as the query wizard reads it
#include <iostream>
#include <string>
#include <vector>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "tavrel/automation/interfaces.h"
#include "win/text.h"

namespace {

using com::Ptr;
using com::Variant;

// Adds, removes or counts version entries in a request's change set, using nothing but automation
// calls. main logs on, fetches the request and builds a ChangeSet, which follows the request's
// mx_change_set field to the change set and loads its entries. add and remove then use find to
// locate entries of the same version. Records are committed from the inside out: the version
// before the change set that lists it, and a new change set before the request that points to it.
// The numbers in com::call are the DISPIDs from typelib.cpp.
std::u16string w(const std::string& s) { return win::utf8_to_utf16(s); }
std::string text(const Variant& v) { return v.as_bstr().utf8(); }
Ptr<IDispatch> object(const Variant& v) { return v.as_object<IDispatch>(); }

// A field-value operation or validation: a non-empty text is a refusal.
void expect_done(const Variant& result, const std::string& what) {
    std::string why = text(result);
    if (!why.empty()) throw std::runtime_error(what + " refused: " + why);
}

// Validates (26) before committing (25); a refusal throws, so a record that fails validation is
// not committed. The line printed holds the record's type (3) and display name (11).
void commit(IDispatch* record, const std::string& label) {
    expect_done(com::call(record, 26), "validating " + label);
    expect_done(com::call(record, 25), "committing " + label);
    std::cout << "commit " << text(com::call(record, 3)) << " " << text(com::call(record, 11)) << "\n";
}

struct Identity {
    std::string uuid, oid, name;
};

class ChangeSet {
public:
    // An empty mx_change_set field means the request has no change set yet. change_set_ and
    // objects_ then stay null, which add takes as the sign to create one.
    explicit ChangeSet(Ptr<IDispatch> request) : request_(std::move(request)) {
        session_ = object(com::call(request_, 20));
        std::string name = text(com::call(object(com::call(request_, 29, {Variant(u"mx_change_set")})), 7));
        if (!name.empty()) {
            change_set_ = object(com::call(session_, 12, {Variant(u"mx_change_set"), Variant(w(name))}));
            objects_ = object(com::call(change_set_, 29, {Variant(u"objects")}));
            load();
        }
    }

    // Reads the entries again through the field object kept in objects_, replacing the earlier
    // list. A field without entries arrives as VT_EMPTY and not as an empty array.
    void load() {
        Variant value = com::call(objects_, 8);
        entries_.clear();
        if (value.vt == VT_EMPTY) return;
        if (value.vt != (VT_ARRAY | VT_VARIANT)) throw std::runtime_error("objects is not an array of VARIANT");
        // These start values describe an empty range, so the loop does nothing if the bounds
        // cannot be read. The upper bound is inclusive: bounds 0 and 2 give three entries.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(value.parray, 1, &lower);
        SafeArrayGetUBound(value.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            Variant item;
            SafeArrayGetElement(value.parray, &i, item.put());
            entries_.push_back(text(item));
        }
    }

    // Costs seven calls to the server for one entry: one to fetch the record, then two for each of
    // the three fields.
    Identity identity(const std::string& entry) {
        Ptr<IDispatch> v = object(com::call(session_, 12, {Variant(u"mx_vob_object"), Variant(w(entry))}));
        auto field = [&](const char16_t* name) { return text(com::call(object(com::call(v, 29, {Variant(name)})), 7)); };
        return {field(u"vob_family_uuid"), field(u"object_oid"), field(u"name")};
    }

    // Every entry of the version: one by one below five entries, else through a query.
    std::vector<std::string> find(const Identity& id) {
        std::vector<std::string> found;
        // The name is left out of the comparison, because add looks for entries whose name may
        // have changed and remove passes an empty one.
        auto same = [&](const std::string& e) {
            Identity other = identity(e);
            return other.uuid == id.uuid && other.oid == id.oid;
        };
        if (entries_.size() < 5) {
            for (const auto& e : entries_)
                if (same(e)) found.push_back(e);
            return found;
        }
        std::cout << "query path\n";
        Ptr<IDispatch> query = object(com::call(session_, 30, {Variant(u"mx_vob_object")}));
        // dbid is the only column, so it is column 1 when the rows are read below.
        com::call(query, 9, {Variant(u"dbid")});
        Ptr<IDispatch> node = object(com::call(query, 10, {Variant(1)}));
        // Both conditions go to the same node. They must be in place before the result set is
        // made, since that takes its own copy of the definition.
        com::call(node, 2, {Variant(u"object_oid"), Variant(1), Variant(w(id.oid))});
        com::call(node, 2, {Variant(u"vob_family_uuid"), Variant(1), Variant(w(id.uuid))});
        Ptr<IDispatch> rows = object(com::call(session_, 10, {Variant(query.get())}));
        com::call(rows, 6);
        while (com::call(rows, 5).as_long() == 1) {
            std::string dbid = text(com::call(rows, 4, {Variant(1)}));
            for (const auto& e : entries_)
                if (e.compare(0, dbid.size(), dbid) == 0 && same(e)) found.push_back(e);
        }
        return found;
    }

    void add(const Identity& id) {
        if (!change_set_) {
            // A first association: an empty change set, committed and named
            // by the committed request, before any version record is made.
            com::call(session_, 9, {Variant(request_.get()), Variant(u"modify")});
            change_set_ = object(com::call(session_, 8, {Variant(u"mx_change_set")}));
            commit(change_set_, "the change set");
            expect_done(com::call(request_, 9, {Variant(u"mx_change_set"), com::call(change_set_, 11)}),
                        "mx_change_set");
            commit(request_, "the request");
            objects_ = object(com::call(change_set_, 29, {Variant(u"objects")}));
        }
        std::vector<std::string> found = find(id);
        for (const auto& e : found) rename(e, id.name);
        if (!found.empty()) return;
        com::call(session_, 9, {Variant(change_set_.get()), Variant(u"Add")});
        Ptr<IDispatch> version = object(com::call(session_, 8, {Variant(u"mx_vob_object")}));
        expect_done(com::call(version, 9, {Variant(u"vob_family_uuid"), Variant(w(id.uuid))}), "vob_family_uuid");
        expect_done(com::call(version, 9, {Variant(u"object_oid"), Variant(w(id.oid))}), "object_oid");
        expect_done(com::call(version, 9, {Variant(u"name"), Variant(w(id.name))}), "name");
        commit(version, "the version record");
        expect_done(com::call(change_set_, 27, {Variant(u"objects"), com::call(version, 11)}), "objects");
        commit(change_set_, "the change set");
    }

    void rename(const std::string& entry, const std::string& name) {
        Ptr<IDispatch> v = object(com::call(session_, 12, {Variant(u"mx_vob_object"), Variant(w(entry))}));
        // An unchanged name returns before the edit starts, so no needless commit is made.
        if (text(com::call(object(com::call(v, 29, {Variant(u"name")})), 7)) == name) return;
        com::call(session_, 9, {Variant(v.get()), Variant(u"Modify")});
        expect_done(com::call(v, 9, {Variant(u"name"), Variant(w(name))}), "name");
        commit(v, "the version record");
    }

    void remove(const Identity& id) {
        if (!change_set_) return;
        com::call(session_, 9, {Variant(change_set_.get()), Variant(u"Remove")});
        // Loads the entries again now that the change set is under edit, so the search does not
        // rely on the list read at construction.
        load();
        std::vector<std::string> found = find(id);
        for (const auto& e : found) expect_done(com::call(change_set_, 28, {Variant(u"objects"), Variant(w(e))}), "objects");
        // With nothing to remove, Revert (6) gives up the edit started above instead of committing
        // an unchanged record.
        if (found.empty()) com::call(change_set_, 6);
        else commit(change_set_, "the change set");
    }

    long size() const { return change_set_ ? static_cast<long>(entries_.size()) : 0; }

private:
    Ptr<IDispatch> request_, session_, change_set_, objects_;
    std::vector<std::string> entries_;
};

// Uses the vtable for both calls, unlike the rest of the client, which goes by DISPID. Only the
// session is returned; the application and the wrapper are released on leaving.
Ptr<EktSession> log_on() {
    Ptr<ITvApplication> app;
    HRESULT hr = app.CreateInstance(CLSID_TavrelApplication);
    if (FAILED(hr)) throw com::AutomationError(hr);
    Ptr<ITvSessionWrapper> wrapper;
    Variant m = Variant::missing();
    com::call_slot(app.get(), &ITvApplication::GetSession, m, m, m, m, m, m, m, m, wrapper.put());
    // Checked on its own, because the call can come back without an error and still leave the
    // wrapper null.
    if (!wrapper) throw std::runtime_error("the log-on gave no session wrapper");
    Ptr<EktSession> session;
    com::call_slot(wrapper.get(), &ITvSessionWrapper::get_EktSession, session.put());
    return session;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) {
        std::cerr << "usage: automation_client add|remove|count <type> <id> [<uuid> <oid> [<name>]]\n";
        return 2;
    }
    CoInitialize(nullptr);
    int code = 0;
    // The COM pointers live inside this block, so they are released before CoUninitialize runs.
    try {
        Ptr<EktSession> session = log_on();
        Ptr<IDispatch> request = object(com::call(session.get(), 12, {Variant(w(args[1])), Variant(w(args[2]))}));
        ChangeSet change_set(request);
        // Each command needs its exact number of arguments; one too many or too few ends as "bad
        // arguments" with exit code 1, while fewer than three in all gave 2 above.
        if (args[0] == "add" && args.size() == 6) change_set.add({args[3], args[4], args[5]});
        else if (args[0] == "remove" && args.size() == 5) change_set.remove({args[3], args[4], ""});
        else if (args[0] == "count" && args.size() == 3) std::cout << change_set.size() << "\n";
        else throw std::runtime_error("bad arguments");
    } catch (const com::AutomationError& e) {
        std::cerr << "automation error " << std::hex << e.Error() << ": " << win::utf16_to_utf8(e.Description()) << "\n";
        code = 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        code = 1;
    }
    CoUninitialize();
    return code;
}
