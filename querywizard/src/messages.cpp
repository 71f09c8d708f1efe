/*
 * Fetches string-table texts by number and shows those, or ready-made text, in a message box,
 * returning its result.
 */
#include "messages.h"

#include "ui/app.h"
#include "ui/message_box.h"

namespace tvquery {

std::string load_text(unsigned id) { return ui::LoadUiString(id); }

int show_message(unsigned id, unsigned type) { return ui::AfxMessageBox(load_text(id), type); }

int show_text(const std::string& text, unsigned type) { return ui::AfxMessageBox(text, type); }

}  // namespace tvquery
