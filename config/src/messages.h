#pragma once
// Message boxes of tvconfig: texts from the string table by number, the
// program's name as title.
#include <string>

#include "ui/constants.h"

namespace tvconfig {

// String `id` with its %s replaced by `argument` (the argument is never
// read as a format).
std::string message_text(unsigned id, const std::string& argument = {});
// Shows it; returns the button chosen.
int show_message(unsigned id, unsigned type = ui::MB_OK, const std::string& argument = {});

}  // namespace tvconfig
