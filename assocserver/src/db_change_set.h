#pragma once
// CDbChangeSet: the Tavrel side of the associations of one request record.
//
// The request's field mx_change_set names its change set (an mx_change_set
// record, empty when it has none); the change set's list field objects
// names one mx_vob_object record per associated version (fields
// vob_family_uuid, object_oid, name). Every edit is made under a
// CDbModifyEntity, so whatever is not committed is reverted.
//
// Failures raise CExceptionMsg with the messages 102, 103, 104, 105, 107,
// 114, 119, 125/126 and 127 (see the members); a failure while the
// arguments of a message are read raises com::AutomationError.
#include <string>
#include <vector>

#include "com/variant_value.h"
#include "db_modify_entity.h"
#include "db_vob_object.h"

namespace tvmxint {

class CDbChangeSet {
public:
    // Reads the request's change set, if any, and its entries.
    // 102: the request type lacks mx_change_set or the change set lacks
    // objects; 119: the named change set cannot be read; 114/104: see
    // LoadVOBObjects.
    CDbChangeSet(IDispatch* request, std::u16string view_tag);
    virtual ~CDbChangeSet() = default;

    // (Re)reads the entries from objects. 114: unreadable; 104: not a
    // one-dimensional array of texts. An empty list leaves no entries.
    void LoadVOBObjects();
    size_t Count() const { return entries_.size(); }
    const std::vector<std::u16string>& Entries() const { return entries_; }
    bool HasChangeSet() const { return bool(change_set_); }

    // The identity of the index-th entry (its view tag is this object's).
    // 102: the record or one of its fields cannot be had; 114: unreadable values.
    CDbVOBObject GetVOBObject(size_t index);
    CDbVOBObject Item(size_t index);

    // Field-value operations on a record under `guard`'s edit. A refusal or
    // a failed call reverts the guard's edit and raises 105.
    void SetField(IDispatch* record, std::u16string_view field, const com::Variant& value, CDbModifyEntity& guard);
    void AddToField(IDispatch* record, std::u16string_view field, const com::Variant& value, CDbModifyEntity& guard);
    void DeleteFromField(IDispatch* record, std::u16string_view field, const com::Variant& value,
                         CDbModifyEntity& guard);

    enum FindMode { kRemoveMode = 0, kUpdateMode = 1 };
    // Acts on every entry whose record has `identity`, each entry once: in
    // update mode brings its name up to date, in remove mode deletes it from
    // objects under `guard`. Up to 4 entries are read one by one; from 5 on
    // a query by object id and VOB family UUID picks the candidates (its
    // failure: 125 in update mode, 126 in remove mode). Returns whether any
    // entry was found.
    bool FindVOBObject(FindMode mode, const CDbVOBObject& identity, CDbModifyEntity& guard,
                       std::u16string_view name);
    // Sets the entry's record's name when it differs (action "Modify"). 127.
    void UpdateLastKnownName(const std::u16string& entry, std::u16string_view name);

    // Records the version in the change set (creating the change set when
    // the request has none); an entry already listing the version only has
    // its name brought up to date. A record of the version that no change
    // set lists (an earlier add stopped after making it) is listed instead
    // of a new one. A request without a change set first gets an empty one
    // (committed, then named by the request and the request committed);
    // then the version record is committed, then the change set.
    bool Add(const CDbVOBObject& identity, std::u16string_view name);
    // Deletes every entry of the version from objects and commits; the
    // version records themselves stay.
    bool Remove(const CDbVOBObject& identity);

private:
    enum class FieldOp { kSet, kAdd, kDelete };
    void FieldOperation(FieldOp op, IDispatch* record, std::u16string_view field, const com::Variant& value,
                        CDbModifyEntity& guard);
    void OpenChangeSet(const std::u16string& name);
    // Under the request's edit: opens the change set the request names now,
    // or commits a new empty one and then the request naming it.
    void CreateChangeSet();
    std::u16string DatabaseName();
    std::u16string RequestName();
    // Reads the entries again (under the change set's edit) and brings the
    // name of any entry added since the last reading that has `identity` up
    // to date; returns whether there was one.
    bool ListedMeanwhile(const CDbVOBObject& identity, std::u16string_view name);
    void ActOn(FindMode mode, size_t index, CDbModifyEntity& guard, std::u16string_view name);
    // The display name of a record of the version that no change set lists,
    // or an empty text. 125 when the look-up fails.
    std::u16string UnlistedVersionRecord(const CDbVOBObject& identity);
    // The executed result set of the version's records, one `column` each.
    // Raises com::AutomationError when the query fails.
    com::Ptr<IDispatch> VersionRecords(const CDbVOBObject& identity, std::u16string_view column);

    std::vector<std::u16string> entries_;
    com::Ptr<IDispatch> session_;
    com::Ptr<IDispatch> request_;
    com::Ptr<IDispatch> change_set_;
    com::Ptr<IDispatch> objects_field_;
    std::u16string view_tag_;
};

}  // namespace tvmxint
