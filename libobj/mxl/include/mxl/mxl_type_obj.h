#pragma once
// Named objects (VOB objects with a name of their own in their VOB) and type
// objects (named objects that define a kind of other objects: attribute,
// branch, element, hyperlink, label and trigger types). MXL_TypeObjRep is
// the base of every type body.
//
// Lookups by name or selector report the platform's code; by selector they
// also print why nothing suitable was found. Getters on an empty body give
// 1001 (with an internal-error record) and call nothing on the platform.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_update.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_object.h"

// Printable names of a type's settings; "UNKNOWN ..." outside the table.
const char* mxl_occurs_name(int occurs);            // 0-3: "VOB_OCCURS_NULL" ...
const char* mxl_globalness_name(int globalness);    // 0-3: "VOB_GLOBALNESS_NONE" ... "VOB_GLOBALNESS_AS_IS"
const char* mxl_master_kind_name(int master_kind);  // 0-2: "VOB_MASTER_NULL" ...

// The globalness handed to the platform when a redefinition keeps it.
enum { MXL_GLOBALNESS_AS_IS = 3 };

// Whether objects of the platform meta-type have names of their own.
bool mxl_is_named_meta_type(int meta_type);

class MXL_NamedObjRep : public MXL_VobObjectRep {
public:
    MXL_NamedObjRep() = default;
    // The object, its meta-type tested when `meta_type` is not 0 (1072 on a mismatch).
    MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const dbid_t& dbid);
    // The object; with check_meta_type 1055 unless it is a named object (a
    // failure to read the meta-type stays in the status).
    MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check_meta_type);
    // The object the selector names, expected of kind `expected` (resolve).
    MXL_NamedObjRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_ObjSelKind& expected);
    // The object of that meta-type with that name; the platform's code when
    // there is none (the body stays empty).
    MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, GCL_String name);
    // As the selector form, with `vob` filling a selector without VOB context.
    MXL_NamedObjRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_ObjSelKind& expected,
                    const MXL_Vob& vob);

    // Finds the object: of the expected kind by name in the selector's VOB
    // (1002 prints "Could not find ..."); of another kind the way object
    // ids and dbids are resolved (1072 prints "No ... selected by ...", a
    // wrong meta-type gives 1055 and keeps the object found).
    void resolve(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_ObjSelKind& expected);

    // The name (up to 255 bytes); empty on a platform failure; `out` is left
    // alone on an empty body.
    void get_name(GCL_Status& status, GCL_String& out) const;
    // Never fails: the name, else the object's dbid selector, else
    // "<name not available>".
    GCL_String name() const;
    void set_name(GCL_Status& status, const GCL_String& new_name, const GCL_String& comment) const;

    // Renames first when the update is a named-object update with a name;
    // a failed rename stops there. Then comment, owner and group.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
    // The platform's selector text of the object (the dbid form when the
    // platform has none).
    void make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const override;
};

class MXL_TypeObjRep : public MXL_NamedObjRep {
public:
    MXL_TypeObjRep() = default;
    // The object, without a meta-type test.
    MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // The type of that meta-type the selector names.
    MXL_TypeObjRep(GCL_Status& status, const MXL_ObjSelector& selector, int meta_type);
    MXL_TypeObjRep(GCL_Status& status, const MXL_ObjSelector& selector, int meta_type, const MXL_Vob& vob);
    // The object, its meta-type tested (1072 on a mismatch).
    MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const dbid_t& dbid);
    // The type of that meta-type with that name.
    MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name);

    // On failure `out` becomes 0 and the status takes the platform's code.
    void occurs(GCL_Status& status, int& out) const;
    void globalness(GCL_Status& status, int& out) const;
    void master_kind(GCL_Status& status, int& out) const;
    // The platform writes `out` directly; 1001 on an empty body.
    void master_kind(GCL_Status& status, int* out) const;
    // The direct supertype; 1002 when the type has none.
    void supertype(GCL_Status& status, MXL_VobObject& out) const;
    // The direct supertype's dbid, 0 (status 0) when the type has none.
    void supertype_dbid(GCL_Status& status, dbid_t& out) const;

    // Comment, owner and group only: a type's name changes through set_name
    // alone. Type bodies apply their own part first and then call this.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_NamedObj : public MXL_VobObject {
public:
    MXL_NamedObj();   // the nil body
    // Shares the body when it is a named-object body, else holds none.
    MXL_NamedObj(const MXL_VobObject& object);
    MXL_NamedObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check_meta_type);
    MXL_NamedObj(MXL_NamedObjRep* rep) : MXL_VobObject(rep) {}
    MXL_NamedObj(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name);
    MXL_NamedObj(const MXL_NamedObj&) = default;
    MXL_NamedObj& operator=(const MXL_NamedObj&) = default;

    using rep_type = MXL_NamedObjRep;
    // The body; null when the handle holds none.
    MXL_NamedObjRep* rep() const { return static_cast<MXL_NamedObjRep*>(body_); }

    void get_name(GCL_Status& status, GCL_String& out) const { named()->get_name(status, out); }
    GCL_String name() const { return named()->name(); }
    void set_name(GCL_Status& status, const GCL_String& new_name, const GCL_String& comment) const {
        named()->set_name(status, new_name, comment);
    }
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        named()->apply(status, update, comment);
    }

protected:
    // A handle without body (a failed narrowing) answers as the nil body.
    MXL_NamedObjRep* named() const;
};

class MXL_TypeObj : public MXL_NamedObj {
public:
    MXL_TypeObj();   // the nil body
    // Shares the body when it is a type body, else holds none.
    MXL_TypeObj(const MXL_VobObject& object);
    MXL_TypeObj(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name);
    // No meta-type test.
    MXL_TypeObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_TypeObj(MXL_TypeObjRep* rep) : MXL_NamedObj(rep) {}
    MXL_TypeObj(const MXL_TypeObj&) = default;
    MXL_TypeObj& operator=(const MXL_TypeObj&) = default;

    using rep_type = MXL_TypeObjRep;
    MXL_TypeObjRep* rep() const { return static_cast<MXL_TypeObjRep*>(body_); }

    void occurs(GCL_Status& status, int& out) const { type()->occurs(status, out); }
    void globalness(GCL_Status& status, int& out) const { type()->globalness(status, out); }
    void master_kind(GCL_Status& status, int& out) const { type()->master_kind(status, out); }
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        type()->apply(status, update, comment);
    }

protected:
    MXL_TypeObjRep* type() const;
};
