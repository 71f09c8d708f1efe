#pragma once
// A 4096-byte storage area for platform records fetched for one call
// (another VOB's hyperlink or arrow records), deleted on leaving.
#include "morvex/stg.h"

class MXL_ScratchArea {
public:
    MXL_ScratchArea() : area_(stg_create_area(4096)) {}
    ~MXL_ScratchArea() { stg_delete_area(&area_); }
    MXL_ScratchArea(const MXL_ScratchArea&) = delete;
    MXL_ScratchArea& operator=(const MXL_ScratchArea&) = delete;
    stg_area_t get() const { return area_; }

private:
    stg_area_t area_;
};
