/*
 * Keeps the one storage area in a function-local static that is changed through the returned
 * reference; FreeStorageArea does nothing while no area exists.
 */
#include "wizard_state.h"

#include "messages.h"
#include "morvex/ks.h"
#include "resource_ids.h"

namespace tvquery {

stg_area_t& wizard_area() {
    static stg_area_t area = STG_AREA_NONE;
    return area;
}

void InitStorageArea() {
    ks_system_init();
    wizard_area() = stg_create_area(4096);
    if (wizard_area() == STG_AREA_NONE) show_message(IDS_NO_STORAGE_AREA);
}

void FreeStorageArea() {
    if (wizard_area() != STG_AREA_NONE) stg_delete_area(&wizard_area());
}

}  // namespace tvquery
