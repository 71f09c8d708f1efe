#pragma once
// Support for writing platform calls over the store. Calls in other targets
// (the command interpreter, operations) use it the same way as this library's
// own calls: link tvmx_morvex and write
//
//   extern "C" int vob_foo(int vob, ...) {
//       return morvex::api::guarded("vob_foo", [&] {
//           morvex::Store& s = morvex::api::store();
//           ...                       // throw morvex::Error(code, text) to fail
//       });
//   }
//
// guarded() records the call for the call log, returns an injected fault
// without running the body, and turns a thrown morvex::Error into its code
// after printing its message (with "\n") through the error procedure, so a
// capture on the caller's side sees it. Any other exception gives TBS_ST_ERROR
// with its text; pfm_failure passes through (it is a raise, not an error).
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "morvex/pfm.h"
#include "morvex/stg.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"
#include "morvex/vob_trtype.h"

namespace morvex::api {

// The calling thread's store over the process's host, opened on first use
// (which also starts the platform). Throws Error(kNoHost) when the host was
// never initialised.
Store& store();
// Closes this thread's store, so the next store() opens the host again
// (after TVMX_HOST changed).
void reset_store();

// 0, or the code injected for this call (and records the call).
int enter_call(const char* name);

// Listing cursors: a cursor word handed to callers names an open Cursor
// object (never 0). Every library's listings share this table, so tests can
// see cursors left open (morvex_test_open_cursors).
struct Cursor {
    virtual ~Cursor() = default;
};
std::uintptr_t open_cursor(std::unique_ptr<Cursor> cursor);
// The open cursor of that word and type; null when there is none.
Cursor* find_cursor_base(std::uintptr_t word);
template <class T>
T* find_cursor(std::uintptr_t word) {
    return dynamic_cast<T*>(find_cursor_base(word));
}
// Closes the cursor; false when the word names no open cursor.
bool close_cursor(std::uintptr_t word);

// Prints "<message>\n" through the error procedure (class 6).
void report_error(const std::string& message);

template <class Body>
int guarded(const char* name, Body&& body) {
    if (int fault = enter_call(name)) return fault;
    try {
        std::forward<Body>(body)();
        return 0;
    } catch (const pfm_failure&) {
        throw;
    } catch (const Error& e) {
        report_error(e.what());
        return e.code();
    } catch (const std::exception& e) {
        report_error(std::string(name) + ": " + e.what());
        return kFailed;
    }
}

// As guarded(), for calls that keep quiet about their failures (lookups whose
// "not found" is an ordinary answer): the code comes back, nothing is printed.
template <class Body>
int guarded_quiet(const char* name, Body&& body) {
    if (int fault = enter_call(name)) return fault;
    try {
        std::forward<Body>(body)();
        return 0;
    } catch (const pfm_failure&) {
        throw;
    } catch (const Error& e) {
        return e.code();
    } catch (const std::exception&) {
        return kFailed;
    }
}

// A copy of the text on the platform's heap (free with stg_free); throws
// std::bad_alloc when the heap refuses.
inline char* heap_text(const std::string& text) {
    char* copy = stg_strdup(text.c_str());
    if (!copy) throw std::bad_alloc();
    return copy;
}

// A zeroed array of `count` T on the platform's heap, null for none; throws
// std::bad_alloc when the heap refuses.
template <class T>
T* heap_array(std::size_t count) {
    if (count == 0) return nullptr;
    void* block = stg_malloc(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    std::memset(block, 0, count * sizeof(T));
    return static_cast<T*>(block);
}

// Fills a zeroed trigger-type record from a definition, its arrays and texts
// from the platform's heap. Throws std::bad_alloc when memory runs out; the
// record then holds what was filled so far: free it with vob_trtype_free_info.
void fill_trigger_record(const TriggerTypeDef& def, vob_trtype_info_t* out);

}  // namespace morvex::api
