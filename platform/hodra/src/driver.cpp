// The driver call over the mount table.
#include "hodra/driver.h"

#include <cstdio>
#include <cstring>

#include "hodra/mount_table.h"

// The platform's message printer, when the process has the platform library
// loaded (every caller of the driver does); else the line goes to standard
// error. Weak, so the driver does not depend on the library above it.
extern "C" void imsg_emit(int msg_class, const char* text) __attribute__((weak));

namespace {

constexpr int kErrorClass = 6;

void report(const char* line) {
    // An undefined weak function has a null address, so this test decides at run time whether the
    // printer can be called.
    if (imsg_emit) imsg_emit(kErrorClass, line);
    else std::fputs(line, stderr);
}

// The statuses for "mounted already" and "not mounted" are not needed here; they arrive as the
// code of a hodra::Error from the table.
constexpr int kFailed = 1001, kNoDriver = 1013;

// Takes the text up to its NUL or its length, whichever comes first: "abc" with length 2 gives
// "ab", with length 9 "abc". The text must end in a NUL even when length is shorter, because
// strlen looks for it. A null pointer gives an empty string.
std::string text_of(const hodra_text_t& t) {
    if (!t.text) return {};
    return std::string(t.text, std::strlen(t.text) < t.length ? std::strlen(t.text) : t.length);
}

int mount(hodra::MountTable& table, const hodra_ctl_block_t& block) {
    // The length is checked before the record is read. A longer record is accepted.
    if (!block.data || block.data_length < sizeof(hodra_mount_record_t)) return kFailed;
    const auto& r = *static_cast<const hodra_mount_record_t*>(block.data);
    if (r.kind != HODRA_MOUNT_RECORD_KIND || !r.mount_point.text) return kFailed;
    // Every text is copied into the entry, so the caller may release the record after the call.
    hodra::MountEntry e;
    e.mount_point = text_of(r.mount_point);
    e.flags = r.flags;
    e.host = text_of(r.host);
    e.broker_port = r.broker_port;
    e.fs_name = text_of(r.fs_name);
    e.object_path = text_of(r.object_path);
    e.storage = text_of(r.storage);
    std::memcpy(e.family.data(), r.family, 16);
    std::memcpy(e.replica.data(), r.replica, 16);
    e.timeo = r.timeo;
    e.retrans = r.retrans;
    e.acregmax = r.acregmax;
    e.acregmin = r.acregmin;
    e.acdirmax = r.acdirmax;
    e.acdirmin = r.acdirmin;
    e.xnsuffix = text_of(r.xnsuffix);
    e.export_id = r.export_id;
    // A count without an array is refused before the table is changed.
    if (r.pool_count && !r.pools) return kFailed;
    for (std::uint32_t i = 0; i < r.pool_count; ++i)
        e.pools.push_back({text_of(r.pools[i].first), text_of(r.pools[i].path), text_of(r.pools[i].object_path)});
    table.mount(e);
    return 0;
}

int unmount(hodra::MountTable& table, const hodra_ctl_block_t& block) {
    if (!block.data || block.data_length < sizeof(hodra_unmount_record_t)) return kFailed;
    const auto& r = *static_cast<const hodra_unmount_record_t*>(block.data);
    if (!r.mount_point) return kFailed;
    // The replica is always passed on; the table itself takes all zeros to mean any replica.
    hodra::Id16 replica;
    std::memcpy(replica.data(), r.replica, 16);
    table.unmount(std::string(r.mount_point, std::strlen(r.mount_point) < r.length ? std::strlen(r.mount_point) : r.length),
                  &replica);
    return 0;
}

}  // namespace

extern "C" {

int view_mfs_ioctl(hodra_ctl_block_t* block) {
    if (!block) return kFailed;
    try {
        // The table is opened anew for each request. All exceptions must be caught here, as the
        // callers use a C interface.
        hodra::MountTable table;
        if (!table.available()) return kNoDriver;
        switch (block->request) {
        case HODRA_REQUEST_MOUNT: return mount(table, *block);
        case HODRA_REQUEST_UNMOUNT: return unmount(table, *block);
        case HODRA_REQUEST_UNMOUNT_ALL:
            table.unmount_all();
            block->status = 0;
            return 0;
        default: return kFailed;
        }
    } catch (const hodra::Error& e) {
        // A table error is reported both in the block and as the return value.
        block->status = static_cast<std::uint32_t>(e.code());
        return e.code();
    } catch (const std::exception&) {
        return kFailed;
    }
}

int hodra_view_root_open_sil(hodra_handle_t* handle, int silent) {
    if (!handle) return kFailed;
    *handle = 0;
    try {
        hodra::MountTable table;
        if (table.available()) {
            *handle = 1;
            return 0;
        }
    } catch (const std::exception&) {
    }
    // A table that cannot be opened or read ends here too, treated like a driver that is switched
    // off.
    if (!silent) report("The file-system driver is not available.\n");
    return kNoDriver;
}

// An open handle is just the value 1 with no resource behind it, so there is nothing to release.
void hodra_view_root_close(hodra_handle_t) {}

}
