#pragma once
// An in-memory Morvex answering the vtable slots the association server
// uses: versions, VOBs, the CrmRequest hyperlink type, hyperlinks and their
// snapshot collections, the application (CLSID_MxApplication while
// registered), with fault injection and a call count.
#include <string>
#include <vector>

#include "com/ptr.h"
#include "morvex/automation/interfaces.h"

namespace fakes {

struct MxLink {
    int number = 0;
    std::u16string vob_uuid;
    std::u16string from_oid;
    std::u16string from_text;
    std::u16string to_text;
    std::u16string type = u"CrmRequest";
    bool removed = false;
    // What the creating call passed besides the texts.
    bool had_to_object = false;
    long unidirectional = 1;
    std::u16string comment;
};

struct MxVersionData {
    std::u16string vob_uuid;
    std::u16string oid;
    std::u16string path;
    bool removed = false;  // no longer found by its identity
};

struct MxVobData {
    std::u16string uuid;
    std::u16string tag;
    bool has_crm_type = true;
    bool removed = false;  // no longer found by its family UUID
};

struct MxWorld {
    std::vector<MxVobData> vobs;
    std::vector<MxVersionData> versions;
    std::vector<MxLink> links;
    std::u16string view_tag = u"dev_view";
    long long calls = 0;

    // Faults (S_OK: none).
    HRESULT fail_hyperlinks = S_OK;    // version slot 13
    HRESULT fail_create = S_OK;        // hyperlink type slot 17
    HRESULT fail_remove = S_OK;        // hyperlink slot 22
    HRESULT fail_identity = S_OK;      // version slot 14/15 (identity reads)
    HRESULT fail_lookup = S_OK;        // application slot 30
    int fail_next_after = -1;          // enumerator Next fails once this many items were handed out
    HRESULT fail_next_hr = E_FAIL;
    bool odd_item = false;             // the enumerator hands out a VT_I4 item first
    std::u16string last_identity_view; // view tag of the last slot-30 call
    int enumerator_fetches = 0;        // Next calls

    // Adds a VOB and a version in it; returns the version's index.
    int AddVersion(std::u16string path, std::u16string vob_tag = u"\\proj", bool has_crm_type = true);
    // Adds a CrmRequest hyperlink from the version.
    void AddLink(int version, std::u16string from_text, std::u16string to_text);
    // The live links of the version (not removed).
    std::vector<MxLink> LinksOf(int version) const;

    // A version object (one reference).
    com::Ptr<IMxVersion> Version(int index);
    int FindVersion(std::u16string_view uuid, std::u16string_view oid) const;
};

MxWorld& mx_world();
// Registers the fake application class while it lives.
class MxApplicationRegistration {
public:
    MxApplicationRegistration();
    ~MxApplicationRegistration();
    HRESULT& fail_create();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace fakes
