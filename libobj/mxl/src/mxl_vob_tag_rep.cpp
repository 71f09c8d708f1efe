// VOB tags: registry loads, the mounted test, mounting through the mount library.
#include "morvex/imsg.h"
#include "morvex/vob_utl.h"
#include "mount/mntrpc.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_registry_lookup.h"

namespace {

// Handed to every MXL_RegistryLookup built below; the matching line number follows later, through
// finish(__LINE__).
const char* const kSource = "\\libobj\\mxl\\mxl_vob_tag_rep";

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

// A text key; global paths stored as "<no-gpath>" read as empty.
int read_text(const rgy_entry_t* entry, int key, GCL_String& out) {
    const char* text = nullptr;
    int rc = rgy_getstring_from_entry_const(entry, key, &text);
    // A failed read returns before out is assigned, so the field keeps whatever it held.
    // load_from_entry relies on clear() to remove such leftovers.
    if (rc != 0) return rc;
    // text may still be null here, and a string_view must not be built from a null pointer, hence
    // the fallback to "". The marker is tested for the global path key alone; the same words in a
    // comment are kept as text.
    if (key == RGY_KEY_GLOBAL_PATH && std::string_view(text ? text : "") == RGY_NO_GPATH) text = "";
    out = GCL_String(text ? text : "");
    return 0;
}

}  // namespace

// ---- MXL_VobTagRep

bool MXL_VobTagRep::is_equal(const GCL_Body* other) const {
    const auto* tag = dynamic_cast<const MXL_VobTagRep*>(other);
    // Only the tag name is compared, so "\proj" in two different regions counts as equal. A null
    // pointer or a body of another class fails the cast and gives false.
    return tag && tag_name.compare(tag->tag_name) == 0;
}

bool operator==(const MXL_VobTagRep& a, const MXL_VobTagRep& b) { return a.tag_name.compare(b.tag_name) == 0; }
bool operator!=(const MXL_VobTagRep& a, const MXL_VobTagRep& b) { return !(a == b); }

// The loads call this when they fail, so a rep holds either one complete record or empty fields,
// not a mixture of the two.
void MXL_VobTagRep::clear() {
    replica_oid = MXL_Oid();
    family_oid = MXL_Oid();
    // The list holds the addresses of the members, so the loop body empties the fields themselves.
    // A new text field has to be added here, or it would survive a failed load.
    for (GCL_String* text :
         {&region, &tag_name, &host, &storage_path, &global_path, &access, &mount_options, &comment})
        *text = GCL_String();
}

// On failure the status holds the registry's code, a message has been printed and region is
// unchanged; the loads then call clear() and return. On success any older code in status is wiped.
bool MXL_VobTagRep::fill_default_region(GCL_Status& status) {
    GCL_ImsgCapture capture(status);
    const char* name = nullptr;
    int rc = rgy_get_default_region(&name);
    if (rc != 0) {
        status.set(rc);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_DEFAULT_REGION_VOB);
        return false;
    }
    region = GCL_String(name ? name : "");
    status.clear();
    return true;
}

void MXL_VobTagRep::load_by_name(GCL_Status& status, const GCL_String& name, const GCL_String* given_region) {
    // A null given_region means the host's default region. A given region is taken as it is and
    // simply becomes part of the lookup key.
    if (given_region) {
        region = *given_region;
    } else if (!fill_default_region(status)) {
        clear();
        return;
    }
    GCL_ImsgCapture capture(status);
    // Declared after capture, so it is destroyed before it, whichever branch below is taken.
    MXL_RegistryLookup lookup(MXL_MSG_VOB_ENTRY_DELETE, MXL_MSG_VOB_CURSOR_CLOSE, kSource, status);
    int rc = lookup.by_string(RGY_KIND_VOB_TAG, region.c_str(), RGY_KEY_TAG_NAME, name.c_str());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VOB_TAG, name.c_str());
        clear();
    } else if (lookup.count() > 1) {
        // Two or more matches are an error rather than a reason to take the first: with a count of
        // 2 the rep ends up empty and the status is MXL_ST_DUPLICATE.
        status.set(MXL_ST_DUPLICATE);
        clear();
    } else {
        // The entry comes from lookup, so it is read before finish() is called on that lookup.
        load_from_entry(status, lookup.entry(0));
    }
    // The branches above set a status instead of returning, so finish() is reached after a failed
    // search as well.
    lookup.finish(__LINE__);
}

// The search is confined to the default region. A replica whose tag is registered in another
// region alone ends as MXL_ST_NOT_FOUND.
void MXL_VobTagRep::load_by_replica(GCL_Status& status, const MXL_Oid& replica) {
    if (!fill_default_region(status)) {
        clear();
        return;
    }
    GCL_ImsgCapture capture(status);
    MXL_RegistryLookup lookup(MXL_MSG_VOB_ENTRY_DELETE, MXL_MSG_VOB_CURSOR_CLOSE, kSource, status);
    int rc = lookup.by_uuid(RGY_KIND_VOB_TAG, region.c_str(), RGY_KEY_REPLICA_UUID, MXL_Uuid(replica).raw());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VOB_FOR_REPLICA, replica.to_str().c_str());
        clear();
    } else if (lookup.count() > 1) {
        status.set(MXL_ST_DUPLICATE);
        clear();
    } else {
        load_from_entry(status, lookup.entry(0));
    }
    lookup.finish(__LINE__);
}

// Works in two steps, because the family id is searched for in the VOB objects and not in the
// tags: family id to replica id here, then replica id to tag in load_by_replica. A family with two
// registered VOB objects ends as MXL_ST_DUPLICATE.
void MXL_VobTagRep::load_by_family(GCL_Status& status, const MXL_Oid& family) {
    GCL_ImsgCapture capture(status);
    MXL_Oid replica;
    {
        // The enclosing braces end this lookup before load_by_replica opens one of its own.
        MXL_RegistryLookup lookup(MXL_MSG_VOB_ENTRY_DELETE, MXL_MSG_VOB_CURSOR_CLOSE, kSource, status);
        int rc = lookup.by_uuid(RGY_KIND_VOB_OBJECT, nullptr, RGY_KEY_FAMILY_UUID, MXL_Uuid(family).raw());
        // The replica id is read when there is exactly one match. The result goes back into rc, so
        // a failed read is reported by the first branch below just like a failed search.
        if (rc == 0 && lookup.count() == 1) {
            MXL_Uuid uuid;
            rc = rgy_getuuid_from_entry_fast(lookup.entry(0), RGY_KEY_REPLICA_UUID, &uuid.raw());
            if (rc == 0) replica = MXL_Oid(uuid);
        }
        if (rc != 0) {
            status.set(rc);
        } else if (lookup.count() == 0) {
            status.set(MXL_ST_NOT_FOUND);
            imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VOB_FOR_FAMILY, family.to_str().c_str());
        } else if (lookup.count() > 1) {
            status.set(MXL_ST_DUPLICATE);
        }
        lookup.finish(__LINE__);
    }
    if (status.failed()) {
        clear();
        return;
    }
    load_by_replica(status, replica);
}

// Where all the loads end. It joins two registry records by replica id, the tag entry passed in
// and the VOB object found below, and clears the status once both have been read in full.
void MXL_VobTagRep::load_from_entry(GCL_Status& status, const rgy_entry_t* entry) {
    MXL_Uuid uuid;
    int rc = rgy_getuuid_from_entry_fast(entry, RGY_KEY_REPLICA_UUID, &uuid.raw());
    if (rc == 0) replica_oid = MXL_Oid(uuid);
    // Pairs each key with the member that receives its text. These six must be present; the
    // comment is read separately because it may be missing.
    const struct {
        int key;
        GCL_String* field;
    } required[] = {{RGY_KEY_REGION, &region},         {RGY_KEY_TAG_NAME, &tag_name},
                    {RGY_KEY_HOST, &host},             {RGY_KEY_GLOBAL_PATH, &global_path},
                    {RGY_KEY_ACCESS, &access},         {RGY_KEY_MOUNT_OPTIONS, &mount_options}};
    // After the first failure the remaining keys are skipped, so rc keeps the code of the key that
    // failed.
    for (const auto& key : required)
        if (rc == 0) rc = read_text(entry, key.key, *key.field);
    if (rc == 0) {
        rc = read_text(entry, RGY_KEY_COMMENT, comment);
        // A tag without a comment is valid. The field is emptied by hand because read_text leaves
        // it alone on failure, and text from an earlier load could remain. Other codes still fail
        // the load.
        if (rc == MXL_ST_NOT_FOUND) {
            comment = GCL_String();
            rc = 0;
        }
    }
    if (rc != 0) {
        status.set(rc);
        clear();
        return;
    }
    // The VOB object (no region) gives the family id and the storage path.
    MXL_RegistryLookup lookup(MXL_MSG_VOB_ENTRY_DELETE, MXL_MSG_VOB_CURSOR_CLOSE, kSource, status);
    rc = lookup.by_uuid(RGY_KIND_VOB_OBJECT, nullptr, RGY_KEY_REPLICA_UUID, uuid.raw());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        status.set(MXL_ST_NOT_FOUND);
        // The message needs replica_oid, so it has to be printed before clear() resets that id.
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VOB_FOR_REPLICA, replica_oid.to_str().c_str());
        clear();
    } else if (lookup.count() > 1) {
        status.set(MXL_ST_DUPLICATE);
        clear();
    } else {
        MXL_Uuid family;
        // The family id waits in a local until the storage path has been read too; family_oid is
        // set when both reads have succeeded.
        rc = rgy_getuuid_from_entry_fast(lookup.entry(0), RGY_KEY_FAMILY_UUID, &family.raw());
        if (rc == 0) rc = read_text(lookup.entry(0), RGY_KEY_STORAGE_PATH, storage_path);
        if (rc != 0) {
            status.set(rc);
            clear();
        } else {
            family_oid = MXL_Oid(family);
            status.clear();
        }
    }
    lookup.finish(__LINE__);
}

// ---- MXL_VobTag

MXL_VobTag::MXL_VobTag() : GCL_Handle<MXL_VobTagRep>(mxl_nil_body<MXL_VobTagRep>()) {}

// Loading writes into the body, so each loading constructor allocates a new one instead of using
// the shared nil body of the default constructor.
MXL_VobTag::MXL_VobTag(GCL_Status& status, const GCL_String& tag_name)
    : GCL_Handle<MXL_VobTagRep>(new MXL_VobTagRep()) {
    rep()->load_by_name(status, tag_name, nullptr);
}

MXL_VobTag::MXL_VobTag(GCL_Status& status, const GCL_String& tag_name, const GCL_String& region)
    : GCL_Handle<MXL_VobTagRep>(new MXL_VobTagRep()) {
    rep()->load_by_name(status, tag_name, &region);
}

MXL_VobTag::MXL_VobTag(GCL_Status& status, const MXL_Oid& replica) : GCL_Handle<MXL_VobTagRep>(new MXL_VobTagRep()) {
    rep()->load_by_replica(status, replica);
}

MXL_VobTag::MXL_VobTag(GCL_Status& status, const rgy_entry_t* entry)
    : GCL_Handle<MXL_VobTagRep>(new MXL_VobTagRep()) {
    rep()->load_from_entry(status, entry);
}

// One name serves as both the getter and the rep member it copies. A handle without a body gives
// MXL_ST_BAD_VALUE and leaves out untouched. After a failed load there is still a body, so the
// getters succeed and return empty values.
#define MXL_VOB_TAG_GETTER(field, type)                                     \
    void MXL_VobTag::field(GCL_Status& status, type& out) const {           \
        if (!rep()) return status.set(MXL_ST_BAD_VALUE);                    \
        status.clear();                                                     \
        out = rep()->field;                                                 \
    }
MXL_VOB_TAG_GETTER(replica_oid, MXL_Oid)
MXL_VOB_TAG_GETTER(family_oid, MXL_Oid)
MXL_VOB_TAG_GETTER(region, GCL_String)
MXL_VOB_TAG_GETTER(tag_name, GCL_String)
MXL_VOB_TAG_GETTER(host, GCL_String)
MXL_VOB_TAG_GETTER(storage_path, GCL_String)
MXL_VOB_TAG_GETTER(global_path, GCL_String)
MXL_VOB_TAG_GETTER(access, GCL_String)
MXL_VOB_TAG_GETTER(mount_options, GCL_String)
MXL_VOB_TAG_GETTER(comment, GCL_String)
#undef MXL_VOB_TAG_GETTER

bool MXL_VobTag::is_mounted(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    const char* region = nullptr;
    int rc = rgy_get_default_region(&region);
    if (rc != 0) {
        status.set(rc);
        return false;
    }
    // A stale code of the caller's must not outlive a successful answer.
    status.clear();
    // A handle without a body is not an error here: the answer is false with a cleared status.
    if (!rep()) return false;
    // The region is compared first. A tag of region "east" on a host whose default is "west" gives
    // false without asking about the name, which could belong to a different VOB mounted here.
    return rep()->region.compare(GCL_String(region ? region : "")) == 0 &&
           vob_utl_is_mounted_vob_pname(rep()->tag_name.c_str()) != 0;
}

// The tag's own region: a tag of another region than the default must not
// mount or unmount the default region's VOB of the same name.
void MXL_VobTag::mount(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    status.set(mntrpc_mount_region_tag(rep() ? rep()->tag_name.c_str() : "", rep() ? rep()->region.c_str() : "", "",
                                       ""));
}

void MXL_VobTag::unmount(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    status.set(mntrpc_umount_region_tag(rep() ? rep()->tag_name.c_str() : "", rep() ? rep()->region.c_str() : "", ""));
}
