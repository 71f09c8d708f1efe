/*
 * Puts a platform storage area into a handle's body, which creates it, deletes it, and equals
 * another body only when both hold the same area.
 */
#include "foundation/stg_area.h"

GCL_StgAreaRep::GCL_StgAreaRep(unsigned size) : area_(stg_create_area(size)) {}

GCL_StgAreaRep::~GCL_StgAreaRep() { stg_delete_area(&area_); }

bool GCL_StgAreaRep::is_equal(const GCL_Body* other) const {
    const auto* rep = dynamic_cast<const GCL_StgAreaRep*>(other);
    return rep && rep->area_ == area_;
}

GCL_StgArea::GCL_StgArea(unsigned size) : GCL_Handle<GCL_StgAreaRep>(new GCL_StgAreaRep(size)) {}
