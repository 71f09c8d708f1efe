// Keeps every public header self-contained: each is included on its own here.
#include "morvex/store/store.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
