// The per-thread store, the call log and fault injection.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/imsg.h"
#include "morvex/ks.h"
#include "morvex/testing.h"
#include "win/host_files.h"

namespace morvex::api {

namespace {

// One planned failure for a named call. seen counts the calls since the plan was set, so with nth
// = 3 the first two calls return 0, the third returns code and later ones return 0 again.
struct Fault {
    int code = 0;
    int nth = 0;       // 0: every call
    int seen = 0;
};

// The mutex guards the other members. g_active is derived from faults, recording and log_file.
struct TestState {
    std::mutex mutex;
    std::map<std::string, Fault> faults;
    bool recording = false;
    std::vector<std::string> calls;
    // Backs the pointer that morvex_test_calls returns, so the text outlives that call.
    std::string calls_text;
    std::string log_file;   // MORVEX_CALL_LOG
};

// Set when anything is to be checked per call; normal programs only load it.
std::atomic<bool> g_active{false};

TestState& state() {
    static TestState* s = new TestState;   // never destroyed: calls may come from static destructors
    return *s;
}

// Call with s.mutex held after changing faults, recording or log_file; otherwise enter_call may
// return early and miss the change. Relaxed order is enough because the data itself is read under
// the mutex.
void update_active(TestState& s) {
    g_active.store(!s.faults.empty() || s.recording || !s.log_file.empty(), std::memory_order_relaxed);
}

// MORVEX_FAIL_CALLS="name=code[@n],..." and MORVEX_CALL_LOG, read once.
// Every platform call asks; after the first, a flag answers without the
// once-call's per-call thread-local set-up.
std::atomic<bool> g_environment_read{false};

void read_environment() {
    if (g_environment_read.load(std::memory_order_acquire)) return;
    static std::once_flag once;
    std::call_once(once, [] {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (const char* spec = std::getenv("MORVEX_FAIL_CALLS")) {
            std::string text = spec;
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = text.find(',', pos);
                if (end == std::string::npos) end = text.size();
                std::string item = text.substr(pos, end - pos);
                pos = end + 1;
                std::size_t eq = item.find('=');
                if (eq == std::string::npos || eq == 0) continue;
                Fault f;
                std::string rest = item.substr(eq + 1);
                std::size_t at = rest.find('@');
                f.code = std::atoi(rest.substr(0, at).c_str());
                if (at != std::string::npos) f.nth = std::atoi(rest.substr(at + 1).c_str());
                if (f.code != 0) s.faults[item.substr(0, eq)] = f;
            }
        }
        if (const char* log = std::getenv("MORVEX_CALL_LOG")) s.log_file = log;
        update_active(s);
    });
    g_environment_read.store(true, std::memory_order_release);
}

thread_local std::unique_ptr<Store> t_store;

}  // namespace

int enter_call(const char* name) {
    read_environment();
    if (!g_active.load(std::memory_order_relaxed)) return 0;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.recording) s.calls.emplace_back(name);
    if (!s.log_file.empty()) win::append_host_file(s.log_file, std::string(name) + '\n');
    auto it = s.faults.find(name);
    if (it == s.faults.end()) return 0;
    Fault& f = it->second;
    ++f.seen;
    if (f.nth == 0 || f.seen == f.nth) return f.code;
    return 0;
}

// Creates the calling thread's store on first use. The reference holds until reset_store runs on
// the same thread; the next call then builds a new one.
Store& store() {
    ks_system_init();
    if (!t_store) t_store = std::make_unique<Store>();
    return *t_store;
}

void reset_store() { t_store.reset(); }

void report_error(const std::string& message) {
    std::string line = message;
    if (line.empty() || line.back() != '\n') line += '\n';
    imsg_emit(IMSG_CLASS_ERROR, line.c_str());
}

}  // namespace morvex::api

using namespace morvex::api;

extern "C" {

// The environment is read first, as a later first read could overwrite this plan with one of the
// same name. Setting a name again replaces its plan and restarts its count.
void morvex_test_fail_call(const char* name, int code, int nth) {
    if (!name) return;
    read_environment();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.faults[name] = Fault{code, nth, 0};
    update_active(s);
}

void morvex_test_clear_faults(void) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.faults.clear();
    update_active(s);
}

void morvex_test_record_calls(int on) {
    read_environment();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.recording = on != 0;
    update_active(s);
}

void morvex_test_clear_calls(void) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.calls.clear();
}

// One name per line, in call order. The pointer holds until the next morvex_test_calls, which
// rebuilds the same string.
const char* morvex_test_calls(void) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.calls_text.clear();
    for (const auto& c : s.calls) s.calls_text += c + "\n";
    return s.calls_text.c_str();
}

std::size_t morvex_test_call_count(const char* name) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::size_t n = 0;
    for (const auto& c : s.calls)
        if (name && c == name) ++n;
    return n;
}

}
