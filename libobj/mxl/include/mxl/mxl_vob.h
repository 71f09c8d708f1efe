#pragma once
// VOBs: the library's handle on one VOB, resolved from a VOB tag, a
// selector, a registry entry, an object id or a platform VOB handle, with
// what belongs to the VOB as a whole (well-known objects, replica identity,
// mount directory, lock state, locking, its views, its selector, its type
// managers), and the process-wide observers told of locks and unlocks.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/handle_list.h"
#include "foundation/nx_collection.h"
#include "foundation/status.h"
#include "morvex/vob.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_obj_selector.h"

class MXL_Vob;
class MXL_VobRep;
class MXL_VobTag;
class MXL_RegistryEntryTag;
class MXL_LockInfo;
class MXL_Event;
class GCL_OSCredentials;

// The type managers of a VOB. Each knows the body of the VOB it belongs to
// without keeping it alive (the body owns its managers), so a VOB body is
// freed with its last outside handle.
class MXL_TypeManagerBase {
public:
    MXL_TypeManagerBase() = default;   // belongs to no VOB
    MXL_TypeManagerBase(GCL_Status& status, const MXL_Vob& vob);
    virtual ~MXL_TypeManagerBase() = default;
    MXL_TypeManagerBase(const MXL_TypeManagerBase&) = delete;
    MXL_TypeManagerBase& operator=(const MXL_TypeManagerBase&) = delete;
    // A handle on the manager's VOB (a default handle for a manager of no VOB).
    MXL_Vob vob() const;

private:
    MXL_VobRep* owner_ = nullptr;
};
// The five managers (mxl/mxl_type_managers.h, included at the end).
class MXL_AttributeTypeManager;
class MXL_LabelTypeManager;
class MXL_BranchTypeManager;
class MXL_ElementTypeManager;
class MXL_HyperlinkManager;

class MXL_VobRep : public GCL_Body {
public:
    MXL_VobRep() = default;
    ~MXL_VobRep() override;

    bool is_null() const override { return vob == 0; }
    // Same replica.
    bool is_equal(const GCL_Body* other) const override;
    // "VOB replica oid: <oid>\n" and nothing else.
    std::ostream& print(std::ostream& out) const override;
    virtual int reserved_slot_7() const { return 0; }
    virtual int reserved_slot_8() const { return 0; }

    // Reads the VOB object, replica and managers once `vob` is known; a
    // failure resets the body and leaves its code in the status.
    void initialise(GCL_Status& status);
    // Every field empty, the managers deleted.
    void reset();

    // The managers; on a body without them (the nil body, a failed
    // resolve) each writes an assertion line once and makes a manager of no VOB.
    MXL_AttributeTypeManager* attribute_manager();
    MXL_LabelTypeManager* label_manager();
    MXL_BranchTypeManager* branch_manager();
    MXL_ElementTypeManager* element_manager();
    MXL_HyperlinkManager* hyperlink_manager();

    vob_t vob = 0;
    dbid_t vob_object = 0;
    MXL_Oid replica_oid;
    bool is_pvob = false;
    MXL_AttributeTypeManager* m_attribute_manager = nullptr;
    MXL_LabelTypeManager* m_label_manager = nullptr;
    MXL_BranchTypeManager* m_branch_manager = nullptr;
    MXL_ElementTypeManager* m_element_manager = nullptr;
    MXL_HyperlinkManager* m_hyperlink_manager = nullptr;

private:
    void delete_managers();
};

bool operator==(const MXL_VobRep& a, const MXL_VobRep& b);
bool operator!=(const MXL_VobRep& a, const MXL_VobRep& b);

// Told after a VOB was locked, unlocked or protected through MXL_Vob.
class MXL_VobObserver {
public:
    virtual ~MXL_VobObserver() = default;
    virtual void vob_locked(const MXL_Vob& vob) const = 0;
    virtual void vob_unlocked(const MXL_Vob& vob) const = 0;
    virtual void reserved_observer_slot() const {}
    virtual void vob_protected(const MXL_Vob& vob, const GCL_OSCredentials& credentials) const = 0;
};

class MXL_VobObserverList : public NX_TDynamicCollection<const MXL_VobObserver*, NX_CUnmanaged> {
public:
    explicit MXL_VobObserverList(unsigned chunk_size)
        : NX_TDynamicCollection<const MXL_VobObserver*, NX_CUnmanaged>(chunk_size) {}
};
// Null until the first add_observer; never freed.
extern MXL_VobObserverList* mxl_vob_observer_list;

class MXL_Vob : public GCL_Handle<MXL_VobRep> {
public:
    MXL_Vob();   // the nil body
    // Each resolves a platform VOB handle and initialises a new body; on
    // failure the status holds the code and the body is reset (is_null).
    // A tag (or tag entry) of the default region is resolved by its name,
    // one of another region by that region's entry (its replica).
    MXL_Vob(GCL_Status& status, const MXL_VobTag& tag);
    // Kinds 1 (pathname) and 4 (VOB) only; others: 1072 and main message 28.
    MXL_Vob(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_Vob(GCL_Status& status, const vob_t& vob);
    // is_replica false: the VOB's id; true: a replica UUID of the same 16
    // bytes, registered with the platform (vob_ob_register_replica).
    MXL_Vob(GCL_Status& status, const MXL_Oid& id, bool is_replica);
    MXL_Vob(GCL_Status& status, const MXL_RegistryEntryTag& entry);
    MXL_Vob(MXL_VobRep* rep) : GCL_Handle<MXL_VobRep>(rep) {}
    MXL_Vob(const MXL_Vob&) = default;
    MXL_Vob& operator=(const MXL_Vob&) = default;

    const vob_t& vob_handle() const;
    dbid_t vob_object() const;
    const MXL_Oid& replica_oid() const;
    bool is_pvob() const;

    // The tag of the replica (lookup status in `status`).
    void vob_tag(GCL_Status& status, MXL_VobTag& out) const;
    // The mount directory; "" on failure.
    void mount_dir(GCL_Status& status, GCL_String& out) const;
    bool is_replicated(GCL_Status& status) const;
    // `out` stays as it was when the VOB is not locked (status cleared).
    void lock_info(GCL_Status& status, MXL_LockInfo& out) const;
    // Locks (unlocks) the VOB object; observers are told on success.
    void lock(GCL_Status& status, const MXL_LockInfo& info, bool flag) const;
    void unlock(GCL_Status& status, const GCL_String& comment) const;
    // The VOB's owner credentials; `out` unchanged on failure.
    void owner(GCL_Status& status, GCL_OSCredentials& out) const;
    // Changes owner, group and further groups of the whole VOB after the
    // platform's scan allows it (1068 when it does not); observers are told.
    // A scan whose change is not made has its context released.
    void protect(GCL_Status& status, const GCL_OSCredentials& credentials) const;
    void creation_event(GCL_Status& status, MXL_Event& out) const;
    // A missing object (platform success with 0): 1002 and main message 35.
    void well_known_object(GCL_Status& status, const int& number, dbid_t& out) const;
    // The view tags of the views working in the VOB; a view without tag
    // gives 1055 and the listing goes on. Success clears the status.
    void views(GCL_Status& status, GCL_HandleList& out) const;
    // The VOB's selector; empty when there is none.
    MXL_ObjSelector selector() const;

    // 1067 when registered already; 1002 when not registered.
    static void add_observer(GCL_Status& status, const MXL_VobObserver* observer);
    static void remove_observer(GCL_Status& status, const MXL_VobObserver* observer);

private:
    void resolve_by_tag_name(GCL_Status& status, const GCL_String& tag_name);
    void resolve_replica(GCL_Status& status, const MXL_Oid& replica);
    // Ends a resolve whose platform call (its result `rc`) set the body's
    // handle: a failure leaves `rc` in the status and resets the body, else
    // the body is initialised.
    void finish_resolve(GCL_Status& status, int rc);

protected:
    // The body, or the nil body when the handle holds none.
    MXL_VobRep* held() const;
};

#include "mxl/mxl_type_managers.h"
