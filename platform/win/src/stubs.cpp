// Placeholders until the real implementations land.
#include "win/win.h"
