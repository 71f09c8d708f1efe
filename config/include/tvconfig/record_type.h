#pragma once
// The tracker record type as the integration's trigger types carry it: the
// configuration program writes it after "-entitydef" at the end of the
// checkout and checkin actions, the trigger programs receive it as their
// last argument, and the query wizard reads it back and names it as a table
// in its exported query. Both programs use these rules, so a record type one
// of them accepts the other reads back unchanged.
#include <optional>
#include <string>
#include <vector>

namespace tvconfig {

// The rule for a record type: letters, digits, '_', '-', '.' and the bytes
// of non-ASCII characters (so "défaut" passes); nothing a command line or a
// query would read as more than a name. The empty text passes: callers say
// whether one is needed.
bool is_valid_record_type(const std::string& record_type);

// The record type an action text names: the rest of the text after its first
// "-entitydef" and one more character (the blank), to the end; nothing when
// the text has no "-entitydef".
std::optional<std::string> record_type_in_action(const std::string& action);

// The record type of a trigger type: read from the first of its actions that
// carries "-entitydef" (a checkin type may start with a platform's no-op
// action, which has none). Empty when none carries it.
std::string record_type_in_actions(const std::vector<std::string>& actions);

}  // namespace tvconfig
