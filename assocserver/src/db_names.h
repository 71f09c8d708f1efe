#pragma once
// The Tavrel schema names of the integration's change-set data.
#include <string_view>

#include "trace.h"

namespace tvmxint {

class CDbNames {
public:
    // Record type of a change set / of one associated version.
    std::u16string_view GetChangeSetEntityName() const { return traced("CDbNames::GetChangeSetEntityName", u"mx_change_set"); }
    std::u16string_view GetVOBObjectEntityName() const { return traced("CDbNames::GetVOBObjectEntityName", u"mx_vob_object"); }
    // Field of a request record: the display name of its change set, empty when none.
    std::u16string_view GetChangeSetFieldName() const { return traced("CDbNames::GetChangeSetFieldName", u"mx_change_set"); }
    // Fields of mx_vob_object: last known name, object id, VOB family UUID.
    std::u16string_view GetLastNameFieldName() const { return traced("CDbNames::GetLastNameFieldName", u"name"); }
    std::u16string_view GetObjectOIDFieldName() const { return traced("CDbNames::GetObjectOIDFieldName", u"object_oid"); }
    std::u16string_view GetVOBUUIDFieldName() const { return traced("CDbNames::GetVOBUUIDFieldName", u"vob_family_uuid"); }
    // List field of mx_change_set: display names of its mx_vob_object records.
    std::u16string_view GetObjectLastFieldName() const { return traced("CDbNames::GetObjectLastFieldName", u"objects"); }
    // Actions: an existing change set is edited under "Add" / "Remove", a
    // request under "modify", a version record under "Modify".
    std::u16string_view GetChangeSetAddActionName() const { return traced("CDbNames::GetChangeSetAddActionName", u"Add"); }
    std::u16string_view GetChangeSetRemoveActionName() const {
        return traced("CDbNames::GetChangeSetRemoveActionName", u"Remove");
    }
    std::u16string_view GetDefectModifyActionName() const { return traced("CDbNames::GetDefectModifyActionName", u"modify"); }
    std::u16string_view GetVOBObejctModifyActionName() const {
        return traced("CDbNames::GetVOBObejctModifyActionName", u"Modify");
    }
    // Query column of a record's database id.
    std::u16string_view GetDbIdColumnName() const { return u"dbid"; }
    // Query column of a record's display name.
    std::u16string_view GetIdColumnName() const { return u"id"; }

private:
    static std::u16string_view traced(const char* getter, std::u16string_view value) {
        MethodTrace trace(getter, nullptr);
        return value;
    }
};

}  // namespace tvmxint
