// Parsing a selector with a VOB that fills a missing context: the VOB's tag
// name becomes the context.
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_tag.h"

MXL_ObjSelector::MXL_ObjSelector(GCL_Status& status, const GCL_String& text, const MXL_ObjSelKind& kind,
                                 const MXL_Vob& vob)
    : MXL_ObjSelector(parsed_with_vob(status, text, kind, [&](GCL_Status& s, GCL_String& name) {
          if (vob.body() == nullptr || vob.is_null()) return false;
          MXL_VobTag tag;
          vob.vob_tag(s, tag);
          if (s.ok()) tag.tag_name(s, name);
          return true;
      })) {}
