#pragma once
// The selector of an object the platform can name itself (named objects,
// hyperlinks): the platform's selector text, parsed; the VOB object's dbid
// form when the platform has none.
#include "foundation/status.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob_object.h"

void mxl_platform_selector(const MXL_VobObjectRep& object, GCL_Status& status, const MXL_ViewTag& view_tag,
                           MXL_ObjSelector& out);
