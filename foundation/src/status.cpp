/*
 * Keeps a result code together with a stack of message lines that is allocated only when the first
 * line arrives, and routes the platform's imsg output into it. A capture saves the installed
 * redirect procedures, installs its own with the status as context, and puts the saved ones back
 * when the outermost capture ends. A collector replaces the procedures in the same way but keeps
 * the lines itself, and sets a global flag that makes scoped captures leave their status alone.
 * Since both restore what they found, captures and collectors have to end in the reverse order of
 * their start.
 */
#include "foundation/status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

bool gcl_imsg_collector_active = false;
// -1 means the environment has not been read yet; the first collector destroyed settles it to 0 or
// 1 for the rest of the process.
int gcl_imsg_lost_output = -1;

// ---- GCL_Status ----

GCL_Status::GCL_Status(const GCL_Status& other)
    : code_(other.code_), messages_(other.messages_ ? new GCL_ErrMsgStack(*other.messages_) : nullptr) {}

// The source keeps its code but gives up its stack, so only one of the two deletes it.
GCL_Status::GCL_Status(GCL_Status&& other) noexcept
    : code_(other.code_), messages_(std::exchange(other.messages_, nullptr)) {}

GCL_Status& GCL_Status::operator=(const GCL_Status& other) {
    if (&other == this) return *this;
    // Copying before the delete leaves this status unchanged if the allocation throws.
    GCL_ErrMsgStack* copy = other.messages_ ? new GCL_ErrMsgStack(*other.messages_) : nullptr;
    delete messages_;
    messages_ = copy;
    code_ = other.code_;
    return *this;
}

GCL_Status& GCL_Status::operator=(GCL_Status&& other) noexcept {
    if (&other == this) return *this;
    delete messages_;
    messages_ = std::exchange(other.messages_, nullptr);
    code_ = other.code_;
    return *this;
}

GCL_Status::~GCL_Status() {
    // The installed context points at this object, so a status destroyed in mid-capture must first
    // put the saved procedures back.
    if (capture_depth_ > 0) imsg_set_redirect_procs(saved_procs_, IMSG_PROC_COUNT, saved_context_);
    delete messages_;
}

void GCL_Status::clear() {
    code_ = 0;
    delete messages_;
    messages_ = nullptr;
}

// A nonzero code keeps the lines gathered so far; only 0 drops them. reset drops them whatever the
// code.
void GCL_Status::set(int code) {
    code_ = code;
    if (code == 0) {
        delete messages_;
        messages_ = nullptr;
    }
}

void GCL_Status::reset(int code) {
    code_ = code;
    delete messages_;
    messages_ = nullptr;
}

void GCL_Status::push_message(const GCL_String& line) {
    if (!messages_) messages_ = new GCL_ErrMsgStack;
    messages_->Push(line);
}

GCL_String GCL_Status::text() const {
    GCL_String result;
    if (!messages_) return result;
    const unsigned count = messages_->Count();
    unsigned total = 0;
    // Summing the lengths first lets the result reserve its room once.
    for (unsigned i = 0; i < count; ++i) total += messages_->GetAt(i).length();
    result.reserve(total);
    // The stack's bottom is the oldest line; walking up by index is one step
    // per line through the list's cache.
    for (unsigned i = count; i > 0; --i) result.append(messages_->GetAt(i - 1));
    return result;
}

void GCL_Status::begin_capture() {
    // Only the outermost call saves and installs. Saving again in a nested call would record
    // capture_line itself as the procedure to restore.
    if (capture_depth_ == 0) {
        imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_procs_, &saved_context_);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
        for (auto& proc : procs) proc = &GCL_Status::capture_line;
        imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, this);
    }
    ++capture_depth_;
}

void GCL_Status::end_capture() {
    if (capture_depth_ == 0) return;
    if (--capture_depth_ == 0) imsg_set_redirect_procs(saved_procs_, IMSG_PROC_COUNT, saved_context_);
}

void GCL_Status::capture_line(void* context, const char* text) {
    static_cast<GCL_Status*>(context)->push_message(GCL_String(text));
    const char* copy = std::getenv("GCL_STATUS_IMSG_COPY");
    // The variable is read anew for every line, and only these two spellings switch the copy on;
    // the line is stored either way.
    if (copy && (std::strcmp(copy, "true") == 0 || std::strcmp(copy, "TRUE") == 0)) {
        std::fputs(text ? text : "", stdout);
        std::fflush(stdout);
    }
}

// ---- GCL_ImsgCapture ----

GCL_ImsgCapture::GCL_ImsgCapture(GCL_Status& status) : status_(&status) {
    // A collector started inside this scope must also end inside it, so that the destructor sees
    // the same flag and pairs its end_capture with this call.
    if (!gcl_imsg_collector_active) status_->begin_capture();
}

GCL_ImsgCapture::~GCL_ImsgCapture() {
    if (!gcl_imsg_collector_active) status_->end_capture();
}

// ---- GCL_ImsgCollector ----

template <int Kind>
void GCL_ImsgCollector::line_proc(void* context, const char* text) {
    static_cast<GCL_ImsgCollector*>(context)->add_line(GCL_String(text), Kind);
}

// The platform keeps one context for all eleven procedures. The procedures
// the collector does not take are called through these, which hand each line
// on with the context it was installed with (a status's capture_line gets its
// status, not the collector).
template <int Index>
void GCL_ImsgCollector::forward_proc(void* context, const char* text) {
    auto* self = static_cast<GCL_ImsgCollector*>(context);
    // The saved entry is not null here, because the constructor installs a forwarder only where it
    // found a procedure.
    self->saved_procs_[Index](self->saved_context_, text);
}

GCL_ImsgCollector::GCL_ImsgCollector() {
    imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_procs_, &saved_context_);
    static constexpr imsg_redirect_proc_t forwarders[IMSG_PROC_COUNT] = {
        &forward_proc<0>, &forward_proc<1>, &forward_proc<2>, &forward_proc<3>,
        &forward_proc<4>, &forward_proc<5>, &forward_proc<6>, &forward_proc<7>,
        &forward_proc<8>, &forward_proc<9>, &forward_proc<10>,
    };
    for (int i = 0; i < IMSG_PROC_COUNT; ++i)
        installed_procs_[i] = saved_procs_[i] ? forwarders[i] : nullptr;  // null: the platform's default
    // Neighbouring procedures share a kind: a line through procedure 5 is recorded as kind 4, so
    // only seen_[0], seen_[4] and seen_[6] are set from here.
    installed_procs_[0] = installed_procs_[1] = &line_proc<0>;
    installed_procs_[4] = installed_procs_[5] = &line_proc<4>;
    installed_procs_[6] = installed_procs_[7] = &line_proc<6>;
    imsg_set_redirect_procs(installed_procs_, IMSG_PROC_COUNT, this);
    // Remembering the earlier state lets a nested collector end without switching the flag off for
    // the outer one.
    was_inactive_ = !gcl_imsg_collector_active;
    gcl_imsg_collector_active = true;
}

GCL_ImsgCollector::~GCL_ImsgCollector() {
    imsg_set_redirect_procs(saved_procs_, IMSG_PROC_COUNT, saved_context_);
    gcl_imsg_collector_active = !was_inactive_;
    if (gcl_imsg_lost_output == -1) {
        const char* value = std::getenv("IMSG_LOST_OUTPUT");
        gcl_imsg_lost_output = value && *value ? 1 : 0;
    }
    // Lines still held at this point were not cleared by the owner, so they are printed if the
    // variable had any non-empty value.
    if (gcl_imsg_lost_output == 1 && !lines_.IsEmpty()) {
        const GCL_HandleList copy(lines_);
        std::printf("Notice: some imsg output may not have been displayed:\n");
        for (unsigned i = 0; i < copy.Length(); ++i)
            std::printf("%s\n", copy.get<GCL_String>(i).c_str());
        std::fflush(stdout);
    }
}

void GCL_ImsgCollector::clear() {
    lines_.clear();
    for (bool& flag : seen_) flag = false;
}

void GCL_ImsgCollector::add_line(const GCL_String& line, int kind) {
    lines_->Insert(line);
    // A kind out of range still stores the line but sets no flag.
    if (kind >= 0 && kind < IMSG_PROC_COUNT) seen_[kind] = true;
}
