/*
 * Answers the common object properties by reading the store at each call, with the tag and dbid in
 * id_ as the only state. A getter passes a lambda to guarded, which runs the lookup and yields the
 * HRESULT; the lambda opens the VOB, finds the event or object record and stores the result with a
 * put function. Comment, creator and date come from the creation event, while owner, group and OID
 * come from the object record.
 */
#pragma once
// The members every VOB object shares (IMxObject, slots 7-15), over the
// object's VOB tag and dbid that the derived class provides.
#include <ctime>

#include "morvex/api_support.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"
#include "object_base.h"
#include "objects.h"
#include "values.h"

namespace morvex::automation {

std::string format_time(std::int64_t seconds);   // "YYYY-MM-DDTHH:MM:SSZ"

// Derived is handed on to DualObject, and Primary is the interface whose IID goes with the errors
// of these members.
template <class Derived, class Primary>
class VobObject : public DualObject<Derived, Primary> {
public:
    explicit VobObject(ObjectIdentity id) : id_(std::move(id)) {}

    HRESULT get_Comment(BSTR* out) override {
        return event_text(out, [](const EventRecord& e) { return e.info.comment; });
    }
    HRESULT get_CreatedBy(BSTR* out) override {
        return event_text(out, [](const EventRecord& e) { return e.info.user; });
    }
    HRESULT get_CreatedDate(BSTR* out) override {
        return event_text(out, [](const EventRecord& e) { return format_time(e.info.time); });
    }
    HRESULT get_Owner(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, vob().require_object(id_.dbid).owner); });
    }
    HRESULT get_Group(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, vob().require_object(id_.dbid).group); });
    }
    HRESULT get_IsLocked(VARIANT_BOOL* out) override {
        return guarded(iid(), [&] {
            // The answer depends on the calling user: the same object may be locked for one user
            // and not for another.
            return put_bool(out, vob().locked_for(id_.dbid, EventInfo::current().user));
        });
    }
    HRESULT get_Hyperlinks(BSTR type_name, IMxHyperlinks** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return guarded(iid(), [&] {
            // A null type name becomes an empty text here, and the same name both selects the
            // links and goes into the collection.
            std::string name = from_bstr(type_name);
            *out = make_hyperlinks(hyperlinks_from(id_.vob_tag, id_.dbid, name), name);
            return S_OK;
        });
    }
    HRESULT get_OID(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, vob().require_object(id_.dbid).oid.to_string()); });
    }
    HRESULT get_VOBFamilyUUID(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, vob().info().family.to_string()); });
    }

    // Points into this object, so the result is valid only while the caller keeps a reference to
    // it.
    const ObjectIdentity* identity() override { return &id_; }

protected:
    static const IID& iid() { return com::iid_of<Primary>(); }
    Vob& vob() { return open_vob(id_.vob_tag); }
    const ObjectIdentity& id() const { return id_; }

private:
    // An object without a creation event gives an empty text and S_OK, so field is called only
    // with a real event.
    template <class Field>
    HRESULT event_text(BSTR* out, Field field) {
        return guarded(iid(), [&] {
            auto event = vob().find_event(id_.dbid, kEvCreate);
            return put_text(out, event ? field(*event) : std::string());
        });
    }

    ObjectIdentity id_;
};

}  // namespace morvex::automation
