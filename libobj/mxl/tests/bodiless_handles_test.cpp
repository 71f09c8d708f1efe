// Handles that hold no body (a narrowing from an object of another kind, or
// a handle cast from a handle of another class): every operation of every
// handle class answers with a failed status, or the empty answer its
// contract gives, and never follows the missing body.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/handle.h"
#include "foundation/os_user.h"
#include "morvex/store/store.h"
#include "mxl/mxl_attribute.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_file_sys_obj.h"
#include "mxl/mxl_host.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_registry_entry.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_version.h"
#include "mxl/mxl_view.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_object.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;

// An object of a VOB that is of no narrower kind: narrowing it to any
// derived handle class gives a handle without body.
MXL_VobObject plain_object() {
    static const char* const tag = "\\bodiless";
    if (!store().find_vob_tag(tag)) store().create_vob(tag, "objects for bodiless handles");
    GCL_Status status;
    MXL_Vob vob(status, MXL_VobTag(status, GCL_String(tag)));
    EXPECT_EQ(status.code(), 0) << mxl_test::text_of(status);
    MXL_VobObject object(status, vob, vob.vob_object());
    EXPECT_EQ(status.code(), 0) << mxl_test::text_of(status);
    return object;
}

// One operation, run on a bodiless handle with a status that starts at 0.
// It gives false when its answer is not the failure its contract promises
// (a status left at 0 unless `succeeds` says 0 is the contract's answer).
template <class H>
struct Operation {
    const char* name;
    std::function<bool(const H&, GCL_Status&)> run;
};

template <class H>
Operation<H> failing(const char* name, std::function<void(const H&, GCL_Status&)> call) {
    return {name, [call](const H& h, GCL_Status& status) {
                call(h, status);
                return status.code() != 0;
            }};
}

template <class H>
Operation<H> answering(const char* name, std::function<bool(const H&, GCL_Status&)> check) {
    return {name, check};
}

// The bodiless handles of class H: a failed handle cast, and the given
// narrowings.
template <class H>
std::vector<H> bodiless(std::vector<H> narrowed, const GCL_HandleBase& other_class) {
    narrowed.push_back(gcl_handle_cast<H>(other_class));
    return narrowed;
}

struct Row {
    const char* handle_class;
    // Runs every operation; reports each wrong answer (and any body found)
    // through gtest.
    std::function<void()> check;
};

template <class H>
Row row(const char* handle_class, std::function<std::vector<H>()> make, std::vector<Operation<H>> operations) {
    return {handle_class, [=] {
                for (const H& handle : make()) {
                    ASSERT_EQ(handle.body(), nullptr) << handle_class;
                    EXPECT_TRUE(handle.is_null()) << handle_class;
                    for (const Operation<H>& op : operations) {
                        GCL_Status status;
                        EXPECT_TRUE(op.run(handle, status))
                            << handle_class << "::" << op.name << " gave " << status.code();
                    }
                }
            }};
}

const MXL_ViewTag& no_view() {
    static const MXL_ViewTag none;
    return none;
}

// Operations every VOB-object handle class inherits.
template <class H>
std::vector<Operation<H>> vob_object_operations() {
    return {
        failing<H>("meta_type", [](const H& h, GCL_Status& s) { int m = 0; h.meta_type(s, m); }),
        failing<H>("lock_info", [](const H& h, GCL_Status& s) { MXL_LockInfo i; h.lock_info(s, i); }),
        failing<H>("lock", [](const H& h, GCL_Status& s) { h.lock(s, MXL_LockInfo(), false); }),
        failing<H>("unlock", [](const H& h, GCL_Status& s) { h.unlock(s, GCL_String("c")); }),
        failing<H>("is_guarded", [](const H& h, GCL_Status& s) { h.is_guarded(s); }),
        failing<H>("is_predefined", [](const H& h, GCL_Status& s) { h.is_predefined(s); }),
        failing<H>("is_obsolete", [](const H& h, GCL_Status& s) { h.is_obsolete(s); }),
        failing<H>("creation_comment", [](const H& h, GCL_Status& s) { GCL_String c; h.creation_comment(s, c); }),
        failing<H>("change_comment", [](const H& h, GCL_Status& s) { h.change_comment(s, GCL_String("c")); }),
        failing<H>("owner", [](const H& h, GCL_Status& s) { GCL_OSUser u; h.owner(s, u); }),
        failing<H>("group", [](const H& h, GCL_Status& s) { GCL_OSGroup g; h.group(s, g); }),
        failing<H>("set_owner",
                   [](const H& h, GCL_Status& s) { h.set_owner(s, GCL_OSUser(s, GCL_String("root")), GCL_String()); }),
        failing<H>("event", [](const H& h, GCL_Status& s) { MXL_Event e; h.event(s, 1, e); }),
        failing<H>("creation_event", [](const H& h, GCL_Status& s) { MXL_Event e; h.creation_event(s, e); }),
        failing<H>("events", [](const H& h, GCL_Status& s) { NX_TDynamicCollection<MXL_Event> e(8); h.events(s, e, 4, false); }),
        answering<H>("attributes (none for no object)",
                     [](const H& h, GCL_Status& s) {
                         NX_TDynamicCollection<MXL_Attribute> a(8);
                         h.attributes(s, a, -1);
                         return s.code() == 0 && a.Length() == 0;
                     }),
        failing<H>("add_attribute", [](const H& h, GCL_Status& s) { h.add_attribute(s, MXL_Attribute(), GCL_String()); }),
        failing<H>("drop_trigger",
                   [](const H& h, GCL_Status& s) { h.drop_trigger(s, MXL_TriggerType(), GCL_String()); }),
        failing<H>("apply (comment)",
                   [](const H& h, GCL_Status& s) {
                       MXL_VobObjectUpdate update;
                       update.set_comment(GCL_String("c"));
                       h.apply(s, update, GCL_String());
                   }),
        answering<H>("oid, dbid, selector and view tag",
                     [](const H& h, GCL_Status& s) {
                         MXL_ObjSelector selector;
                         h.selector(s, no_view(), selector);
                         return h.oid().is_null() && h.dbid() == 0 && h.vob().is_null() && s.code() == 0 &&
                                std::string(selector.name().c_str()) == "0" &&
                                std::string(h.selector().name().c_str()) == "0" && h.view_tag_text().length() == 0;
                     }),
    };
}

template <class H>
std::vector<Operation<H>> with(std::vector<Operation<H>> first, std::vector<Operation<H>> more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Operations of named objects and type objects.
template <class H>
std::vector<Operation<H>> type_operations() {
    return with<H>(vob_object_operations<H>(),
                   {
                       failing<H>("get_name", [](const H& h, GCL_Status& s) { GCL_String n; h.get_name(s, n); }),
                       failing<H>("set_name",
                                  [](const H& h, GCL_Status& s) { h.set_name(s, GCL_String("n"), GCL_String()); }),
                       failing<H>("occurs", [](const H& h, GCL_Status& s) { int o = 0; h.occurs(s, o); }),
                       failing<H>("globalness", [](const H& h, GCL_Status& s) { int g = 0; h.globalness(s, g); }),
                       failing<H>("master_kind", [](const H& h, GCL_Status& s) { int m = 0; h.master_kind(s, m); }),
                   });
}

template <class H>
std::vector<Operation<H>> file_sys_operations() {
    return with<H>(vob_object_operations<H>(),
                   {
                       failing<H>("pathname",
                                  [](const H& h, GCL_Status& s) { GCL_String p; h.pathname(s, no_view(), p); }),
                       failing<H>("object_pathname",
                                  [](const H& h, GCL_Status& s) { GCL_String p; h.object_pathname(s, no_view(), p); }),
                   });
}

TEST(BodilessHandles, EveryOperationOfEveryHandleClassFailsWithoutFollowingTheMissingBody) {
    // Handles of a class that no handle class below narrows to.
    const MXL_ViewTag view_tag;
    const MXL_VobTag vob_tag;

    const std::vector<Row> rows = {
        row<MXL_VobObject>("MXL_VobObject", [&] { return bodiless<MXL_VobObject>({}, view_tag); },
                           vob_object_operations<MXL_VobObject>()),
        row<MXL_NamedObj>("MXL_NamedObj",
                          [&] { return bodiless<MXL_NamedObj>({MXL_NamedObj(plain_object())}, view_tag); },
                          with<MXL_NamedObj>(vob_object_operations<MXL_NamedObj>(),
                                             {failing<MXL_NamedObj>("get_name",
                                                                    [](const MXL_NamedObj& h, GCL_Status& s) {
                                                                        GCL_String n;
                                                                        h.get_name(s, n);
                                                                    })})),
        row<MXL_TypeObj>("MXL_TypeObj", [&] { return bodiless<MXL_TypeObj>({MXL_TypeObj(plain_object())}, view_tag); },
                         type_operations<MXL_TypeObj>()),
        row<MXL_AttributeType>(
            "MXL_AttributeType",
            [&] { return bodiless<MXL_AttributeType>({MXL_AttributeType(plain_object())}, view_tag); },
            with<MXL_AttributeType>(type_operations<MXL_AttributeType>(),
                                    {failing<MXL_AttributeType>("get_info",
                                                                [](const MXL_AttributeType& h, GCL_Status& s) {
                                                                    MXL_AttributeTypeInfo i;
                                                                    h.get_info(s, i);
                                                                })})),
        row<MXL_BranchType>("MXL_BranchType",
                            [&] { return bodiless<MXL_BranchType>({MXL_BranchType(plain_object())}, view_tag); },
                            type_operations<MXL_BranchType>()),
        row<MXL_ElementType>(
            "MXL_ElementType", [&] { return bodiless<MXL_ElementType>({MXL_ElementType(plain_object())}, view_tag); },
            with<MXL_ElementType>(
                type_operations<MXL_ElementType>(),
                {failing<MXL_ElementType>("supertype",
                                          [](const MXL_ElementType& h, GCL_Status& s) {
                                              MXL_ElementType t;
                                              h.supertype(s, t);
                                          }),
                 failing<MXL_ElementType>("type_manager",
                                          [](const MXL_ElementType& h, GCL_Status& s) {
                                              GCL_String m;
                                              h.type_manager(s, m);
                                          }),
                 failing<MXL_ElementType>("ptime", [](const MXL_ElementType& h, GCL_Status& s) {
                     bool p = false;
                     h.ptime(s, p);
                 })})),
        row<MXL_LabelType>("MXL_LabelType",
                           [&] { return bodiless<MXL_LabelType>({MXL_LabelType(plain_object())}, view_tag); },
                           type_operations<MXL_LabelType>()),
        row<MXL_HyperlinkType>(
            "MXL_HyperlinkType",
            [&] { return bodiless<MXL_HyperlinkType>({MXL_HyperlinkType(plain_object())}, view_tag); },
            type_operations<MXL_HyperlinkType>()),
        row<MXL_TriggerType>(
            "MXL_TriggerType", [&] { return bodiless<MXL_TriggerType>({MXL_TriggerType(plain_object())}, view_tag); },
            with<MXL_TriggerType>(
                type_operations<MXL_TriggerType>(),
                {failing<MXL_TriggerType>("info",
                                          [](const MXL_TriggerType& h, GCL_Status& s) {
                                              MXL_TriggerTypeInfo i;
                                              h.info(s, i);
                                          }),
                 failing<MXL_TriggerType>("first_flag",
                                          [](const MXL_TriggerType& h, GCL_Status& s) {
                                              bool f = false;
                                              h.first_flag(s, f);
                                          }),
                 failing<MXL_TriggerType>("actions",
                                          [](const MXL_TriggerType& h, GCL_Status& s) {
                                              MXL_TriggerTypeActionList a;
                                              h.actions(s, a);
                                          }),
                 failing<MXL_TriggerType>("users", [](const MXL_TriggerType& h, GCL_Status& s) {
                     GCL_OSUserList u;
                     h.users(s, u);
                 })})),
        row<MXL_FileSysObj>("MXL_FileSysObj",
                            [&] { return bodiless<MXL_FileSysObj>({MXL_FileSysObj(plain_object())}, view_tag); },
                            with<MXL_FileSysObj>(file_sys_operations<MXL_FileSysObj>(),
                                                 {failing<MXL_FileSysObj>("mode",
                                                                          [](const MXL_FileSysObj& h, GCL_Status& s) {
                                                                              int m = 0;
                                                                              h.mode(s, m);
                                                                          }),
                                                  failing<MXL_FileSysObj>("set_mode",
                                                                          [](const MXL_FileSysObj& h, GCL_Status& s) {
                                                                              h.set_mode(s, 0644, GCL_String());
                                                                          })})),
        row<MXL_Element>(
            "MXL_Element", [&] { return bodiless<MXL_Element>({MXL_Element(plain_object())}, view_tag); },
            with<MXL_Element>(
                file_sys_operations<MXL_Element>(),
                {failing<MXL_Element>("leaf_name",
                                      [](const MXL_Element& h, GCL_Status& s) {
                                          GCL_String n;
                                          h.leaf_name(s, no_view(), n);
                                      }),
                 failing<MXL_Element>("element_type",
                                      [](const MXL_Element& h, GCL_Status& s) {
                                          MXL_ElementType t;
                                          h.element_type(s, t);
                                      }),
                 failing<MXL_Element>("is_directory",
                                      [](const MXL_Element& h, GCL_Status& s) {
                                          bool d = false;
                                          h.is_directory(s, d);
                                      }),
                 failing<MXL_Element>("checkout",
                                      [](const MXL_Element& h, GCL_Status& s) {
                                          h.checkout(s, GCL_String(), false, false);
                                      }),
                 answering<MXL_Element>("trigger_types_flagged (none for no element)",
                                        [](const MXL_Element& h, GCL_Status& s) {
                                            GCL_HandleList types;
                                            h.trigger_types_flagged(s, types);
                                            return types.Length() == 0;
                                        })})),
        row<MXL_Version>(
            "MXL_Version", [&] { return bodiless<MXL_Version>({MXL_Version(plain_object())}, view_tag); },
            with<MXL_Version>(
                file_sys_operations<MXL_Version>(),
                {failing<MXL_Version>("predecessor",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          MXL_Version v;
                                          h.predecessor(s, v);
                                      }),
                 failing<MXL_Version>("version_id",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          GCL_String id;
                                          h.version_id(s, id);
                                      }),
                 failing<MXL_Version>("element",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          MXL_Element e;
                                          h.element(s, e);
                                      }),
                 failing<MXL_Version>("branch",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          MXL_Branch b;
                                          h.branch(s, b);
                                      }),
                 answering<MXL_Version>("labels (none for no version)",
                                        [](const MXL_Version& h, GCL_Status& s) {
                                            GCL_HandleList l;
                                            h.labels(s, l, -1);
                                            return s.code() == 0 && l.Length() == 0;
                                        }),
                 failing<MXL_Version>("add_label",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          h.add_label(s, MXL_LabelType(), GCL_String(), false);
                                      }),
                 failing<MXL_Version>("is_checked_out",
                                      [](const MXL_Version& h, GCL_Status& s) { h.is_checked_out(s); }),
                 failing<MXL_Version>("merge_hyperlink",
                                      [](const MXL_Version& h, GCL_Status& s) {
                                          MXL_Hyperlink l;
                                          h.merge_hyperlink(s, h, l);
                                      }),
                 failing<MXL_Version>("checkout", [](const MXL_Version& h, GCL_Status& s) {
                     h.checkout(s, GCL_String(), false, false);
                 })})),
        row<MXL_Branch>(
            "MXL_Branch", [&] { return bodiless<MXL_Branch>({MXL_Branch(plain_object())}, view_tag); },
            with<MXL_Branch>(file_sys_operations<MXL_Branch>(),
                             {failing<MXL_Branch>("branch_type",
                                                  [](const MXL_Branch& h, GCL_Status& s) {
                                                      MXL_BranchType t;
                                                      h.branch_type(s, t);
                                                  }),
                              failing<MXL_Branch>("pathname (branch path)",
                                                  [](const MXL_Branch& h, GCL_Status& s) {
                                                      GCL_String p;
                                                      h.pathname(s, p);
                                                  }),
                              failing<MXL_Branch>("latest_version",
                                                  [](const MXL_Branch& h, GCL_Status& s) {
                                                      MXL_Version v;
                                                      h.latest_version(s, v);
                                                  }),
                              failing<MXL_Branch>("element", [](const MXL_Branch& h, GCL_Status& s) {
                                  MXL_Element e;
                                  h.element(s, e);
                              })})),
        row<MXL_Hyperlink>(
            "MXL_Hyperlink", [&] { return bodiless<MXL_Hyperlink>({}, view_tag); },
            with<MXL_Hyperlink>(vob_object_operations<MXL_Hyperlink>(),
                                {failing<MXL_Hyperlink>("type",
                                                        [](const MXL_Hyperlink& h, GCL_Status& s) {
                                                            MXL_HyperlinkType t;
                                                            h.type(s, t);
                                                        }),
                                 failing<MXL_Hyperlink>("name",
                                                        [](const MXL_Hyperlink& h, GCL_Status& s) {
                                                            GCL_String n;
                                                            h.name(s, n);
                                                        }),
                                 failing<MXL_Hyperlink>("from_text",
                                                        [](const MXL_Hyperlink& h, GCL_Status& s) {
                                                            GCL_String t;
                                                            h.from_text(s, t);
                                                        }),
                                 failing<MXL_Hyperlink>("from_object",
                                                        [](const MXL_Hyperlink& h, GCL_Status& s) {
                                                            MXL_VobObject o;
                                                            h.from_object(s, o);
                                                        }),
                                 failing<MXL_Hyperlink>("format", [](const MXL_Hyperlink& h, GCL_Status& s) {
                                     GCL_String t;
                                     h.format(s, t, no_view(), 2);
                                 })})),
        row<MXL_HyperlinkArrow>(
            "MXL_HyperlinkArrow", [&] { return bodiless<MXL_HyperlinkArrow>({}, view_tag); },
            {failing<MXL_HyperlinkArrow>("vob",
                                         [](const MXL_HyperlinkArrow& h, GCL_Status& s) {
                                             MXL_Vob v;
                                             h.vob(s, v);
                                         }),
             failing<MXL_HyperlinkArrow>("type_dbid",
                                         [](const MXL_HyperlinkArrow& h, GCL_Status& s) {
                                             dbid_t t = 0;
                                             h.type_dbid(s, t);
                                         }),
             failing<MXL_HyperlinkArrow>("to_object_oid",
                                         [](const MXL_HyperlinkArrow& h, GCL_Status& s) {
                                             MXL_Oid o;
                                             h.to_object_oid(s, o);
                                         }),
             failing<MXL_HyperlinkArrow>("from_object",
                                         [](const MXL_HyperlinkArrow& h, GCL_Status& s) {
                                             MXL_VobObject o;
                                             h.from_object(s, o, true);
                                         }),
             failing<MXL_HyperlinkArrow>("hyperlink", [](const MXL_HyperlinkArrow& h, GCL_Status& s) {
                 MXL_Hyperlink l;
                 h.hyperlink(s, l, true);
             })}),
        row<MXL_HyperlinkComposite>(
            "MXL_HyperlinkComposite", [&] { return bodiless<MXL_HyperlinkComposite>({}, view_tag); },
            {failing<MXL_HyperlinkComposite>("hyperlink",
                                             [](const MXL_HyperlinkComposite& h, GCL_Status& s) {
                                                 MXL_Hyperlink l;
                                                 h.hyperlink(s, l);
                                             }),
             failing<MXL_HyperlinkComposite>("type",
                                             [](const MXL_HyperlinkComposite& h, GCL_Status& s) {
                                                 MXL_HyperlinkType t;
                                                 h.type(s, t);
                                             }),
             failing<MXL_HyperlinkComposite>("to_text",
                                             [](const MXL_HyperlinkComposite& h, GCL_Status& s) {
                                                 GCL_String t;
                                                 h.to_text(s, t);
                                             }),
             failing<MXL_HyperlinkComposite>("to_object", [](const MXL_HyperlinkComposite& h, GCL_Status& s) {
                 MXL_VobObject o;
                 h.to_object(s, o);
             })}),
        row<MXL_Vob>("MXL_Vob", [&] { return bodiless<MXL_Vob>({}, view_tag); },
                     {failing<MXL_Vob>("vob_tag",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           MXL_VobTag t;
                                           h.vob_tag(s, t);
                                       }),
                      failing<MXL_Vob>("mount_dir",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           GCL_String d;
                                           h.mount_dir(s, d);
                                       }),
                      failing<MXL_Vob>("is_replicated", [](const MXL_Vob& h, GCL_Status& s) { h.is_replicated(s); }),
                      failing<MXL_Vob>("lock_info",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           MXL_LockInfo i;
                                           h.lock_info(s, i);
                                       }),
                      failing<MXL_Vob>("lock", [](const MXL_Vob& h, GCL_Status& s) { h.lock(s, MXL_LockInfo(), false); }),
                      failing<MXL_Vob>("unlock", [](const MXL_Vob& h, GCL_Status& s) { h.unlock(s, GCL_String()); }),
                      failing<MXL_Vob>("owner",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           GCL_OSCredentials c;
                                           h.owner(s, c);
                                       }),
                      failing<MXL_Vob>("creation_event",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           MXL_Event e;
                                           h.creation_event(s, e);
                                       }),
                      failing<MXL_Vob>("well_known_object",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           dbid_t o = 0;
                                           h.well_known_object(s, 1, o);
                                       }),
                      failing<MXL_Vob>("views",
                                       [](const MXL_Vob& h, GCL_Status& s) {
                                           GCL_HandleList v;
                                           h.views(s, v);
                                       }),
                      answering<MXL_Vob>("handle, object, replica and selector",
                                         [](const MXL_Vob& h, GCL_Status&) {
                                             return h.vob_handle() == 0 && h.vob_object() == 0 &&
                                                    h.replica_oid().is_null() && !h.is_pvob() &&
                                                    h.selector().selector().length() == 0;
                                         })}),
        row<MXL_View>("MXL_View", [&] { return bodiless<MXL_View>({}, view_tag); },
                      {failing<MXL_View>("view_tag",
                                         [](const MXL_View& h, GCL_Status& s) {
                                             MXL_ViewTag t;
                                             h.view_tag(s, t);
                                         }),
                       failing<MXL_View>("view_handle",
                                         [](const MXL_View& h, GCL_Status& s) {
                                             view_handle_t v = 0;
                                             h.view_handle(s, v);
                                         }),
                       failing<MXL_View>("register_view", [](const MXL_View& h, GCL_Status& s) { h.register_view(s); }),
                       failing<MXL_View>("unregister", [](const MXL_View& h, GCL_Status& s) { h.unregister(s, true); }),
                       failing<MXL_View>("config_spec",
                                         [](const MXL_View& h, GCL_Status& s) {
                                             GCL_String c;
                                             h.config_spec(s, c);
                                         }),
                       failing<MXL_View>("set_config_spec",
                                         [](const MXL_View& h, GCL_Status& s) { h.set_config_spec(s, GCL_String("x")); }),
                       failing<MXL_View>("add_load_rule",
                                         [](const MXL_View& h, GCL_Status& s) { h.add_load_rule(s, GCL_String("\\a")); }),
                       failing<MXL_View>("load_scope",
                                         [](const MXL_View& h, GCL_Status& s) { h.load_scope(s, GCL_String("\\a")); }),
                       failing<MXL_View>("in_load_scope",
                                         [](const MXL_View& h, GCL_Status& s) { h.in_load_scope(s, GCL_String("\\a")); }),
                       failing<MXL_View>("freeze_state", [](const MXL_View& h, GCL_Status& s) { h.freeze_state(s); }),
                       failing<MXL_View>("set_property_4",
                                         [](const MXL_View& h, GCL_Status& s) { h.set_property_4(s, true); }),
                       answering<MXL_View>("predicates", [](const MXL_View& h, GCL_Status&) {
                           return h.view_handle_ref() == 0 && !h.property_3() && !h.property_4() &&
                                  !h.is_snapshot_view();
                       })}),
        row<MXL_ViewTag>("MXL_ViewTag", [&] { return bodiless<MXL_ViewTag>({}, vob_tag); },
                         {failing<MXL_ViewTag>("tag_name",
                                               [](const MXL_ViewTag& h, GCL_Status& s) {
                                                   GCL_String n;
                                                   h.tag_name(s, n);
                                               }),
                          answering<MXL_ViewTag>("predicates", [](const MXL_ViewTag& h, GCL_Status&) {
                              return !h.view_root_exists() && !h.is_ws_tag() && !h.has_extra_text();
                          })}),
        row<MXL_VobTag>("MXL_VobTag", [&] { return bodiless<MXL_VobTag>({}, view_tag); },
                        {failing<MXL_VobTag>("tag_name",
                                             [](const MXL_VobTag& h, GCL_Status& s) {
                                                 GCL_String n;
                                                 h.tag_name(s, n);
                                             }),
                         failing<MXL_VobTag>("mount", [](const MXL_VobTag& h, GCL_Status& s) { h.mount(s); })}),
        row<MXL_RegistryEntry>("MXL_RegistryEntry", [&] { return bodiless<MXL_RegistryEntry>({}, view_tag); },
                               {failing<MXL_RegistryEntry>("uuid", [](const MXL_RegistryEntry& h, GCL_Status& s) {
                                   MXL_Uuid u;
                                   h.uuid(s, u);
                               })}),
        row<MXL_RegistryEntryTag>(
            "MXL_RegistryEntryTag",
            [&] { return bodiless<MXL_RegistryEntryTag>({MXL_RegistryEntryTag(MXL_RegistryEntry())}, view_tag); },
            {failing<MXL_RegistryEntryTag>("tag_name", [](const MXL_RegistryEntryTag& h, GCL_Status& s) {
                GCL_String n;
                h.tag_name(s, n);
            })}),
        row<MXL_Host>("MXL_Host", [&] { return bodiless<MXL_Host>({}, view_tag); },
                      {failing<MXL_Host>("info_3", [](const MXL_Host& h, GCL_Status& s) {
                          GCL_String t;
                          h.info_3(s, t);
                      })}),
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.handle_class);
        r.check();
    }
}

}  // namespace
