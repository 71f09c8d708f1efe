#pragma once
// The mount library: mounting and unmounting VOB tags on the Hodra file
// system. Plain functions returning 0 or a platform status; they print their
// own messages through the platform's message printer (morvex/imsg.h).
//
// Results: 1001 tag not registered, duplicate tags, already mounted (through
// mntrpc_mount_tag), not mounted on unmount, mount record not built; 1002 a
// required registry key missing, storage or pool directory not found,
// prefix registration failed; 1051 the storage path of a non-public tag is
// not a directory; 1067 already mounted (mntrpc_mount1_tag); 1084 a pathname
// conversion failed; registry and driver results pass through.
#include "morvex/imsg.h"
#include "morvex/rgy.h"
#include "morvex/tbs.h"

extern "C" {

// Mounts the tag of the default region. `options` (used as given only for a
// privileged caller) replace the registry's; `flags` containing " -a "
// mount every public tag of the region whose options lack "noauto".
int mntrpc_mount_tag(const char* tag, const char* options, const char* flags);
// The same for the tag of `region` (NULL or "": the default region).
int mntrpc_mount_region_tag(const char* tag, const char* region, const char* options, const char* flags);
// Mounts the tag of one registry entry.
int mntrpc_mount1_tag(const char* options, const rgy_entry_t* entry, const char* region);
// Unmounts the tag (flags with " -a ": every mounted VOB tag).
int mntrpc_umount_tag(const char* tag, const char* flags);
// The same for the tag of `region` (NULL or "": the default region).
int mntrpc_umount_region_tag(const char* tag, const char* region, const char* flags);
int mntrpc_umount1_tag(const rgy_entry_t* entry, const char* region);
// Unmounts a mounted pathname that has no registry entry.
int mntrpc_umount1_tag_noent(const char* pathname);
// Asks the driver to unmount everything.
int mntrpc_umount_alltags(void);
// Registry information of a tag (region NULL or "": the default region):
// each out pointer that is not NULL is filled. The result is that of the
// last information asked for.
int mntrpc_get_tag_info(const char* tag, const char* region, int registry_flag, int* is_public, char* global_path,
                        int global_path_size, tbs_uuid_t* replica);
// Sets *collides to 0 and returns 0: no collision check is made.
int mntrpc_check_tag_collision(const char* tag, const char* region, const char* global_path, const char* other,
                               int* collides);
// 1 when the Hodra file system answers (the second form prints nothing).
int mntrpc_is_hodra_avail(void);
int mntrpc_is_hodra_avail_sil(void);

// The mount library's main message table: catalog "mntrpc_lib", set
// "mntrpc", set 99, 64 texts.
const msg_table* _mntrpc_mntrpc_msg_table_adr(void);

}
