#pragma once
// Process-wide state of the wizard (one thread): the platform storage area in
// which the version-control calls leave their results (0: none).
#include "morvex/stg.h"

namespace tvquery {

stg_area_t& wizard_area();
// ks_system_init, then a 4096-byte area; message 110 when none is made.
void InitStorageArea();
void FreeStorageArea();

}  // namespace tvquery
