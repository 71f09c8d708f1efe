#pragma once
// The environment in which a trigger program runs. The trigger runner sets
// these variables for every action it starts; `Morvex.TriggerContext` reads
// the context ones back inside the trigger program.
//
//   MORVEX_PN            pathname of the element, as the command named it
//                        (made absolute against the current folder)
//   MORVEX_XPN           extended pathname: the pathname, "@@" and the version
//                        the operation works on ("\main\CHECKEDOUT" while checked out)
//   MORVEX_VIEW_TAG      tag of the view the operation runs in
//   MORVEX_OP_KIND       the operation: "checkout", "checkin" or "uncheckout"
//   MORVEX_TRTYPE        name of the firing trigger type
//   MORVEX_BEGIN_SERIES  "1" for the first element of a command, "0" otherwise
//   MORVEX_END_SERIES    "1" for the last element of a command, "0" otherwise
//   MORVEX_SERIES_ID     one text shared by every element of a command
//
// A process started outside a trigger has none of the context variables.

namespace morvex::ops {

inline constexpr const char* kEnvPathname = "MORVEX_PN";
inline constexpr const char* kEnvExtendedPathname = "MORVEX_XPN";
inline constexpr const char* kEnvViewTag = "MORVEX_VIEW_TAG";
inline constexpr const char* kEnvOpKind = "MORVEX_OP_KIND";
inline constexpr const char* kEnvTriggerType = "MORVEX_TRTYPE";
inline constexpr const char* kEnvBeginSeries = "MORVEX_BEGIN_SERIES";
inline constexpr const char* kEnvEndSeries = "MORVEX_END_SERIES";
inline constexpr const char* kEnvSeriesId = "MORVEX_SERIES_ID";

}  // namespace morvex::ops
