/*
 * Replaces the first %s of a string-table text with the argument as plain text, then shows the
 * result in a message box.
 */
#include "messages.h"

#include "ui/app.h"
#include "ui/message_box.h"

namespace tvconfig {

std::string message_text(unsigned id, const std::string& argument) {
    std::string text = ui::LoadUiString(id);
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    return text;
}

int show_message(unsigned id, unsigned type, const std::string& argument) {
    return ui::AfxMessageBox(message_text(id, argument), type);
}

}  // namespace tvconfig
