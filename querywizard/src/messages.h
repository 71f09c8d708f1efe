#pragma once
// Message boxes of tvquery: texts from the string table by number.
#include <string>

#include "ui/constants.h"

namespace tvquery {

std::string load_text(unsigned id);
int show_message(unsigned id, unsigned type = ui::MB_OK);
int show_text(const std::string& text, unsigned type = ui::MB_OK);

}  // namespace tvquery
