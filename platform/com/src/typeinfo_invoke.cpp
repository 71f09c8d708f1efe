// ITypeInfo::Invoke: the late-bound call of a member through its description.
#include <cstring>

#include "call_buffer.h"
#include "com/errorinfo.h"
#include "typelib_internal.h"

namespace {

// Callers mark a skipped optional argument with this error value. A null pointer gives false, so
// an absent argument has to be tested separately.
bool is_missing(const VARIANT* v) { return v && v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

// A getter and its setters can share one memid, so the invoke flags decide which kind is meant.
// Null means that no member fits both.
const com::MemberDesc* find_member(const com::InterfaceDesc& desc, MEMBERID memid, WORD flags) {
    auto find = [&](INVOKEKIND kind) -> const com::MemberDesc* {
        for (const auto& m : desc.members)
            if (m.dispid == memid && m.kind == kind) return &m;
        return nullptr;
    };
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // A put falls back to putref and the other way round, so an object with one kind of setter
        // accepts both calls. With both flags set, put is tried first.
        bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        const com::MemberDesc* m = find(put ? INVOKE_PROPERTYPUT : INVOKE_PROPERTYPUTREF);
        return m ? m : find(put ? INVOKE_PROPERTYPUTREF : INVOKE_PROPERTYPUT);
    }
    const com::MemberDesc* m = nullptr;
    // Callers may pass the method and get flags together when they cannot tell which is meant; a
    // method then wins over a getter.
    if (flags & DISPATCH_METHOD) m = find(INVOKE_FUNC);
    if (!m && (flags & DISPATCH_PROPERTYGET)) m = find(INVOKE_PROPERTYGET);
    return m;
}

// One argument on its way to the call.
struct Slot {
    VARIANT holder;       // a converted copy or a reference owned here; cleared after the call
    VARIANT value;        // what is passed (not owned)
    VARIANT pointee;      // for [in] by pointer: what the passed pointer points at (not owned)
    // VT_EMPTY marks a parameter that nothing has prepared; before the call it becomes a VT_I4.
    VARTYPE call_type = VT_EMPTY;
    const VARIANT* by_value = nullptr;  // for VARIANT parameters: the VARIANT passed
    Slot() {
        VariantInit(&holder);
        VariantInit(&value);
        VariantInit(&pointee);
    }
};

// The argument with one level of reference followed (a VARIANT* inside a VARIANT).
const VARIANT* plain(const VARIANT* arg) {
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) return arg->pvarVal;
    return arg;
}

// Prepares an [in] value of base type `type` from `arg` (null: missing optional).
HRESULT prepare_in(const com::ParamDesc& p, VARTYPE type, const VARIANT* arg, Slot& slot) {
    // A VARIANT parameter needs no conversion. An omitted one still gets a VARIANT, carrying
    // DISP_E_PARAMNOTFOUND, so the method can see that it was left out.
    if (type == VT_VARIANT) {
        slot.call_type = VT_VARIANT;
        if (!arg) {
            slot.holder.vt = VT_ERROR;
            slot.holder.scode = DISP_E_PARAMNOTFOUND;
            slot.by_value = &slot.holder;
            return S_OK;
        }
        const VARIANT* source = plain(arg);
        if (source->vt & VT_BYREF) {
            // A reference is resolved into a copy owned by the holder. A plain value is passed
            // from the caller's own VARIANT, which outlives the call.
            HRESULT hr = VariantCopyInd(&slot.holder, source);
            if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
            slot.by_value = &slot.holder;
        } else {
            slot.by_value = source;
        }
        return S_OK;
    }
    slot.call_type = type;
    if (!arg) return S_OK;  // missing optional: zero / null
    const VARIANT* source = plain(arg);

    if (type == VT_BSTR) {
        if (source->vt == VT_BSTR) {
            slot.value.bstrVal = source->bstrVal;  // as it stands: a null BSTR stays null
            return S_OK;
        }
        if (source->vt == (VT_BYREF | VT_BSTR)) {
            slot.value.bstrVal = source->pbstrVal ? *source->pbstrVal : nullptr;
            return S_OK;
        }
        HRESULT hr = VariantChangeType(&slot.holder, source, 0, VT_BSTR);
        // An overflow is reported as such; every other conversion failure becomes a type mismatch.
        if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
        // The holder owns the converted string and value borrows it, so it is freed once.
        slot.value.bstrVal = slot.holder.bstrVal;
        return S_OK;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        IUnknown* object = nullptr;
        VARTYPE vt = source->vt;
        // VT_EMPTY is accepted as a null object. Types other than object pointers, VT_NULL among
        // them, are a mismatch.
        if (vt == VT_EMPTY) {
            object = nullptr;
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            object = source->punkVal;
        } else if ((vt == (VT_BYREF | VT_UNKNOWN) || vt == (VT_BYREF | VT_DISPATCH)) && source->ppunkVal) {
            object = *source->ppunkVal;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        if (!object) {
            slot.value.punkVal = nullptr;
            return S_OK;
        }
        // The VARIANT does not tell which interface the pointer has beyond IUnknown or IDispatch.
        // The method will call through the vtable of its declared type, so that exact interface
        // must be asked for.
        const IID& wanted = p.iid ? *p.iid : (type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
        void* asked = nullptr;
        if (FAILED(object->QueryInterface(wanted, &asked)) || !asked) return DISP_E_TYPEMISMATCH;
        // VT_UNKNOWN fits whatever interface was returned, since clearing the holder needs just
        // Release.
        slot.holder.vt = VT_UNKNOWN;  // releases the reference after the call
        slot.holder.punkVal = static_cast<IUnknown*>(asked);
        slot.value.punkVal = static_cast<IUnknown*>(asked);
        return S_OK;
    }
    HRESULT hr = VariantChangeType(&slot.holder, source, 0, type);
    if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    // llVal spans 8 bytes, so it carries the bits of any scalar up to that size. A VT_I2 of 5 for
    // a VT_R8 parameter becomes 5.0 in the holder, and those bits are copied.
    slot.value.llVal = slot.holder.llVal;
    return S_OK;
}

// Turns the thread's error object into an EXCEPINFO. GetErrorInfo takes that object off the thread
// and passes its reference here. Without one the zero fill leaves the strings null; otherwise they
// are the caller's to free.
void fill_exception(HRESULT hr, EXCEPINFO* excep) {
    std::memset(excep, 0, sizeof *excep);
    excep->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetDescription(&excep->bstrDescription);
        info->GetSource(&excep->bstrSource);
        info->GetHelpFile(&excep->bstrHelpFile);
        info->GetHelpContext(&excep->dwHelpContext);
        info->Release();
    }
}

}  // namespace

namespace com::detail {

HRESULT invoke_member(const InterfaceDesc& desc, void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
    if (!instance) return E_INVALIDARG;
    DISPPARAMS no_args{nullptr, nullptr, 0, 0};
    if (!params) params = &no_args;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    const MemberDesc* m = find_member(desc, memid, flags);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    if (result) VariantInit(result);

    bool is_put = m->kind == INVOKE_PROPERTYPUT || m->kind == INVOKE_PROPERTYPUTREF;
    if (params->cNamedArgs > 0) {
        if (!is_put || params->cNamedArgs != 1 || !params->rgdispidNamedArgs ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }

    // The parameters the caller supplies (all but retval and locale ones).
    CallBuffer<std::size_t> visible_at(m->params.size());
    std::size_t visible_count = 0;
    int retval = -1;
    for (std::size_t k = 0; k < m->params.size(); ++k) {
        USHORT f = m->params[k].flags;
        if (f & PARAMFLAG_FRETVAL)
            retval = int(k);
        else if (!(f & PARAMFLAG_FLCID))
            visible_at[visible_count++] = k;
    }
    UINT count = params->cArgs;
    if (count > visible_count) return DISP_E_BADPARAMCOUNT;

    // Which rgvarg entry (reverse order) goes to which visible parameter.
    CallBuffer<int> source(visible_count, -1);
    if (is_put && count > 0) {
        source[visible_count - 1] = 0;  // the value
        for (UINT k = 0; k + 1 < count; ++k) source[k] = int(count - 1 - k);
    } else {
        for (UINT k = 0; k < count; ++k) source[k] = int(count - 1 - k);
    }

    CallBuffer<Slot> slots(m->params.size());
    auto fail = [&](HRESULT hr, int index) {
        if (arg_err && index >= 0) *arg_err = UINT(index);
        for (auto& s : slots) VariantClear(&s.holder);
        return hr;
    };

    for (std::size_t v = 0; v < visible_count; ++v) {
        const ParamDesc& p = m->params[visible_at[v]];
        Slot& slot = slots[visible_at[v]];
        const VARIANT* arg = source[v] >= 0 ? &params->rgvarg[source[v]] : nullptr;
        VARTYPE base = VARTYPE(p.type & ~VT_BYREF);
        bool optional = (p.flags & PARAMFLAG_FOPT) != 0;
        if (!arg && !optional) return fail(DISP_E_BADPARAMCOUNT, -1);
        if (is_missing(arg) && base != VT_VARIANT) {
            if (!optional) return fail(DISP_E_PARAMNOTOPTIONAL, source[v]);
            arg = nullptr;
        }
        bool by_pointer = (p.type & VT_BYREF) || (p.flags & PARAMFLAG_FOUT);
        if (by_pointer) {
            slot.call_type = VARTYPE(VT_BYREF | base);
            if (arg && arg->vt == (VT_BYREF | base) && arg->byref) {
                slot.value.byref = arg->byref;
                continue;
            }
            if (p.flags & PARAMFLAG_FOUT) return fail(DISP_E_TYPEMISMATCH, source[v]);
            // [in] by pointer: the (converted) value, passed by its address.
            HRESULT hr = prepare_in(p, base, arg, slot);
            if (FAILED(hr)) return fail(hr, source[v]);
            if (base == VT_VARIANT)
                slot.pointee = *slot.by_value;
            else
                slot.pointee.llVal = slot.value.llVal;
            slot.call_type = VARTYPE(VT_BYREF | base);
            slot.value.byref = base == VT_VARIANT ? static_cast<void*>(&slot.pointee)
                                                  : static_cast<void*>(&slot.pointee.llVal);
            continue;
        }
        HRESULT hr = prepare_in(p, base, arg, slot);
        if (FAILED(hr)) return fail(hr, source[v]);
    }

    // [out, retval]: the method writes into a holder, moved into *result after.
    if (retval >= 0) {
        const ParamDesc& p = m->params[retval];
        Slot& slot = slots[retval];
        VARTYPE base = VARTYPE(p.type & ~VT_BYREF);
        slot.call_type = VARTYPE(VT_BYREF | base);
        slot.value.byref = base == VT_VARIANT ? static_cast<void*>(&slot.holder) : static_cast<void*>(&slot.holder.llVal);
    }
    // Parameters neither visible nor retval (locale ids) pass 0.
    CallBuffer<VARTYPE> types(m->params.size());
    CallBuffer<VARIANTARG*> values(m->params.size());
    for (std::size_t k = 0; k < m->params.size(); ++k) {
        Slot& s = slots[k];
        if (s.call_type == VT_EMPTY) s.call_type = VT_I4;
        types[k] = s.call_type;
        values[k] = s.call_type == VT_VARIANT ? const_cast<VARIANT*>(s.by_value) : &s.value;
    }

    VARIANT returned;
    VariantInit(&returned);
    HRESULT hr = DispCallFunc(instance, ULONG_PTR(m->slot) * sizeof(void*), CC_STDCALL, VT_ERROR,
                              UINT(m->params.size()), types.data(), values.data(), &returned);
    if (FAILED(hr)) return fail(hr, -1);
    HRESULT call_hr = returned.scode;

    VARIANT out;
    VariantInit(&out);
    if (retval >= 0) {
        Slot& slot = slots[retval];
        VARTYPE base = VARTYPE(m->params[retval].type & ~VT_BYREF);
        if (base == VT_VARIANT) {
            out = slot.holder;
        } else {
            out.llVal = slot.holder.llVal;
            out.vt = base;
        }
        VariantInit(&slot.holder);
    }
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (int(k) != retval) VariantClear(&slots[k].holder);

    if (FAILED(call_hr)) {
        VariantClear(&out);
        if (!excep) return call_hr;
        fill_exception(call_hr, excep);
        return DISP_E_EXCEPTION;
    }
    if (result)
        *result = out;
    else
        VariantClear(&out);
    return S_OK;
}

}  // namespace com::detail
