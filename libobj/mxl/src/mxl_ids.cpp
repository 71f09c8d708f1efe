// Object ids and UUIDs over the platform's id functions.
#include "mxl/mxl_ids.h"

#include <cstring>

#include "mxl/mxl_messages.h"

namespace {

// Holds object ids and UUIDs as two types over the same 16 bytes, so converting between them
// copies the bytes unchanged and a round trip gives back the same value. Comparing, hashing,
// generating and text conversion are left to the platform's functions. The null id stands for "not
// set" and is what remains when parsing or generating fails. The size check in the copy makes the
// build fail if either platform type is not 16 bytes.
template <class To, class From>
To copy_bytes(const From& from) {
    static_assert(sizeof(To) == 16 && sizeof(From) == 16);
    To to;
    std::memcpy(&to, &from, 16);
    return to;
}

}  // namespace

// ---- MXL_Oid

MXL_Oid::MXL_Oid() : id_(TBS_OID_NULL) {}
MXL_Oid::MXL_Oid(const MXL_Uuid& uuid) : id_(copy_bytes<tbs_oid_t>(uuid.raw())) {}

MXL_Oid::MXL_Oid(GCL_Status& status, const GCL_String& text) : id_(TBS_OID_NULL) {
    // Two text forms are accepted. The second parser runs only when the first one fails, and
    // either success is enough.
    if (tbs_str_to_oid(text.c_str(), &id_) == 0 || tbs_dstr_to_oid(text.c_str(), &id_) == 0) {
        status.clear();
        return;
    }
    // A failed parser may have written part of the id, so it is set back to null before the error
    // is reported.
    id_ = TBS_OID_NULL;
    status.set(MXL_ST_BAD_VALUE);
    status.push_message(GCL_String("String does not represent a valid object ID."));
}

MXL_Oid& MXL_Oid::operator=(const MXL_Oid& other) {
    if (&other != this) id_ = other.id_;
    return *this;
}

MXL_Oid::operator MXL_Uuid() const { return MXL_Uuid(*this); }
MXL_Uuid MXL_Oid::to_uuid() const { return MXL_Uuid(*this); }

bool MXL_Oid::operator==(const MXL_Oid& other) const { return tbs_oid_eq(&id_, &other.id_) != 0; }
// Orders ids by the platform's comparison, which lets them serve as keys in sorted containers.
bool MXL_Oid::operator<(const MXL_Oid& other) const { return tbs_oid_cmp(&id_, &other.id_) < 0; }
std::uint32_t MXL_Oid::hash() const { return tbs_oid_to_hash32(&id_); }
bool MXL_Oid::is_null() const { return tbs_oid_eq(&id_, &TBS_OID_NULL) != 0; }

void MXL_Oid::generate(GCL_Status& status) {
    // An oid that is already set is not replaced: the call fails and the id stays as it was.
    // MXL_Uuid::generate has no such check and overwrites the value.
    if (!is_null()) {
        status.set(MXL_ST_OID_ALREADY_SET);
        return;
    }
    // Generated into a local, so the id stays null if the platform fails.
    tbs_uuid_t fresh = TBS_UUID_NULL;
    int rc = tbs_uuid_gen(&fresh);
    if (rc == 0) id_ = copy_bytes<tbs_oid_t>(fresh);
    status.set(rc);
}

GCL_String MXL_Oid::to_str() const {
    // Zero-filled, so the buffer is a valid empty string even if nothing is written to it.
    char buffer[TBS_ID_STR_SIZE] = {};
    tbs_oid_to_str(&id_, buffer);
    return GCL_String(buffer);
}

GCL_String MXL_Oid::to_dstr() const {
    char buffer[TBS_ID_STR_SIZE] = {};
    tbs_oid_to_dstr(&id_, buffer);
    return GCL_String(buffer);
}

// ---- MXL_Uuid

MXL_Uuid::MXL_Uuid() : id_(TBS_UUID_NULL) {}
MXL_Uuid::MXL_Uuid(const MXL_Oid& oid) : id_(copy_bytes<tbs_uuid_t>(oid.raw())) {}

MXL_Uuid::MXL_Uuid(GCL_Status& status, const GCL_String& text) : id_(TBS_UUID_NULL) {
    if (tbs_str_to_uuid(text.c_str(), &id_) == 0 || tbs_dstr_to_uuid(text.c_str(), &id_) == 0) {
        status.clear();
        return;
    }
    id_ = TBS_UUID_NULL;
    status.set(MXL_ST_BAD_VALUE);
    status.push_message(GCL_String("String does not represent a valid UUID."));
}

// This constructor has no status to report through; a failed generation shows only as a null id,
// which callers can test with is_null.
MXL_Uuid::MXL_Uuid(Generate) : id_(TBS_UUID_NULL) {
    if (tbs_uuid_gen(&id_) != 0) id_ = TBS_UUID_NULL;
}

MXL_Uuid& MXL_Uuid::operator=(const MXL_Uuid& other) {
    if (&other != this) id_ = other.id_;
    return *this;
}

MXL_Uuid::operator MXL_Oid() const { return MXL_Oid(*this); }
MXL_Oid MXL_Uuid::to_oid() const { return MXL_Oid(*this); }

bool MXL_Uuid::operator==(const MXL_Uuid& other) const { return tbs_uuid_eq(&id_, &other.id_) != 0; }
bool MXL_Uuid::operator<(const MXL_Uuid& other) const { return tbs_uuid_cmp(&id_, &other.id_) < 0; }
std::uint32_t MXL_Uuid::hash() const { return tbs_uuid_to_hash32(&id_); }
bool MXL_Uuid::is_null() const { return tbs_uuid_eq(&id_, &TBS_UUID_NULL) != 0; }

void MXL_Uuid::generate(GCL_Status& status) {
    int rc = tbs_uuid_gen(&id_);
    // After a failure the earlier value is gone too: the id becomes null, not what it was before
    // the call.
    if (rc != 0) id_ = TBS_UUID_NULL;
    status.set(rc);
}

GCL_String MXL_Uuid::to_str() const {
    char buffer[TBS_ID_STR_SIZE] = {};
    tbs_uuid_to_str(&id_, buffer);
    return GCL_String(buffer);
}

GCL_String MXL_Uuid::to_dstr() const {
    char buffer[TBS_ID_STR_SIZE] = {};
    tbs_uuid_to_dstr(&id_, buffer);
    return GCL_String(buffer);
}

std::ostream& operator<<(std::ostream& out, const MXL_Uuid& uuid) { return out << uuid.to_str(); }
