#pragma once
// CDbVOBObject: the identity of a Morvex version as the Tavrel side keeps it.
#include <string>

#include "com/dispatch.h"
#include "com/ptr.h"
#include "morvex/automation/interfaces.h"

namespace tvmxint {

class CDbVOBObject {
public:
    CDbVOBObject() = default;
    CDbVOBObject(std::u16string vob_family_uuid, std::u16string object_oid, std::u16string name,
                 std::u16string view_tag);
    // Read from Morvex: the version's VOB family UUID, object id, name and the
    // tag of its view. Failures raise com::AutomationError.
    explicit CDbVOBObject(IMxVersion* version);
    virtual ~CDbVOBObject() = default;

    // Same VOB family UUID and object id (exact); name and view tag do not count.
    bool operator==(const CDbVOBObject& other) const;

    // The Morvex version of this identity, seen in the view tag (a new
    // Morvex application each call). Creating the application fails with
    // message 113; the lookup's own failure raises com::AutomationError.
    com::Ptr<IMxVersion> GetMXVersionCoClass() const;

    std::u16string vob_family_uuid;
    std::u16string object_oid;
    std::u16string name;
    std::u16string view_tag;
};

}  // namespace tvmxint
