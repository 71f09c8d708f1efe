#pragma once
// File modes, access, creating file-system objects and opening files as the
// platform offers them.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "morvex/sysutl.h"

extern "C" {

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

// fopen and fclose (NULL path or mode: NULL; NULL file: EOF).
std::FILE* unix_nt_fopen(const char* path, const char* mode);
int unix_nt_fclose(std::FILE* file);

}
