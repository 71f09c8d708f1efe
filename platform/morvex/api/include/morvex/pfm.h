#pragma once
// Clean-up frames. A failure raised with pfm_raise inside a frame travels as
// a C++ exception (pfm_failure), so every destructor between the raise and
// the frame runs; nothing ever jumps over C++ frames.
//
//   pfm_cleanup_t frame;
//   pfm_cleanup_start(&frame);
//   try { ...platform calls that may raise... }
//   catch (const pfm_failure& f) { ...clean up...; pfm_cleanup_rls(&frame); throw; }
//   pfm_cleanup_rls(&frame);
//
// or, shorter, pfm_cleanup_run(body, cleanup) below.
#include <exception>
#include <utility>

struct pfm_failure : std::exception {
    explicit pfm_failure(int s) : status(s) {}
    const char* what() const noexcept override { return "platform failure"; }
    int status;
};

extern "C" {

typedef struct pfm_cleanup_s {
    int depth;   // the frame's nesting depth, set by pfm_cleanup_start
} pfm_cleanup_t;

void pfm_cleanup_start(pfm_cleanup_t* frame);
void pfm_cleanup_rls(pfm_cleanup_t* frame);
// Number of open frames on this thread.
int pfm_cleanup_depth(void);

// Flushes standard output and error and ends the process with `code`.
[[noreturn]] void pfm_exit(int code);

}

// Throws pfm_failure(status). Outside any frame the failure is printed
// through the error procedure and the process ends with pfm_exit(1).
[[noreturn]] void pfm_raise(int status);

// Runs body(); when it raises, runs cleanup(status) and raises again.
template <class Body, class Cleanup>
void pfm_cleanup_run(Body&& body, Cleanup&& cleanup) {
    pfm_cleanup_t frame;
    pfm_cleanup_start(&frame);
    try {
        std::forward<Body>(body)();
    } catch (const pfm_failure& failure) {
        pfm_cleanup_rls(&frame);
        std::forward<Cleanup>(cleanup)(failure.status);
        throw;
    }
    pfm_cleanup_rls(&frame);
}
