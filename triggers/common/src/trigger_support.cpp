#include "triggers/trigger_support.h"

#include "com/bstr_text.h"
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

int exit_status(unsigned long code) { return static_cast<int>(code & 0xFFu); }

}  // namespace triggers
