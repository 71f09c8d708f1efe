#include "triggers/trigger_support.h"

#include <malloc.h>

#include "com/bstr_text.h"
#include "com/late_bound.h"
#include "com/runtime.h"
#include "ui/message_box.h"
#include "win/text.h"

namespace triggers {

std::u16string TriggerTexts::str(LONG id) const {
    if (!resources_) com::raise_error(E_POINTER);
    com::Bstr text;
    com::check_call(resources_->ResString(id, text.put()), resources_.get(), IID_IMXVBResources);
    return text.str();
}

void show_message(std::string_view text, std::string_view title) {
    std::string caption(title);
    ui::ShowMessageBox(nullptr, text, caption.c_str(), ui::MB_OK);
}

void show_message(std::u16string_view text, std::u16string_view title) {
    show_message(win::utf16_to_utf8(text), win::utf16_to_utf8(title));
}

std::u16string description_of(const com::AutomationError& error) { return error.Description(); }

std::string raw_command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

com::Ptr<IDispatch> tracker_application() {
    constexpr const char16_t* kProgId = u"Tavrel.Application2";
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(kProgId, &clsid))) return com::create_object(kProgId);
    com::Ptr<IUnknown> running;
    if (SUCCEEDED(GetActiveObject(clsid, nullptr, running.put()))) {
        com::Ptr<IDispatch> application = running;
        if (application) return application;
    }
    // The class found for the ProgID is created directly (one look-up, not two).
    return com::create_object(clsid);
}

int exit_status(unsigned long code) { return static_cast<int>(code & 0xFFu); }

void keep_freed_memory() {
    // Freed memory at the top of the heap is kept up to 64 MB, and blocks of up
    // to 32 MB come from the heap rather than from a mapping of their own.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace triggers
