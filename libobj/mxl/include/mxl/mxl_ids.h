#pragma once
// MXL_Oid and MXL_Uuid: the platform's 16-byte object id and UUID, held by
// value. Both hold the same 16 bytes and convert into each other by copying
// them. Comparison, hashing, text forms and generation are the platform's.
#include <cstdint>
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "morvex/tbs.h"

class MXL_Uuid;

class MXL_Oid {
public:
    MXL_Oid();   // the null id (TBS_OID_NULL)
    MXL_Oid(const MXL_Oid& other) = default;
    explicit MXL_Oid(const MXL_Uuid& uuid);
    explicit MXL_Oid(const tbs_oid_t& raw) : id_(raw) {}
    // Parses either platform text form. Bad text: 1001, the message "String
    // does not represent a valid object ID." pushed onto the status, and the
    // null id.
    MXL_Oid(GCL_Status& status, const GCL_String& text);
    MXL_Oid& operator=(const MXL_Oid& other);

    operator MXL_Uuid() const;
    MXL_Uuid to_uuid() const;

    bool operator==(const MXL_Oid& other) const;
    bool operator!=(const MXL_Oid& other) const { return !(*this == other); }
    bool operator<(const MXL_Oid& other) const;
    bool operator>(const MXL_Oid& other) const { return other < *this; }
    bool operator<=(const MXL_Oid& other) const { return !(*this > other); }
    bool operator>=(const MXL_Oid& other) const { return !(*this < other); }

    std::uint32_t hash() const;
    bool is_null() const;
    // Fills a null id from the platform's UUID generator (the status takes
    // its result); an id that is already set is kept and the status is 1085.
    void generate(GCL_Status& status);

    GCL_String to_str() const;    // the platform's 8-4-4-4-12 form
    GCL_String to_dstr() const;   // the platform's dotted form

    const tbs_oid_t& raw() const { return id_; }
    tbs_oid_t& raw() { return id_; }

private:
    tbs_oid_t id_;
};

class MXL_Uuid {
public:
    MXL_Uuid();   // the null UUID (TBS_UUID_NULL)
    MXL_Uuid(const MXL_Uuid& other) = default;
    explicit MXL_Uuid(const MXL_Oid& oid);
    explicit MXL_Uuid(const tbs_uuid_t& raw) : id_(raw) {}
    // Parses either text form; bad text: 1001, "String does not represent a
    // valid UUID." pushed, the null UUID.
    MXL_Uuid(GCL_Status& status, const GCL_String& text);
    // A new UUID from the generator; a failure leaves the null UUID, which
    // is the only sign of it (use generate(status) to learn the cause).
    struct Generate {};
    explicit MXL_Uuid(Generate);
    MXL_Uuid& operator=(const MXL_Uuid& other);

    operator MXL_Oid() const;
    MXL_Oid to_oid() const;

    bool operator==(const MXL_Uuid& other) const;
    bool operator!=(const MXL_Uuid& other) const { return !(*this == other); }
    bool operator<(const MXL_Uuid& other) const;
    bool operator>(const MXL_Uuid& other) const { return other < *this; }
    bool operator<=(const MXL_Uuid& other) const { return !(*this > other); }
    bool operator>=(const MXL_Uuid& other) const { return !(*this < other); }

    std::uint32_t hash() const;
    bool is_null() const;
    // Always asks the generator; on failure the UUID is null again. The
    // status takes the generator's result.
    void generate(GCL_Status& status);

    GCL_String to_str() const;
    GCL_String to_dstr() const;

    const tbs_uuid_t& raw() const { return id_; }
    tbs_uuid_t& raw() { return id_; }

private:
    tbs_uuid_t id_;
};

// Writes the to_str form.
std::ostream& operator<<(std::ostream& out, const MXL_Uuid& uuid);
