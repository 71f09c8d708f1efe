#pragma once
// Product help.
extern "C" {

enum { GU_HELP_TOPIC = 1, GU_HELP_CONTENTS = 3, GU_HELP_FINDER = 11 };

// Opens the product help at a topic path ("area/page.htm") or, with none, at
// its contents. There is no help viewer on this host: the request is
// recorded in <host>/morvex/log/help.log (one line: command and topic) and
// the platform's help folder page is opened with the program named by
// MORVEX_HELP_VIEWER when that is set. 0 on success; TBS_ST_ERROR for a
// topic that is not a relative path inside the help folder; TBS_ST_NO_HOST
// when the host was never set up.
int gu_help(void* window, const char* topic, int command, int reserved);

}
