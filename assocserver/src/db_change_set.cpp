#include "db_change_set.h"

#include <algorithm>
#include <unordered_set>

#include "db_names.h"
#include "exception_msg.h"
#include "platform_calls.h"
#include "trace.h"
#include "win/text.h"

namespace tvmxint {

namespace {
// Lists of up to four entries are searched by reading every record; from five on, a query picks
// the candidates first.
constexpr size_t kQueryThreshold = 5;
}

CDbChangeSet::CDbChangeSet(IDispatch* request, std::u16string view_tag)
    : request_(request), view_tag_(std::move(view_tag)) {
    MethodTrace trace("CDbChangeSet::CDbChangeSet", this);
    CDbNames names;
    session_ = tavrel::RecordSession(request_.get());
    com::Ptr<IDispatch> field;
    try {
        field = tavrel::Field(request_.get(), names.GetChangeSetFieldName());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgNotConfigured, {DatabaseName(), ErrorText(error)});
    }
    // An empty field is a normal state, not an error: change_set_ stays null and the list empty
    // until Add creates a change set.
    std::u16string change_set_name = tavrel::FieldText(field.get());
    if (!change_set_name.empty()) OpenChangeSet(change_set_name);
}

// Shared by the constructor and Add. The two steps have separate handlers because a change set
// that cannot be opened and a missing field in it are reported with different messages.
void CDbChangeSet::OpenChangeSet(const std::u16string& name) {
    CDbNames names;
    try {
        change_set_ = tavrel::GetEntity(session_.get(), names.GetChangeSetEntityName(), name);
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgChangeSetInaccessible, {RequestName(), ErrorText(error)});
    }
    try {
        objects_field_ = tavrel::Field(change_set_.get(), names.GetObjectLastFieldName());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgNotConfigured, {DatabaseName(), ErrorText(error)});
    }
    LoadVOBObjects();
}

std::u16string CDbChangeSet::DatabaseName() { return tavrel::DatabaseName(session_.get()); }
std::u16string CDbChangeSet::RequestName() { return tavrel::DisplayName(request_.get()); }

// Fills a local list and moves it into entries_ at the end, so a value of the wrong shape throws
// and leaves the earlier entries untouched.
void CDbChangeSet::LoadVOBObjects() {
    MethodTrace trace("CDbChangeSet::LoadVOBObjects", this);
    com::Variant value;
    try {
        value = tavrel::FieldVariant(objects_field_.get());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgReadChangeSet, {RequestName(), ErrorText(error)});
    }
    if (value.vt == VT_EMPTY) {
        // An empty list: no entries (also after the last one was removed).
        entries_.clear();
        return;
    }
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !value.parray || SafeArrayGetDim(value.parray) != 1)
        throw CExceptionMsg(kMsgTavrelUnexpected);
    // The starting values describe an empty range, so the loop does nothing if the bounds are not
    // filled in. Bounds 0 and 2 read three elements.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    std::vector<std::u16string> entries;
    for (LONG i = lower; i <= upper; ++i) {
        com::Variant element;
        if (FAILED(SafeArrayGetElement(value.parray, &i, element.put()))) continue;
        if (element.vt != VT_BSTR) throw CExceptionMsg(kMsgTavrelUnexpected);
        // A null BSTR is a valid empty string and has length 0, hence the substitute pointer. The
        // explicit length also keeps any embedded null characters.
        entries.emplace_back(element.bstrVal ? element.bstrVal : u"", SysStringLen(element.bstrVal));
    }
    entries_ = std::move(entries);
}

// Fetches the entry's record from the tracker on every call, so the cost of a search grows with
// the entries examined. Failing to reach the record or its fields counts as a configuration
// problem, failing to read their text as a read problem.
CDbVOBObject CDbChangeSet::GetVOBObject(size_t index) {
    MethodTrace trace("CDbChangeSet::GetVOBObject", this);
    CDbNames names;
    com::Ptr<IDispatch> uuid_field, oid_field, name_field;
    try {
        com::Ptr<IDispatch> record =
            tavrel::GetEntity(session_.get(), names.GetVOBObjectEntityName(), entries_.at(index));
        uuid_field = tavrel::Field(record.get(), names.GetVOBUUIDFieldName());
        oid_field = tavrel::Field(record.get(), names.GetObjectOIDFieldName());
        name_field = tavrel::Field(record.get(), names.GetLastNameFieldName());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgNotConfigured, {DatabaseName(), ErrorText(error)});
    }
    try {
        return CDbVOBObject(tavrel::FieldText(uuid_field.get()), tavrel::FieldText(oid_field.get()),
                            tavrel::FieldText(name_field.get()), view_tag_);
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgReadChangeSet, {RequestName(), ErrorText(error)});
    }
}

CDbVOBObject CDbChangeSet::Item(size_t index) {
    MethodTrace trace("CDbChangeSet::Item", this);
    return GetVOBObject(index);
}

// An edit can fail in two ways: the call raises an error, or it returns a non-empty refusal text.
// Either one aborts the guard's whole edit, including fields set earlier under it, and ends in the
// same message with the text in a different place.
void CDbChangeSet::FieldOperation(FieldOp op, IDispatch* record, std::u16string_view field,
                                  const com::Variant& value, CDbModifyEntity& guard) {
    // The message names the request whichever record was edited.
    auto revert = [&] {
        try {
            guard.AbortChanges();
        } catch (const com::AutomationError&) {
            // The refusal below is what the caller must see; a failed revert
            // leaves the edit to end with the session.
        }
    };
    std::u16string refusal;
    try {
        switch (op) {
            case FieldOp::kSet: refusal = tavrel::SetFieldValue(record, field, value); break;
            case FieldOp::kAdd: refusal = tavrel::AddFieldValue(record, field, value); break;
            case FieldOp::kDelete: refusal = tavrel::DeleteFieldValue(record, field, value); break;
        }
    } catch (const com::AutomationError& error) {
        revert();
        throw CExceptionMsg(kMsgEditFailed, {RequestName(), u"", ErrorText(error)});
    }
    if (!refusal.empty()) {
        revert();
        throw CExceptionMsg(kMsgEditFailed, {RequestName(), refusal, u""});
    }
}

void CDbChangeSet::SetField(IDispatch* record, std::u16string_view field, const com::Variant& value,
                            CDbModifyEntity& guard) {
    MethodTrace trace("CDbChangeSet::SetField", this);
    FieldOperation(FieldOp::kSet, record, field, value, guard);
}

void CDbChangeSet::AddToField(IDispatch* record, std::u16string_view field, const com::Variant& value,
                              CDbModifyEntity& guard) {
    MethodTrace trace("CDbChangeSet::AddToField", this);
    FieldOperation(FieldOp::kAdd, record, field, value, guard);
}

void CDbChangeSet::DeleteFromField(IDispatch* record, std::u16string_view field, const com::Variant& value,
                                   CDbModifyEntity& guard) {
    MethodTrace trace("CDbChangeSet::DeleteFromField", this);
    FieldOperation(FieldOp::kDelete, record, field, value, guard);
}

// Update mode edits the entry's own record under a guard of its own and leaves `guard` unused.
// Remove mode edits the change set under `guard`, and the caller has to commit it. Neither branch
// alters entries_, so the indexes of a running search stay valid.
void CDbChangeSet::ActOn(FindMode mode, size_t index, CDbModifyEntity& guard, std::u16string_view name) {
    if (mode == kUpdateMode) {
        UpdateLastKnownName(entries_[index], name);
    } else {
        CDbNames names;
        DeleteFromField(change_set_.get(), names.GetObjectLastFieldName(), com::Variant(entries_[index]), guard);
    }
}

bool CDbChangeSet::FindVOBObject(FindMode mode, const CDbVOBObject& identity, CDbModifyEntity& guard,
                                 std::u16string_view name) {
    MethodTrace trace("CDbChangeSet::FindVOBObject", this);
    bool found = false;
    // Entries are read from a copy: acting on one may change the list.
    const size_t count = entries_.size();
    if (count < kQueryThreshold) {
        for (size_t i = 0; i < count; ++i) {
            if (GetVOBObject(i) == identity) {
                ActOn(mode, i, guard, name);
                found = true;
            }
        }
        return found;
    }

    CDbNames names;
    const MessageId failure = mode == kUpdateMode ? kMsgUnexpectedAdd : kMsgUnexpectedRemove;
    com::Ptr<IDispatch> results;
    try {
        results = VersionRecords(identity, names.GetDbIdColumnName());
    } catch (const com::AutomationError&) {
        throw CExceptionMsg(failure);
    }
    // An entry's text begins with its record's dbid; one dbid may also begin
    // another ("5" and "50"), so every entry is acted on at most once.
    std::vector<bool> acted(count, false);
    std::vector<std::string> narrow_entries;
    narrow_entries.reserve(count);
    for (const auto& entry : entries_) narrow_entries.push_back(win::wide_to_narrow(entry));
    for (;;) {
        std::string dbid;
        try {
            if (tavrel::MoveNext(results.get()) != 1) break;
            dbid = win::wide_to_narrow(tavrel::ColumnValue(results.get(), 1).as_bstr().view());
        } catch (const com::AutomationError&) {
            throw CExceptionMsg(failure);
        }
        for (size_t i = 0; i < count; ++i) {
            if (acted[i] || narrow_entries[i].compare(0, dbid.size(), dbid) != 0) continue;
            if (GetVOBObject(i) == identity) {
                ActOn(mode, i, guard, name);
                acted[i] = true;
                found = true;
            }
        }
    }
    return found;
}

com::Ptr<IDispatch> CDbChangeSet::VersionRecords(const CDbVOBObject& identity, std::u16string_view column) {
    CDbNames names;
    com::Ptr<IDispatch> query = tavrel::BuildQuery(session_.get(), names.GetVOBObjectEntityName());
    tavrel::BuildField(query.get(), column);
    com::Ptr<IDispatch> filter = tavrel::BuildFilterOperator(query.get(), 1);
    tavrel::BuildFilter(filter.get(), names.GetObjectOIDFieldName(), 1, com::Variant(identity.object_oid));
    tavrel::BuildFilter(filter.get(), names.GetVOBUUIDFieldName(), 1, com::Variant(identity.vob_family_uuid));
    com::Ptr<IDispatch> results = tavrel::BuildResultSet(session_.get(), query.get());
    tavrel::Execute(results.get());
    return results;
}

void CDbChangeSet::UpdateLastKnownName(const std::u16string& entry, std::u16string_view name) {
    MethodTrace trace("CDbChangeSet::UpdateLastKnownName", this);
    CDbNames names;
    try {
        com::Ptr<IDispatch> record = tavrel::GetEntity(session_.get(), names.GetVOBObjectEntityName(), entry);
        com::Ptr<IDispatch> field = tavrel::Field(record.get(), names.GetLastNameFieldName());
        // An equal name ends the call before any edit begins, so adding the same version again
        // under the same name writes nothing.
        if (tavrel::FieldText(field.get()) == name) return;
        CDbModifyEntity guard;
        guard.BeginChanges(record.get(), names.GetVOBObejctModifyActionName());
        SetField(record.get(), names.GetLastNameFieldName(), com::Variant(name), guard);
        guard.CommitChanges();
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgRenameFailed, {name, ErrorText(error)});
    }
}

bool CDbChangeSet::ListedMeanwhile(const CDbVOBObject& identity, std::u16string_view name) {
    // Entries read before were not the version; only those added since can be.
    const std::unordered_set<std::u16string> before(entries_.begin(), entries_.end());
    LoadVOBObjects();
    bool found = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (before.count(entries_[i])) continue;
        if (GetVOBObject(i) == identity) {
            UpdateLastKnownName(entries_[i], name);
            found = true;
        }
    }
    return found;
}

std::u16string CDbChangeSet::UnlistedVersionRecord(const CDbVOBObject& identity) {
    MethodTrace trace("CDbChangeSet::UnlistedVersionRecord", this);
    CDbNames names;
    try {
        // The version's records; almost always none, for a first association.
        com::Ptr<IDispatch> results = VersionRecords(identity, names.GetIdColumnName());
        std::vector<std::u16string> records;
        while (tavrel::MoveNext(results.get()) == 1)
            records.push_back(tavrel::ColumnValue(results.get(), 1).as_bstr().str());
        // One version may belong to several requests: a record that any
        // change set lists is not taken. The newest first: a record an add
        // just left rather than one a removal left long ago.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            const std::u16string& record = *it;
            com::Ptr<IDispatch> listing = tavrel::BuildQuery(session_.get(), names.GetChangeSetEntityName());
            tavrel::BuildField(listing.get(), names.GetIdColumnName());
            com::Ptr<IDispatch> listed = tavrel::BuildFilterOperator(listing.get(), 1);
            tavrel::BuildFilter(listed.get(), names.GetObjectLastFieldName(), 1, com::Variant(record));
            com::Ptr<IDispatch> change_sets = tavrel::BuildResultSet(session_.get(), listing.get());
            tavrel::Execute(change_sets.get());
            if (tavrel::MoveNext(change_sets.get()) != 1) return record;
        }
    } catch (const com::AutomationError&) {
        throw CExceptionMsg(kMsgUnexpectedAdd);
    }
    return {};
}

void CDbChangeSet::CreateChangeSet() {
    MethodTrace trace("CDbChangeSet::CreateChangeSet", this);
    CDbNames names;
    CDbModifyEntity request_guard, change_set_guard;
    request_guard.BeginChanges(request_.get(), names.GetDefectModifyActionName());
    // Another client may have given the request its change set since it was
    // read; the request is under edit now, so this reading holds.
    std::u16string current = tavrel::FieldText(tavrel::Field(request_.get(), names.GetChangeSetFieldName()).get());
    if (!current.empty()) {
        request_guard.AbortChanges();
        OpenChangeSet(current);
        return;
    }
    com::Ptr<IDispatch> new_change_set;
    try {
        new_change_set = tavrel::BuildEntity(session_.get(), names.GetChangeSetEntityName());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgCreateFailed, {names.GetChangeSetEntityName(), DatabaseName(), ErrorText(error)});
    }
    change_set_guard.Attach(new_change_set.get());
    change_set_guard.CommitChanges();
    SetField(request_.get(), names.GetChangeSetFieldName(), com::Variant(tavrel::DisplayName(new_change_set.get())),
             request_guard);
    request_guard.CommitChanges();
    change_set_ = new_change_set;
    objects_field_ = tavrel::Field(change_set_.get(), names.GetObjectLastFieldName());
    LoadVOBObjects();
}

bool CDbChangeSet::Add(const CDbVOBObject& identity, std::u16string_view name) {
    MethodTrace trace("CDbChangeSet::Add", this);
    CDbNames names;
    // The request names its change set before any version record is made:
    // an add stopped at any commit leaves no version record outside the
    // request's change set, at most an empty change set that nothing names.
    if (!change_set_) CreateChangeSet();

    CDbModifyEntity change_set_guard, version_guard;
    if (FindVOBObject(kUpdateMode, identity, change_set_guard, name)) return true;
    // Not listed when read. The change set is put under edit before the
    // version record is made, so a busy change set leaves no record behind,
    // and it is read again under the edit: another client may have listed
    // the version meanwhile.
    change_set_guard.BeginChanges(change_set_.get(), names.GetChangeSetAddActionName());
    if (ListedMeanwhile(identity, name)) {
        change_set_guard.AbortChanges();
        return true;
    }

    // An add stopped between the version record's commit and the change
    // set's (killed, a full disk) left a record that no change set lists:
    // it is taken instead of a second one, so the retry leaves none behind.
    std::u16string version_entry = UnlistedVersionRecord(identity);
    if (!version_entry.empty()) {
        UpdateLastKnownName(version_entry, name);
    } else {
        com::Ptr<IDispatch> version_record;
        try {
            version_record = tavrel::BuildEntity(session_.get(), names.GetVOBObjectEntityName());
        } catch (const com::AutomationError& error) {
            throw CExceptionMsg(kMsgCreateFailed,
                                {names.GetVOBObjectEntityName(), DatabaseName(), ErrorText(error)});
        }
        version_guard.Attach(version_record.get());
        SetField(version_record.get(), names.GetVOBUUIDFieldName(), com::Variant(identity.vob_family_uuid),
                 version_guard);
        SetField(version_record.get(), names.GetObjectOIDFieldName(), com::Variant(identity.object_oid),
                 version_guard);
        SetField(version_record.get(), names.GetLastNameFieldName(), com::Variant(name), version_guard);
        version_guard.CommitChanges();
        version_entry = tavrel::DisplayName(version_record.get());
    }

    AddToField(change_set_.get(), names.GetObjectLastFieldName(), com::Variant(version_entry), change_set_guard);
    change_set_guard.CommitChanges();
    objects_field_ = tavrel::Field(change_set_.get(), names.GetObjectLastFieldName());
    LoadVOBObjects();
    return true;
}

// Returns true even when there is nothing to remove, with no change set or no matching entry;
// failures come out as exceptions.
bool CDbChangeSet::Remove(const CDbVOBObject& identity) {
    MethodTrace trace("CDbChangeSet::Remove", this);
    if (!change_set_) return true;
    CDbNames names;
    CDbModifyEntity guard;
    guard.BeginChanges(change_set_.get(), names.GetChangeSetRemoveActionName());
    // The list is read again once the edit is open, so the search works on the present entries and
    // not on those loaded at construction.
    LoadVOBObjects();
    if (FindVOBObject(kRemoveMode, identity, guard, u"")) {
        // One commit covers all matching entries, since the search deleted them under the same
        // guard; the list is then reloaded to drop them from entries_.
        guard.CommitChanges();
        LoadVOBObjects();
    } else {
        // Nothing matched, so the edit opened above is closed without a commit.
        guard.AbortChanges();
    }
    return true;
}

}  // namespace tvmxint
