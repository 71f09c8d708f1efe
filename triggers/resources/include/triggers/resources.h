#pragma once
// The localized resources object of the trigger programs.
//
// Every message text of a trigger program comes from an IMXVBResources object
// rather than from the program's string table directly, so that a localized
// resource component can replace the texts. At start the program asks the
// platform (nt_find_vb_resource_app_name of libvostant) for the name of its
// resource component and creates "<name>.Resources". Each program is itself
// such a component: it registers its own Resources class in its process
// (register_resources_class) so that, without a localized component, the
// program serves its own string table.
#include <string>
#include <string_view>

#include "com/dispatch.h"
#include "com/ptr.h"

// The platform's resources interface (library MXVBRESLib); dual, its own
// operations follow the seven of IDispatch.
TVMX_DECLARE_INTERFACE(IMXVBResources, "5033E21E-3250-458E-AC67-BF7F9EDFE947");
struct IMXVBResources : IDispatch {
    // Slot 7: string `id` of the component's string table (a new BSTR).
    virtual HRESULT ResString(LONG id, BSTR* text) = 0;
    // Slot 8: picture resource `id` of `type` (used as a 16-bit value).
    virtual HRESULT ResPicture(LONG id, LONG type, IDispatch** picture) = 0;
    // Slot 9: custom resource `id` of `type` as a VT_ARRAY|VT_UI1 VARIANT.
    virtual HRESULT ResData(LONG id, LONG type, VARIANT* data) = 0;
};
inline constexpr GUID LIBID_MXVBRESLib = com::guid("{DE5D738F-F4E8-40C0-9538-AB78B6C4F5DA}");

namespace triggers {

// The identity of one program's Resources class: fixed once per program.
struct ResourcesClassInfo {
    const CLSID* clsid;            // class Resources
    const IID* default_iid;        // its default interface _Resources
    const GUID* libid;             // the program's type library, named after the program
    const char16_t* library_name;  // "tvtrigger_coci"
    const char16_t* progid;        // "tvtrigger_coci.Resources"
};

// Registers the program's Resources class in this process (class object and
// ProgID), serving the string, picture and custom resources of the module
// that contains this code. Returns the HRESULT of the registration.
HRESULT register_resources_class(const ResourcesClassInfo& info);
void revoke_resources_class(const ResourcesClassInfo& info);

// The signature of the platform call: program name, buffer, its size in
// characters; 0 when it put the component's name into the buffer.
using FindResourceAppName = int (*)(const char* program, char* buffer, std::size_t size);

inline constexpr const char* kPlatformLibrary = "libvostant";
inline constexpr const char* kFindResourceAppName = "nt_find_vb_resource_app_name";

// Makes the resources object for `program` (the executable's name without
// extension): binds nt_find_vb_resource_app_name from `library` by name (at
// the first call), asks it for the component's name (a 1024-character buffer
// filled with NULs, cut at the first NUL), creates "<name>.Resources" and
// takes its IMXVBResources. Returns true when loading FAILED (no library, no
// function, a non-zero result, an unknown class, no such interface); false
// with `out` set when the object is ready.
bool LoadResourceObject(const std::string& program, com::Ptr<IMXVBResources>& out,
                        const char* library = kPlatformLibrary);

// The two texts shown when the resources object cannot be made (they cannot
// come from it).
inline constexpr const char* kErrorLoadingResources = "Error Loading Resources";
inline constexpr const char* kIntegrationTitle = "Morvex-Tavrel Integration";

}  // namespace triggers
