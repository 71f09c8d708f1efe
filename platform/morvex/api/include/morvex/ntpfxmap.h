#pragma once
// The pathname prefix map: global pathnames (of VOB storage and pools) that
// this process has registered, counted, so a pathname registered twice
// stays until it was unregistered twice. On this host a global pathname is
// its local pathname, so conversion leaves it as it is.
#include "morvex/tbs.h"

extern "C" {

// 0; TBS_ST_ERROR for NULL, "" or a pathname that is not absolute.
int ntpfxmap_register(const char* path);
// 0; TBS_ST_NOT_FOUND when the pathname is not registered.
int ntpfxmap_unregister(const char* path);
// Converts the global pathname in path (within size bytes) to its local form
// in place; never makes it longer. 0; TBS_ST_ERROR for NULL.
int ntpfxmap_convert(char* path, int size);
// How often the pathname is registered now (0 when not).
int ntpfxmap_registrations(const char* path);

}
