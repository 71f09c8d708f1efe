#pragma once
// The hyperlink tests' fixture on the shared test host: two VOBs with a
// hyperlink type "Ref" each, links between objects of the first VOB, a
// link ending in a text only, and a link into the second VOB.
#include <string>

#include "morvex/store/store.h"
#include "morvex/vob_hlink.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace hyperlink_test {

using mxl_test::store;
using mxl_test::text_of;

inline const char* const kTagA = "\\hl-a";
inline const char* const kTagB = "\\hl-b";

struct Links {
    MXL_Vob a, b;
    dbid_t type_a = 0, type_b = 0;
    dbid_t elem_a = 0, elem_a2 = 0, elem_b = 0;
    dbid_t between = 0;     // elem_a -> elem_a2, both texts
    dbid_t text_only = 0;   // elem_a -> the text "SAMPL1"
    dbid_t across = 0;      // elem_a -> elem_b in the other VOB
    dbid_t no_from = 0;     // the text "origin" -> elem_a2
};

inline dbid_t make_type(morvex::Vob& v, const char* name) {
    morvex::TypeRecord t;
    t.object.mtype = morvex::kMtHyperlinkType;
    t.object.name = name;
    return v.create_type(t, morvex::EventInfo::current("a link type"));
}

inline MXL_Vob vob_of(const char* tag) {
    GCL_Status status;
    MXL_Vob vob(status, MXL_VobTag(status, GCL_String(tag)));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return vob;
}

inline const Links& links() {
    static Links* made = [] {
        auto* l = new Links;
        store().create_vob(kTagA, "hyperlinks A");
        store().create_vob(kTagB, "hyperlinks B");
        morvex::Vob& va = store().vob(kTagA);
        morvex::Vob& vb = store().vob(kTagB);
        auto event = morvex::EventInfo::current("fixture");
        l->elem_a = va.create_element("a.c", false, "text_file", "a", event);
        l->elem_a2 = va.create_element("a2.c", false, "text_file", "a2", event);
        l->elem_b = vb.create_element("b.c", false, "text_file", "b", event);
        l->type_a = make_type(va, "Ref");
        l->type_b = make_type(vb, "Ref");
        l->a = vob_of(kTagA);
        l->b = vob_of(kTagB);
        vob_event_info_t info;
        char comment[] = "made by the test";
        info.comment = comment;
        vob_t ha = l->a.vob_handle(), hb = l->b.vob_handle();
        EXPECT_EQ(vob_hlink_create(ha, l->type_a, l->elem_a, "from-t", "to-t", ha, l->elem_a2, 0, "", 0, 0, 0, "",
                                   "", &info, &l->between), 0);
        EXPECT_EQ(vob_hlink_create(ha, l->type_a, l->elem_a, "defect", "SAMPL1", 0, 0, 0, "", 0, 0, 0, "", "", &info,
                                   &l->text_only), 0);
        EXPECT_EQ(vob_hlink_create(ha, l->type_a, l->elem_a, "", "", hb, l->elem_b, 0, "", 0, 0, 0, "", "", &info,
                                   &l->across), 0);
        EXPECT_EQ(vob_hlink_create(ha, l->type_a, 0, "origin", "", ha, l->elem_a2, 0, "", 0, 0, 0, "", "", &info,
                                   &l->no_from), 0);
        return l;
    }();
    return *made;
}

}  // namespace hyperlink_test
