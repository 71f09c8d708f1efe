/*
 * Carries the identity of a version between the two sides: it is read from a live Morvex version
 * into four strings, and turned back into a version through a new application object. The name
 * comes from the version's path and plays no part in the lookup or the comparison.
 */
#include "db_vob_object.h"

#include "com/bstr_text.h"
#include "exception_msg.h"
#include "platform_calls.h"
#include "trace.h"
#include "variant_utils.h"

namespace tvmxint {

CDbVOBObject::CDbVOBObject(std::u16string uuid, std::u16string oid, std::u16string name_, std::u16string tag)
    : vob_family_uuid(std::move(uuid)), object_oid(std::move(oid)), name(std::move(name_)), view_tag(std::move(tag)) {}

CDbVOBObject::CDbVOBObject(IMxVersion* version) {
    MethodTrace trace("CDbVOBObject::CDbVOBObject", this);
    com::Bstr uuid, oid, path, tag;
    MxCall(version, &IMxVersion::get_VOBFamilyUUID, uuid.put());
    MxCall(version, &IMxVersion::get_OID, oid.put());
    MxCall(version, &IMxVersion::get_Path, path.put());
    com::Ptr<IMxView> view;
    // The tag belongs to the view, not to the version, so the view has to be fetched first.
    MxCall(version, &IMxVersion::get_View, view.put());
    MxCall(view.get(), &IMxView::get_TagName, tag.put());
    vob_family_uuid = uuid.str();
    object_oid = oid.str();
    name = path.str();
    view_tag = tag.str();
}

// A version that was renamed or is seen through another view still compares equal. The texts are
// compared exactly, so UUIDs that differ only in letter case do not match.
bool CDbVOBObject::operator==(const CDbVOBObject& other) const {
    MethodTrace trace("CDbVOBObject::operator==", this);
    return vob_family_uuid == other.vob_family_uuid && object_oid == other.object_oid;
}

com::Ptr<IMxVersion> CDbVOBObject::GetMXVersionCoClass() const {
    MethodTrace trace("CDbVOBObject::GetMXVersionCoClass", this);
    com::Ptr<IMxApplication> application;
    ++PlatformCalls();
    if (FAILED(application.CreateInstance(CLSID_MxApplication, nullptr, CLSCTX_ALL)) || !application)
        throw CExceptionMsg(kMsgMorvexUnexpected);
    BstrArrayBuilder texts(0, 0);
    // The array carries no field names, so the order UUID, object id, view tag is what tells the
    // three texts apart.
    for (const std::u16string* text : {&vob_family_uuid, &object_oid, &view_tag}) {
        com::Bstr value(*text);
        texts.Append(value.get());
    }
    com::Variant identity = com::Variant::from_array(texts.Detach());
    com::Ptr<IMxVersion> version;
    MxCall(application.get(), &IMxApplication::get_VersionFromIdentity, &identity, version.put());
    return version;
}

}  // namespace tvmxint
