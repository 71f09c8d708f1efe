#pragma once
// GCL_StgArea: a shared handle to one storage area of the platform's
// allocator. Platform calls that return allocated results place them in an
// area; the last handle to let go deletes the area and everything in it.
#include "foundation/handle.h"
#include "morvex/stg.h"

class GCL_StgAreaRep : public GCL_Body {
public:
    // area = stg_create_area(size); 0 when the platform could not make one.
    explicit GCL_StgAreaRep(unsigned size);
    // stg_delete_area (harmless for area 0).
    ~GCL_StgAreaRep() override;

    // True when there is no area (creation failed).
    bool is_null() const override { return area_ == 0; }
    // Both bodies hold the same area.
    bool is_equal(const GCL_Body* other) const override;
    stg_area_t area() const { return area_; }

private:
    stg_area_t area_;
};

class GCL_StgArea : public GCL_Handle<GCL_StgAreaRep> {
public:
    // A new area of `size` bytes; the handle always has a body, test
    // is_null() (or area() == 0) for a failed creation.
    explicit GCL_StgArea(unsigned size);
    stg_area_t area() const { return rep() ? rep()->area() : 0; }
};
