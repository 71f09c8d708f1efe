// File modes, access and file-system objects.
#include "morvex/unix_nt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The umask from /proc (no change to the process); the classic
// set-and-restore only where /proc does not say.
mode_t current_umask() {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found) return static_cast<mode_t>(value);
    }
    mode_t m = umask(022);
    umask(m);
    return m;
}

}  // namespace

extern "C" {

tbs_fmode_t tbs_umask_fmode(tbs_fmode_t fmode) { return fmode & ~static_cast<tbs_fmode_t>(current_umask()); }

mode_t tbs_fmode_t_to_mode_t(tbs_fmode_t fmode) { return static_cast<mode_t>(fmode & 07777); }

int unix_nt_access(const char* path, int mode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return access(path, mode);
}

int server_create_fsobj(const char* path, const sysutl_credentials_t* cred, mode_t mode, int kind) {
    if (!path || !*path || !cred) return EINVAL;
    if (kind != SERVER_FSOBJ_DIRECTORY) return EINVAL;
    if (cred->user.kind != SYSUTL_SID_USER || cred->user.id != geteuid() ||
        cred->primary_group.kind != SYSUTL_SID_GROUP || cred->primary_group.id != getegid())
        return EPERM;
    if (cred->group_count < 0 || cred->group_count > SYSUTL_MAX_GROUP_SIDS) return EINVAL;
    // mkdir fails on an existing path, so the check and the creation are one step.
    if (mkdir(path, mode & 07777) != 0) return errno;
    return 0;
}

std::FILE* unix_nt_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

int unix_nt_fclose(std::FILE* file) { return file ? std::fclose(file) : EOF; }

}
