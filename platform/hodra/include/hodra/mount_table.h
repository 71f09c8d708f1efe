#pragma once
// The file-system driver's mount table: which VOB tags (and the view root)
// are mounted on this host. Kept in <host>/hodra/mounts.db so that every
// process sees the same answer; every "is mounted" question is answered here.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hodra {

// Failures carry a platform status: 1001 general, 1002 not mounted, 1006 a
// damaged table, 1012 busy, 1067 mounted already.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

enum MountFlags : std::uint32_t {
    kMountVob = 0x1,
    kMountViewRoot = 0x2,
    kMountSoft = 0x4,
    kMountHard = 0x8,       // set unless "intr" was asked for
    kMountNoAc = 0x10,
    kMountNoDnlc = 0x20,
    kMountReadOnly = 0x40,
};

using Id16 = std::array<std::uint8_t, 16>;

struct PoolMapping {
    std::string first;            // the pool map's first part, as given
    std::string path;             // absolute path of the second part
    std::string object_path;      // absolute object path of the second part
};

struct MountEntry {
    std::string mount_point;      // a VOB tag ("\proj") or the view-root folder
    std::uint32_t flags = 0;
    std::string host;
    std::uint32_t broker_port = 0;
    std::string fs_name;
    std::string object_path;
    std::string storage;
    Id16 family{};
    Id16 replica{};
    std::int32_t timeo = 0, retrans = 0;
    std::int32_t acregmax = 0, acregmin = 0, acdirmax = 0, acdirmin = 0;
    std::string xnsuffix;
    std::vector<PoolMapping> pools;
    std::int32_t export_id = 0;
    std::int64_t mounted_at = 0;  // set by mount()
    std::string mounted_by;       // set by mount()
};

// Mount points compare with "/" and "\" alike.
std::string canonical_mount_point(const std::string& mount_point);

class MountTable {
public:
    // The table of the host folder (win::host_root() by default), created on
    // first use.
    MountTable();
    explicit MountTable(const std::filesystem::path& host_root);
    ~MountTable();
    MountTable(const MountTable&) = delete;
    MountTable& operator=(const MountTable&) = delete;

    // Adds the entry; 1067 when the mount point is mounted already, 1001 for
    // an empty mount point.
    void mount(const MountEntry& entry);
    // Removes the mount point; with a non-null replica only when it matches.
    // 1002 when it is not mounted (or mounted for another replica).
    void unmount(const std::string& mount_point, const Id16* replica = nullptr);
    // Removes every entry; returns how many there were.
    int unmount_all();

    bool is_mounted(const std::string& mount_point);
    std::optional<MountEntry> find(const std::string& mount_point);
    std::vector<MountEntry> all();   // by mount point

    // Whether the driver answers at all (tests switch it off with
    // set_available(false), kept in the table so other processes see it).
    bool available();
    void set_available(bool available);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hodra
