#pragma once
// The driver call and its control blocks. Records are plain structs with
// named fields (on this 64-bit host their sizes differ from the 32-bit
// layout; code uses the names, never offsets).
#include <cstdint>

extern "C" {

enum {
    HODRA_REQUEST_MOUNT = 36,         // data: hodra_mount_record
    HODRA_REQUEST_UNMOUNT = 37,       // data: hodra_unmount_record
    HODRA_REQUEST_UNMOUNT_ALL = 39,   // no data
};

typedef struct hodra_ctl_block_s {
    std::uint32_t request;
    std::uint32_t reserved[7];
    std::uint32_t data_length;        // sizeof the data record, 0 = none
    void* data;
    std::uint32_t status;             // written by the driver (request 39: its outcome)
} hodra_ctl_block_t;

// A text as the records carry it: pointer, length and length + 1.
typedef struct hodra_text_s {
    const char* text;
    std::uint32_t length;
    std::uint32_t size;
} hodra_text_t;

typedef struct hodra_pool_entry_s {
    hodra_text_t first;
    hodra_text_t path;
    hodra_text_t object_path;
} hodra_pool_entry_t;

enum { HODRA_MOUNT_RECORD_KIND = 12 };

typedef struct hodra_mount_record_s {
    std::uint16_t kind;               // HODRA_MOUNT_RECORD_KIND
    std::uint16_t size;               // sizeof(hodra_mount_record_t)
    std::uint32_t flags;              // hodra::MountFlags
    hodra_text_t mount_point;
    hodra_text_t host;
    std::uint32_t broker_port;
    hodra_text_t fs_name;
    hodra_text_t object_path;
    hodra_text_t storage;
    std::uint8_t family[16];
    std::int32_t timeo, retrans;
    std::int32_t acregmax, acregmin, acdirmax, acdirmin;
    hodra_text_t xnsuffix;
    std::uint8_t replica[16];
    std::uint32_t pool_count;
    hodra_pool_entry_t* pools;
    std::int32_t export_id;
    std::uint8_t tunables[96];
} hodra_mount_record_t;

typedef struct hodra_unmount_record_s {
    const char* mount_point;
    std::uint32_t length;
    std::uint32_t size;
    std::uint8_t replica[16];         // all zero: any replica
} hodra_unmount_record_t;

// Performs a request. 0 on success, else a platform status: 1001 for a bad
// block or record, 1002 unmounting what is not mounted, 1067 mounting what is
// mounted, 1013 when the driver is not available. The driver copies
// everything it keeps.
int view_mfs_ioctl(hodra_ctl_block_t* block);

typedef std::uintptr_t hodra_handle_t;
// A handle on the view root when the driver is available: 0 and *handle != 0;
// else 1013 (printed on standard error unless silent).
int hodra_view_root_open_sil(hodra_handle_t* handle, int silent);
void hodra_view_root_close(hodra_handle_t handle);

}
