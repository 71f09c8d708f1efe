// mx mkvob / rmvob / lsvob / mount / umount.
#include "command.h"
#include "hodra/mount_table.h"
#include "morvex/store/names.h"
#include "morvex/store/status.h"
#include "mx_support.h"

namespace {

// Copies the bytes in their stored order. std::copy checks no bounds, so Id16 must hold at least
// as many bytes as the UUID.
hodra::Id16 id16(const morvex::Uuid& u) {
    hodra::Id16 id;
    std::copy(u.bytes.begin(), u.bytes.end(), id.begin());
    return id;
}

int run_mkvob(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--options"}, .flags = {"--private"}});
    o.expect_positional(1, 1);
    auto rec = mx::store().create_vob(o.positional[0], o.value("-c"), !o.has("--private"), o.value("--options"));
    mx::print("Created VOB " + rec.tag + " at " + rec.storage.string());
    return 0;
}

// The tag is brought to its canonical form once, so that the mount lookup, the removal and the
// message all use the same spelling.
int run_rmvob(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    std::string tag = morvex::names::canonical_vob_tag(o.positional[0]);
    hodra::MountTable mounts;
    // Unmounting comes first, so the mount table is not left with an entry for a VOB whose storage
    // is gone. The test is needed because a VOB that was never mounted must still be removable.
    if (mounts.is_mounted(tag)) mounts.unmount(tag);
    mx::store().remove_vob(tag);
    mx::print("Removed VOB " + tag);
    return 0;
}

int run_lsvob(mx::Args& args) {
    auto o = args.parse({.flags = {"--long"}});
    o.expect_positional(0, 1);
    auto tags = mx::store().vob_tags();
    if (!o.positional.empty()) {
        auto one = mx::store().find_vob_tag(o.positional[0]);
        // fail() must not return here, because the next line dereferences the optional.
        if (!one) morvex::fail(morvex::kNotFound, "No VOB tag \"" + o.positional[0] + "\"");
        tags = {*one};
    }
    hodra::MountTable mounts;
    std::string text;
    for (const auto& t : tags) {
        // The mounted state comes from the mount table, not from the tag record, so it is looked
        // up for each tag.
        bool mounted = mounts.is_mounted(t.tag);
        if (o.has("--long")) {
            text += "Tag: " + t.tag + "\n  Global path: " + t.global_path + "\n  Storage: " + t.storage.string() +
                    "\n  Host: " + t.host + "\n  Region: " + t.region + "\n  Access: " +
                    (t.is_public ? "public" : "private") + "\n  Mount options: " + t.mount_options +
                    "\n  Family UUID: " + t.family.to_string() + "\n  Replica UUID: " + t.replica.to_string() +
                    "\n  Mounted: " + (mounted ? "yes" : "no") + "\n";
            if (!t.comment.empty()) text += "  Comment: " + t.comment + "\n";
        } else {
            // Both markers are two characters wide, so mounted and unmounted tags start in the
            // same column.
            text += std::string(mounted ? "* " : "  ") + t.tag + "  " + t.storage.string() + "  " +
                    (t.is_public ? "public" : "private") + "\n";
        }
    }
    if (!text.empty()) mx::print(text);
    return 0;
}

// There are three forms: no argument lists the mount points, --all mounts what is left to mount,
// and a tag mounts that VOB. Both mounting forms first fill one list of tag records, which a
// single loop then works through.
int run_mount(mx::Args& args) {
    auto o = args.parse({.flags = {"--all"}});
    o.expect_positional(0, 1);
    hodra::MountTable mounts;
    // The listing returns before the store is asked for anything; it needs the mount table alone.
    if (o.positional.empty() && !o.has("--all")) {
        std::string text;
        for (const auto& m : mounts.all()) text += m.mount_point + "\n";
        if (!text.empty()) mx::print(text);
        return 0;
    }
    std::vector<morvex::VobTagRecord> tags;
    if (o.has("--all")) {
        for (const auto& t : mx::store().vob_tags())
            if (t.is_public && !mounts.is_mounted(t.tag)) tags.push_back(t);
    } else {
        // A tag given by name skips the filter used for --all: a private VOB can be mounted this
        // way, and one that is mounted already reaches mount() and is reported as an error.
        auto t = mx::store().find_vob_tag(o.positional[0]);
        if (!t) morvex::fail(morvex::kNotFound, "No VOB tag \"" + o.positional[0] + "\"");
        tags.push_back(*t);
    }
    // Tags are mounted one at a time. A failure ends the command, and the tags before it stay
    // mounted with their messages already printed.
    for (const auto& t : tags) {
        hodra::MountEntry e;
        e.mount_point = t.tag;
        e.flags = hodra::kMountVob | hodra::kMountHard;
        e.host = t.host;
        e.fs_name = t.global_path;
        e.object_path = t.global_path;
        e.storage = t.storage.string();
        e.family = id16(t.family);
        e.replica = id16(t.replica);
        e.xnsuffix = "@@";
        try {
            mounts.mount(e);
        } catch (const hodra::Error& err) {
            // The driver's error is passed on with its own code and text, so it is reported the
            // same way as a store error.
            morvex::fail(err.code(), err.what());
        }
        mx::print("Mounted " + t.tag);
    }
    return 0;
}

int run_umount(mx::Args& args) {
    auto o = args.parse({.flags = {"--all"}});
    // --all takes no tag and the other form takes exactly one, so "umount" alone and "umount --all
    // \proj" are both refused.
    o.expect_positional(o.has("--all") ? 0 : 1, o.has("--all") ? 0 : 1);
    hodra::MountTable mounts;
    try {
        if (o.has("--all")) {
            mounts.unmount_all();
        } else {
            mounts.unmount(morvex::names::canonical_vob_tag(o.positional[0]));
            mx::print("Unmounted " + morvex::names::canonical_vob_tag(o.positional[0]));
        }
    } catch (const hodra::Error& err) {
        morvex::fail(err.code(), err.what());
    }
    return 0;
}

}  // namespace

// The doubled backslash is C++ escaping; the user reads "\TAG".
MX_COMMAND(mkvob, "mkvob", "make a VOB and its tag", "mkvob [-c COMMENT] [--private] [--options MOUNTOPTS] \\TAG",
           run_mkvob);
MX_COMMAND(rmvob, "rmvob", "remove a VOB, its tag and its storage", "rmvob \\TAG", run_rmvob);
MX_COMMAND(lsvob, "lsvob", "list VOB tags (* = mounted)", "lsvob [--long] [\\TAG]", run_lsvob);
MX_COMMAND(mount, "mount", "mount a VOB tag (no argument: list the mounted ones)", "mount [--all | \\TAG]", run_mount);
MX_COMMAND(umount, "umount", "unmount a VOB tag", "umount --all | \\TAG", run_umount);
