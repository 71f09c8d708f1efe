#include "win/commit_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace win {
namespace {

struct Fault {
    std::string store;
    long nth = 0;
    bool onwards = false;   // "<n>+": the n-th and every later one
    bool kill = false;
};

struct FaultState {
    bool active = false;
    std::string program;
    std::vector<Fault> faults;
    std::string log_file;
    std::map<std::string, long> counts;
    std::mutex mutex;
};

FaultState& state() {
    static FaultState* s = [] {
        auto* s = new FaultState;
        s->program = program_invocation_short_name;
        if (const char* log = std::getenv("TVMX_COMMIT_LOG"); log && *log) s->log_file = log;
        if (const char* wanted = std::getenv("TVMX_COMMIT_FAULT"); wanted && *wanted) {
            std::stringstream all(wanted);
            std::string item;
            while (std::getline(all, item, ',')) {
                std::vector<std::string> parts;
                std::stringstream fields(item);
                std::string part;
                while (std::getline(fields, part, ':')) parts.push_back(part);
                if (parts.size() != 4 || parts[0] != s->program) continue;
                Fault f;
                f.store = parts[1];
                char* end = nullptr;
                f.nth = std::strtol(parts[2].c_str(), &end, 10);
                f.onwards = end && *end == '+';
                f.kill = parts[3] == "kill";
                if (f.nth > 0 && (f.kill || parts[3] == "full")) s->faults.push_back(f);
            }
        }
        s->active = !s->log_file.empty() || !s->faults.empty();
        return s;
    }();
    return *s;
}

}  // namespace

CommitFault commit_fault(const char* store) {
    FaultState& s = state();
    if (!s.active) return kCommitGoesOn;
    std::lock_guard<std::mutex> lock(s.mutex);
    long n = ++s.counts[store];
    if (!s.log_file.empty()) {
        std::string line = s.program + " " + store + " " + std::to_string(n) + "\n";
        int fd = open(s.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, line.data(), line.size());
            close(fd);
        }
    }
    for (const Fault& f : s.faults) {
        if (f.store != store || (f.onwards ? n < f.nth : n != f.nth)) continue;
        if (f.kill) raise(SIGKILL);
        return kCommitFull;
    }
    return kCommitGoesOn;
}

}  // namespace win
