#pragma once
// Mount options and the Hodra mount record: the option parser and
// mount_hodra, which turns a mount entry (storage pathname, mount point,
// type and comma-separated options) into the record of the driver's mount
// request (hodra/driver.h).
//
// Not reentrant: the parser keeps its token, and mount_hodra the host name,
// suffix, storage pathname and name copy the record points to, in
// process-wide buffers valid until the next call; so are the absolute
// pathnames and the pool map (the driver copies what it keeps).
#include "hodra/driver.h"
#include "morvex/imsg.h"
#include "mount/mntrpc.h"

extern "C" {

// Four pointers, in this order.
typedef struct mntrpc_mntent_s {
    const char* mnt_fsname;   // for a VOB: its global storage pathname
    const char* mnt_dir;      // the mount point: the VOB tag
    const char* mnt_type;
    const char* mnt_opts;     // comma-separated options
} mntrpc_mntent_t;

// Fills `record` for a VOB mount or, with the option "viewroot", the view
// root. 0 on success, 1 after printing why it failed (some failures print
// nothing). The last two arguments are not used.
int mount_hodra(const mntrpc_mntent_t* entry, hodra_mount_record_t* record, int reserved, const char* program);

// The option table: catalog "mntrpc_lib", set "mount_hodra", set 2, 29 texts.
const msg_table* _mount_hodra_mntrpc_msg_table_adr(void);

}

// The option parser. Kept out of the C namespace: the C library exports a
// function of the same name with another meaning.
namespace mntrpc {

// The option token (inside a process-wide copy of at most 1023 characters
// of the options) whose name is `name`, followed by its end or "="; null
// when there is none.
const char* hasmntopt(const mntrpc_mntent_t* entry, const char* name);
// The number after "name=" (decimal, 0x hex or 0 octal); 0 when the option
// is absent; a token without "=" or without digits prints "bad numeric
// option" and gives 0.
int numeric_option(const char* name, const mntrpc_mntent_t* entry);
// A malloc'ed copy of the value after "name=" (blanks and tabs skipped; it
// ends at a blank, comma or tab), for the caller to free; null when the
// option is absent, has no "=" or an empty value.
char* string_option(const char* name, const mntrpc_mntent_t* entry);

}  // namespace mntrpc
