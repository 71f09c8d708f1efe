#pragma once
// Objects that live in a VOB: the handle and body every named object,
// type, hyperlink, element, branch and version derives from. The body holds
// the VOB and the object's identity (platform object handle, object id,
// meta-type, selector) and offers what all objects share: locks, events and
// comments, owner and group, the application of an update request,
// printing, and the slots derived bodies override.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/nx_collection.h"
#include "foundation/os_user.h"
#include "foundation/status.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_update.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"

class MXL_Attribute;        // mxl/mxl_attribute.h
class MXL_AttributeType;
class MXL_TriggerType;

class MXL_VobObjectRep : public GCL_Body {
public:
    MXL_VobObjectRep() = default;
    MXL_VobObjectRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // Checks the meta-type when expected_meta_type is not 0: another one gives 1072.
    MXL_VobObjectRep(GCL_Status& status, const MXL_Vob& vob, const int& expected_meta_type, const dbid_t& dbid);
    ~MXL_VobObjectRep() override = default;

    // Slots 4 to 10.
    bool is_null() const override { return dbid == 0; }
    bool is_equal(const GCL_Body* other) const override;
    std::ostream& print(std::ostream& out) const override;
    virtual void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment);
    virtual int dump(bool flag) const;
    virtual int creation_event_kind() const { return 1; }
    virtual void make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const;

    // A body for the selector (the nil body when it names nothing).
    static MXL_VobObjectRep* resolve(GCL_Status& status, const MXL_ObjSelector& selector);
    // Kinds 2 (object id) and 3 (dbid) only (else 1072); the status is not
    // cleared on success.
    void resolve_by_id(GCL_Status& status, const MXL_ObjSelector& selector);
    void init(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // The cached selector stays.
    void reset();
    void cached_selector(MXL_ObjSelector& out) const { out = cached_selector_; }

    // The operations the handle forwards to (see MXL_VobObject).
    MXL_Oid oid();
    void meta_type(GCL_Status& status, int& out) const;
    void lock_info(GCL_Status& status, MXL_LockInfo& out) const;
    void lock(GCL_Status& status, const MXL_LockInfo& info, bool flag) const;
    void unlock(GCL_Status& status, const GCL_String& comment) const;
    bool is_guarded(GCL_Status& status) const;
    bool is_predefined(GCL_Status& status) const;
    bool is_obsolete(GCL_Status& status) const;
    void creation_comment(GCL_Status& status, GCL_String& out) const;
    void change_comment(GCL_Status& status, const GCL_String& comment) const;
    void owner(GCL_Status& status, GCL_OSUser& out) const;
    void group(GCL_Status& status, GCL_OSGroup& out) const;
    void set_owner(GCL_Status& status, const GCL_OSUser& user, const GCL_String& comment) const;
    void set_group(GCL_Status& status, const GCL_OSGroup& group, const GCL_String& comment) const;
    const MXL_ObjSelector& selector();
    void selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out);
    GCL_String view_tag_text() const;
    void event(GCL_Status& status, int kind, MXL_Event& out) const;
    void events(GCL_Status& status, NX_TCollection<MXL_Event>& out, unsigned max, bool flag) const;
    void attributes(GCL_Status& status, NX_TCollection<MXL_Attribute>& out, int max) const;
    void add_attribute(GCL_Status& status, const MXL_Attribute& attribute, const GCL_String& comment) const;
    void drop_attribute(GCL_Status& status, const MXL_AttributeType& type, const GCL_String& comment) const;
    void add_trigger(GCL_Status& status, const MXL_TriggerType& type, bool a, bool b, const GCL_String& comment) const;
    void drop_trigger(GCL_Status& status, const MXL_TriggerType& type, bool a, const GCL_String& comment) const;

    MXL_Vob vob;
    MXL_Oid oid_;
    dbid_t dbid = 0;
    int meta_type_ = 0;
    MXL_ObjSelector cached_selector_;

private:
    // Owner and group identifiers of a protection change.
    void protect(GCL_Status& status, const sysutl_sid_t& owner, const sysutl_sid_t& group,
                 const MXL_EventInfo& event) const;
};

class MXL_VobObject : public GCL_Handle<MXL_VobObjectRep> {
public:
    MXL_VobObject();   // the nil body
    // The object a selector names; the nil body when it names none.
    MXL_VobObject(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_VobObject(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_VobObject(MXL_VobObjectRep* rep) : GCL_Handle<MXL_VobObjectRep>(rep) {}
    MXL_VobObject(const MXL_VobObject&) = default;
    MXL_VobObject& operator=(const MXL_VobObject&) = default;

    MXL_Vob& vob() const { return held()->vob; }
    dbid_t& dbid() const { return held()->dbid; }
    // Looked up on first use and cached once found.
    MXL_Oid oid() const { return held()->oid(); }
    void meta_type(GCL_Status& status, int& out) const { held()->meta_type(status, out); }
    // An unlocked object gives a default MXL_LockInfo.
    void lock_info(GCL_Status& status, MXL_LockInfo& out) const { held()->lock_info(status, out); }
    void lock(GCL_Status& status, const MXL_LockInfo& info, bool flag) const { held()->lock(status, info, flag); }
    void unlock(GCL_Status& status, const GCL_String& comment) const { held()->unlock(status, comment); }
    bool is_guarded(GCL_Status& status) const { return held()->is_guarded(status); }
    bool is_predefined(GCL_Status& status) const { return held()->is_predefined(status); }
    bool is_obsolete(GCL_Status& status) const { return held()->is_obsolete(status); }
    void creation_comment(GCL_Status& status, GCL_String& out) const { held()->creation_comment(status, out); }
    void change_comment(GCL_Status& status, const GCL_String& comment) const { held()->change_comment(status, comment); }
    void owner(GCL_Status& status, GCL_OSUser& out) const { held()->owner(status, out); }
    void group(GCL_Status& status, GCL_OSGroup& out) const { held()->group(status, out); }
    void set_owner(GCL_Status& status, const GCL_OSUser& user, const GCL_String& comment) const {
        held()->set_owner(status, user, comment);
    }
    void set_group(GCL_Status& status, const GCL_OSGroup& group, const GCL_String& comment) const {
        held()->set_group(status, group, comment);
    }
    // Wrong kind of request: 1 and nothing changes.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        held()->apply(status, update, comment);
    }
    const MXL_ObjSelector& selector() const { return held()->selector(); }
    void selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const {
        held()->selector(status, view_tag, out);
    }
    GCL_String view_tag_text() const { return held()->view_tag_text(); }
    int dump(bool flag) const { return held()->dump(flag); }
    // Any failure prints main message 1 and gives the empty event.
    void event(GCL_Status& status, int kind, MXL_Event& out) const { held()->event(status, kind, out); }
    void creation_event(GCL_Status& status, MXL_Event& out) const { held()->event(status, 1, out); }
    // Batches of 32 (or max when below): the last batch may go past max.
    void events(GCL_Status& status, NX_TCollection<MXL_Event>& out, unsigned max, bool flag) const {
        held()->events(status, out, max, flag);
    }
    // At most max attributes (-1: all; 0 or a default handle: the collection
    // is left as it was), fetched 16 (or max, when below) a call.
    void attributes(GCL_Status& status, NX_TCollection<MXL_Attribute>& out, int max) const {
        held()->attributes(status, out, max);
    }
    // Sets the attribute's value (replacing one of the same type).
    void add_attribute(GCL_Status& status, const MXL_Attribute& attribute, const GCL_String& comment) const {
        held()->add_attribute(status, attribute, comment);
    }
    void drop_attribute(GCL_Status& status, const MXL_AttributeType& type, const GCL_String& comment) const {
        held()->drop_attribute(status, type, comment);
    }
    // Attaches (drops) a trigger type; the platform's first flag is set by
    // the plain forms and clear in the _unflagged ones.
    void add_trigger(GCL_Status& status, const MXL_TriggerType& type, const GCL_String& comment, bool b) const {
        held()->add_trigger(status, type, true, b, comment);
    }
    void add_trigger_unflagged(GCL_Status& status, const MXL_TriggerType& type, const GCL_String& comment,
                               bool b) const {
        held()->add_trigger(status, type, false, b, comment);
    }
    void drop_trigger(GCL_Status& status, const MXL_TriggerType& type, const GCL_String& comment) const {
        held()->drop_trigger(status, type, true, comment);
    }
    void drop_trigger_unflagged(GCL_Status& status, const MXL_TriggerType& type, const GCL_String& comment) const {
        held()->drop_trigger(status, type, false, comment);
    }

protected:
    // The body, or the nil body when the handle holds none (a failed
    // narrowing or handle cast): every operation then answers as for no
    // object instead of following a null pointer.
    MXL_VobObjectRep* held() const;
};
