#pragma once
// File-mode and directory-creation calls of the Morvex platform that the
// platform library does not offer yet; same shapes as the platform's, in a
// namespace of their own so they never clash with the platform's when it
// gains them.
#include <sys/types.h>

#include <cstdint>

#include "morvex/sysutl.h"

namespace tvmx_ext_platform {

typedef std::uint32_t tbs_fmode_t;

// fmode with the bits of the process's umask cleared (the umask is read, not changed).
tbs_fmode_t tbs_umask_fmode(tbs_fmode_t fmode);
mode_t tbs_fmode_t_to_mode_t(tbs_fmode_t fmode);

// access(2): 0 when the path may be accessed in that mode (0: it exists),
// else -1 with errno set.
int unix_nt_access(const char* path, int mode);

enum { SERVER_FSOBJ_DIRECTORY = 1 };
// Creates a file-system object of `kind` as the caller described by `cred`.
// The credentials must be the calling process's own (user and primary
// group); a record naming anyone else is refused with EPERM, so a caller
// cannot borrow another identity. 0 on success, else an errno value.
int server_create_fsobj(const char* path, const sysutl_credentials_t* cred, mode_t mode, int kind);

}  // namespace tvmx_ext_platform
