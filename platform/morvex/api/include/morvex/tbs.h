#pragma once
// Results, status texts, internal-error log, object ids and UUIDs.
//
// Every platform call returns 0 for success or one of the codes below; the
// codes are those of morvex/store/status.h.
#include <cstddef>
#include <cstdint>

#include "morvex/imsg.h"
#include "morvex/store/status.h"

extern "C" {

typedef int tbs_status_t;

enum {
    TBS_ST_OK = morvex::kOk,
    TBS_ST_ERROR = morvex::kFailed,             // general failure, bad value
    TBS_ST_NOT_FOUND = morvex::kNotFound,       // no such entry, key or object
    TBS_ST_NO_VIEW = morvex::kNoView,
    TBS_ST_PERMISSION = morvex::kPermission,
    TBS_ST_LOCKED = morvex::kLocked,
    TBS_ST_STORE_DAMAGED = morvex::kStoreDamaged,
    TBS_ST_CHECKED_OUT = morvex::kCheckedOut,
    TBS_ST_NOT_CHECKED_OUT = morvex::kNotCheckedOut,
    TBS_ST_CANCELLED = morvex::kCancelled,
    TBS_ST_BAD_NAME = morvex::kBadName,
    TBS_ST_NO_HOST = morvex::kNoHost,
    TBS_ST_BUSY = morvex::kBusy,
    TBS_ST_VIEW_STALE = morvex::kViewStale,
    TBS_ST_DUPLICATE = morvex::kDuplicate,
};

// Text of a status code; never null; owned by the platform (never freed).
const char* tbs_strerror(tbs_status_t status);

// The platform status for a C library errno value (never 0: unknown values
// give TBS_ST_ERROR).
tbs_status_t tbs_errno2status(int error_number);

// Appends an entry to the host's internal-error log
// (<host>/morvex/log/internal_errors.log, one line: time, set name, source,
// line, the message text formatted with the further arguments) and prints
// "Internal error in <set>: <text>" through the error-class redirect
// procedure (only that when the host folder does not exist). `table` is a
// message table (morvex/imsg.h), `position` 0-based.
// Never fails towards the caller and changes nothing of the caller's.
void tbs_log_int_error(const char* set_name, const void* table, int position, const char* source_path,
                       int line, int reserved, ...);

// The platform's generic message table (catalog "tbs_lib", set "tbs").
// Position 46 "%s: %s\n" (a function's name, a text) and 47 "%s(%s): %s\n"
// (a function's name, an argument, a text); the positions before them are
// "%s\n" (one text).
const msg_table* _tbs_tbs_msg_table_adr(void);
enum { TBS_MSG_CALL_FAILED = 46, TBS_MSG_CALL_ARG_FAILED = 47 };

// Object ids and UUIDs: 16 bytes, null = all zero.
typedef struct tbs_uuid_s { std::uint8_t bytes[16]; } tbs_uuid_t;
typedef struct tbs_oid_s { std::uint8_t bytes[16]; } tbs_oid_t;

extern const tbs_uuid_t TBS_UUID_NULL;
extern const tbs_oid_t TBS_OID_NULL;

// Text forms: "str" = 8-4-4-4-12 hex (36 characters), "dstr" = four groups of
// 8 hex digits joined by "." (35 characters). Buffers need TBS_ID_STR_SIZE.
enum { TBS_ID_STR_SIZE = 40 };

int tbs_uuid_eq(const tbs_uuid_t* a, const tbs_uuid_t* b);
int tbs_oid_eq(const tbs_oid_t* a, const tbs_oid_t* b);
int tbs_uuid_cmp(const tbs_uuid_t* a, const tbs_uuid_t* b);   // <0, 0, >0
int tbs_oid_cmp(const tbs_oid_t* a, const tbs_oid_t* b);
int tbs_uuid_is_null(const tbs_uuid_t* id);
int tbs_oid_is_null(const tbs_oid_t* id);
std::uint32_t tbs_uuid_to_hash32(const tbs_uuid_t* id);
std::uint32_t tbs_oid_to_hash32(const tbs_oid_t* id);
void tbs_uuid_to_str(const tbs_uuid_t* id, char* buffer);
void tbs_uuid_to_dstr(const tbs_uuid_t* id, char* buffer);
void tbs_oid_to_str(const tbs_oid_t* id, char* buffer);
void tbs_oid_to_dstr(const tbs_oid_t* id, char* buffer);
// Parsers accept either text form; 0 on success, TBS_ST_BAD_NAME otherwise
// (the empty text too), and then the out value is null.
tbs_status_t tbs_str_to_uuid(const char* text, tbs_uuid_t* out);
tbs_status_t tbs_dstr_to_uuid(const char* text, tbs_uuid_t* out);
tbs_status_t tbs_str_to_oid(const char* text, tbs_oid_t* out);
tbs_status_t tbs_dstr_to_oid(const char* text, tbs_oid_t* out);
// A new random UUID; 0 on success.
tbs_status_t tbs_uuid_gen(tbs_uuid_t* out);

}
