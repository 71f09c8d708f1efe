#pragma once
// GCL_Status: the error channel of every fallible library operation: a code
// (0 success, else a platform status value such as 1001) and the lines the
// platform printed while the operation ran.
//
// GCL_ImsgCapture routes the platform's eleven message procedures into a
// status for a scope; nested captures on one status share the outermost
// one's redirection. GCL_ImsgCollector takes the information, warning and
// error procedures into a list of its own instead, and suspends every
// capture while it lives. Scopes must nest. Nothing here throws; the
// redirect procedures and flags are process-wide and used by one thread.
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/nx_stack.h"
#include "morvex/imsg.h"

// The captured and pushed lines, the most recent on top.
class GCL_ErrMsgStack : public NX_TUnboundedStack<GCL_String, NX_CUnmanaged> {
public:
    GCL_ErrMsgStack() = default;
    GCL_ErrMsgStack(const GCL_ErrMsgStack& other) = default;
    GCL_ErrMsgStack& operator=(const NX_TUnboundedStack<GCL_String, NX_CUnmanaged>& other) override {
        NX_TUnboundedStack<GCL_String, NX_CUnmanaged>::operator=(other);
        return *this;
    }
    virtual GCL_ErrMsgStack& operator=(const GCL_ErrMsgStack& other) {
        NX_TUnboundedStack<GCL_String, NX_CUnmanaged>::operator=(other);
        return *this;
    }
};

class GCL_Status {
public:
    GCL_Status() = default;
    explicit GCL_Status(int code) : code_(code) {}
    // The other's code and a copy of its lines; never an open capture.
    GCL_Status(const GCL_Status& other);
    GCL_Status(GCL_Status&& other) noexcept;
    // The other's code and lines; this status's capture state stays.
    GCL_Status& operator=(const GCL_Status& other);
    GCL_Status& operator=(GCL_Status&& other) noexcept;
    // Restores the platform's procedures when a capture is still open.
    ~GCL_Status();

    bool ok() const { return code_ == 0; }
    bool failed() const { return code_ != 0; }
    int code() const { return code_; }
    int value() const { return code_; }

    // Code 0, lines dropped.
    void clear();
    // Stores the code; a non-zero code keeps the lines so far, 0 drops them.
    void set(int code);
    // Stores the code and drops the lines.
    void reset(int code);
    // Marks where an operation ends or failed; changes nothing.
    void checkpoint() const {}

    void push_message(const GCL_String& line);
    // The lines, null when none arrived; owned by the status.
    const GCL_ErrMsgStack* messages() const { return messages_; }
    // All lines, oldest first, without separators.
    GCL_String text() const;

    // Depth 0 -> 1 saves the platform's procedures and installs capture_line
    // in all eleven places; deeper captures only count.
    void begin_capture();
    // The last end restores what begin_capture saved.
    void end_capture();
    int capture_depth() const { return capture_depth_; }

    // The redirect procedure; `context` is the status. Echoes the line on
    // standard output when GCL_STATUS_IMSG_COPY is "true" or "TRUE".
    static void capture_line(void* context, const char* text);

    bool operator==(const GCL_Status& other) const { return code_ == other.code_; }
    bool operator!=(const GCL_Status& other) const { return code_ != other.code_; }
    bool operator==(int code) const { return code_ == code; }
    bool operator!=(int code) const { return code_ != code; }

private:
    int code_ = 0;
    GCL_ErrMsgStack* messages_ = nullptr;
    int capture_depth_ = 0;
    imsg_redirect_proc_t saved_procs_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
};

inline bool operator==(int code, const GCL_Status& status) { return status == code; }
inline bool operator!=(int code, const GCL_Status& status) { return status != code; }

// Set while a GCL_ImsgCollector lives.
extern bool gcl_imsg_collector_active;
// IMSG_LOST_OUTPUT as read once: -1 not yet read, 1 set non-empty, 0 otherwise.
extern int gcl_imsg_lost_output;

class GCL_ImsgCapture {
public:
    // Begins a capture on `status` unless a collector is active.
    explicit GCL_ImsgCapture(GCL_Status& status);
    // Ends it (again unless a collector is active).
    ~GCL_ImsgCapture();
    GCL_ImsgCapture(const GCL_ImsgCapture&) = delete;
    GCL_ImsgCapture& operator=(const GCL_ImsgCapture&) = delete;

    // True when no collector is active.
    static bool capture_enabled() { return !gcl_imsg_collector_active; }

private:
    GCL_Status* status_;
};

class GCL_ImsgCollector {
public:
    // Takes procedures 0, 1 (kind 0), 4, 5 (kind 4) and 6, 7 (kind 6); the
    // other procedures keep working with the context they were installed with.
    GCL_ImsgCollector();
    // Restores the procedures; with IMSG_LOST_OUTPUT set, prints the lines
    // still held (newest first) after a notice on standard output.
    virtual ~GCL_ImsgCollector();
    GCL_ImsgCollector(const GCL_ImsgCollector&) = delete;
    GCL_ImsgCollector& operator=(const GCL_ImsgCollector&) = delete;

    virtual bool has_lines() const { return !lines_.IsEmpty(); }
    // Assigns a copy of the list (newest first) to `out`.
    virtual GCL_HandleList& lines(GCL_HandleList& out) const {
        out = lines_;
        return out;
    }
    // Drops the lines and the per-kind flags.
    virtual void clear();
    virtual void add_line(const GCL_String& line, int kind);
    // Whether a line arrived through a procedure of `kind`.
    virtual bool seen(int kind) const { return kind >= 0 && kind < IMSG_PROC_COUNT && seen_[kind]; }
    virtual void add(const GCL_String& line, int kind) { add_line(line, kind); }

private:
    template <int Kind>
    static void line_proc(void* context, const char* text);
    template <int Index>
    static void forward_proc(void* context, const char* text);

    GCL_HandleList lines_{32};
    imsg_redirect_proc_t installed_procs_[IMSG_PROC_COUNT] = {};
    imsg_redirect_proc_t saved_procs_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
    bool was_inactive_ = true;
    bool seen_[IMSG_PROC_COUNT] = {};
};
