#pragma once
// One tag-registry lookup of the view-tag and VOB-tag bodies: at most two
// entries and the lookup's own cursor. Whatever the registry returned is
// freed, and a cursor left open closed, when the lookup goes away; a failure
// of either is logged as an internal error (never changing a status).
#include "foundation/status.h"
#include "morvex/rgy.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_registry_cursor.h"

class MXL_RegistryLookup {
public:
    // The internal-error positions for a failed entry delete and cursor close,
    // the source named in the log, and the caller's status for the log text.
    MXL_RegistryLookup(int delete_position, int close_position, const char* source, const GCL_Status& status)
        : delete_position_(delete_position), close_position_(close_position), source_(source), status_(status) {}
    ~MXL_RegistryLookup() { finish(__LINE__); }
    MXL_RegistryLookup(const MXL_RegistryLookup&) = delete;
    MXL_RegistryLookup& operator=(const MXL_RegistryLookup&) = delete;

    int by_string(int kind, const char* region, int key, const char* value) {
        return rgy_findbystring_entry(kind, 0, region, key, value, cursor_.address(), kMax, entries_, &count_);
    }
    int by_uuid(int kind, const char* region, int key, const tbs_uuid_t& value) {
        return rgy_findbyuuid_entry(kind, 0, region, key, &value, cursor_.address(), kMax, entries_, &count_);
    }
    int count() const { return count_; }
    const rgy_entry_t* entry(int index) const { return entries_[index]; }

    // Frees the entries and closes the cursor now.
    void finish(int line) {
        for (int i = 0; i < count_; ++i) {
            if (int rc = rgy_delete_entry(entries_[i]))
                mxl_log_internal(mxl_main_set_name, _mxl_mxl_msg_table_adr(), delete_position_, source_, line, rc,
                                 status_);
            entries_[i] = nullptr;
        }
        count_ = 0;
        if (int rc = cursor_.close())
            mxl_log_internal(mxl_main_set_name, _mxl_mxl_msg_table_adr(), close_position_, source_, line, rc, status_);
    }

private:
    static constexpr int kMax = 2;
    int delete_position_;
    int close_position_;
    const char* source_;
    const GCL_Status& status_;
    MXL_RegistryCursor cursor_;
    rgy_entry_t* entries_[kMax] = {};
    int count_ = 0;
};
