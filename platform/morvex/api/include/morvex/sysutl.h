#pragma once
// Users, groups, hosts and credentials of the operating system.
//
// A security identifier (SID) is a 34-byte value: kind (1 user, 2 group), the
// numeric id, and zero padding. Returned texts are owned by the platform (a
// per-process cache) and stay valid for the life of the process.
#include <cstdint>

extern "C" {

enum { SYSUTL_SID_SIZE = 34, SYSUTL_SID_USER = 1, SYSUTL_SID_GROUP = 2 };

typedef struct sysutl_sid_s {
    std::uint8_t kind;         // SYSUTL_SID_USER, SYSUTL_SID_GROUP; 0 = none
    std::uint8_t reserved;
    std::uint32_t id;          // uid or gid, little-endian in memory as on the host
    std::uint8_t padding[28];
} __attribute__((packed)) sysutl_sid_t;
static_assert(sizeof(sysutl_sid_t) == SYSUTL_SID_SIZE);

enum { SYSUTL_MAX_GROUP_SIDS = 64 };

// The credentials of a process: user, primary group and supplementary groups.
typedef struct sysutl_credentials_s {
    sysutl_sid_t user;                            // bytes 0-33
    sysutl_sid_t primary_group;                   // bytes 34-67
    std::int32_t group_count;                     // bytes 68-71
    sysutl_sid_t groups[SYSUTL_MAX_GROUP_SIDS];   // from byte 72
} __attribute__((packed)) sysutl_credentials_t;
static_assert(sizeof(sysutl_sid_t) * 2 + 4 == 72);

// "leave unchanged" for owner and group arguments.
extern const sysutl_sid_t CREDUTL_SID_DONTCARE;

// Current login name (MORVEX_USER overrides, for tests); NULL when unknown.
const char* sysutl_myloginname(void);
// The account name of the calling process's effective user, from the user
// database whatever the environment says: for anything a secret is bound to.
// NULL when that user has no account.
const char* sysutl_account_loginname(void);
// Current primary group name; NULL when unknown.
const char* sysutl_mygroupname(void);
// Host name; "UnknownHost" when it cannot be found.
const char* sysutl_myhostname(void);

// Names for SIDs; NULL when the SID is of the wrong kind or unknown. The
// two further arguments are accepted and ignored.
const char* sysutl_usid_to_user(const sysutl_sid_t* sid, int flag, int reserved);
const char* sysutl_gsid_to_group(const sysutl_sid_t* sid, int flag, int reserved);

// Full name (the first field of the account's comment); NULL when none.
const char* sysutl_user_to_fullname(const char* name);
// Home folder into buffer (size bytes). NON-ZERO on success; 0 when unknown
// or when it does not fit.
int sysutl_get_homedir(const char* name, int size, char* buffer);

enum { SYSUTL_NO_SUCH_NAME = 2 };
// Name to SID: 0 on success, SYSUTL_NO_SUCH_NAME for an unknown name, 1 for
// any other failure (a NULL argument).
int sysutl_user_to_usid(const char* name, int reserved, sysutl_sid_t* out);
int sysutl_user_to_gsid(const char* name, int reserved, sysutl_sid_t* out);   // the user's primary group
int sysutl_group_to_gsid(const char* name, int reserved, sysutl_sid_t* out);

// The calling process's credentials; 0 on success.
int credutl_get_sid_credentials(sysutl_credentials_t* out);
// Whether the caller is privileged: MORVEX_PRIVILEGED=1 or =0 says so (for
// tests, which may run as root); without it, effective uid 0.
int credutl_is_privileged(void);

}
