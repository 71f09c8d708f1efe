// DispCallFunc: the generic call of a function or vtable slot, through libffi.
#include <ffi.h>

#include "call_buffer.h"
#include "com/typeinfo.h"

namespace {

// VARIANT as a by-value argument: 24 bytes, passed in memory on this ABI.
ffi_type* variant_ffi_type() {
    // Four 16-bit and two 64-bit members make 8 + 16 = 24 bytes, matching VARIANT. The null entry
    // ends the list.
    static ffi_type* elements[] = {&ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16, &ffi_type_uint16,
                                   &ffi_type_uint64, &ffi_type_uint64, nullptr};
    static ffi_type type = [] {
        ffi_type t{};
        // Zero size and alignment tell libffi to work them out from the elements when the call is
        // prepared.
        t.size = 0;
        t.alignment = 0;
        t.type = FFI_TYPE_STRUCT;
        t.elements = elements;
        return t;
    }();
    return &type;
}

// The libffi type of a value of type vt; null when it cannot be passed.
ffi_type* ffi_type_of(VARTYPE vt) {
    // Tested before the switch, because with either flag set the value is a pointer whatever the
    // element type.
    if (vt & (VT_BYREF | VT_ARRAY)) return &ffi_type_pointer;
    switch (vt) {
    case VT_I1: return &ffi_type_sint8;
    case VT_UI1: return &ffi_type_uint8;
    case VT_I2: case VT_BOOL: return &ffi_type_sint16;
    case VT_UI2: return &ffi_type_uint16;
    case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: return &ffi_type_sint32;
    case VT_UI4: case VT_UINT: return &ffi_type_uint32;
    case VT_I8: return &ffi_type_sint64;
    case VT_UI8: return &ffi_type_uint64;
    case VT_R4: return &ffi_type_float;
    case VT_R8: case VT_DATE: return &ffi_type_double;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: case VT_PTR: case VT_LPSTR: case VT_LPWSTR:
        return &ffi_type_pointer;
    case VT_VARIANT: return variant_ffi_type();
    // Valid for a return type only; the argument loop in DispCallFunc turns void away.
    case VT_EMPTY: case VT_VOID: return &ffi_type_void;
    default: return nullptr;
    }
}

}  // namespace

HRESULT DispCallFunc(void* pvInstance, ULONG_PTR oVft, CALLCONV cc, VARTYPE vtReturn, UINT cActuals,
                     VARTYPE* prgvt, VARIANTARG** prgpvarg, VARIANT* pvargResult) {
    if (cc != CC_STDCALL && cc != CC_CDECL) return E_INVALIDARG;
    if (cActuals > 0 && (!prgvt || !prgpvarg)) return E_INVALIDARG;
    if (pvInstance ? oVft % sizeof(void*) != 0 : oVft == 0) return E_INVALIDARG;

    void (*function)() = nullptr;
    if (pvInstance) {
        void** vtable = *static_cast<void***>(pvInstance);
        function = reinterpret_cast<void (*)()>(vtable[oVft / sizeof(void*)]);
    } else {
        function = reinterpret_cast<void (*)()>(oVft);
    }

    std::size_t count = cActuals + (pvInstance ? 1 : 0);
    com::detail::CallBuffer<ffi_type*> types(count);
    com::detail::CallBuffer<void*> values(count);
    std::size_t k = 0;
    if (pvInstance) {
        types[k] = &ffi_type_pointer;
        values[k] = &pvInstance;
        ++k;
    }
    for (UINT i = 0; i < cActuals; ++i, ++k) {
        VARTYPE vt = prgvt[i];
        ffi_type* type = ffi_type_of(vt);
        if (!type || type == &ffi_type_void || !prgpvarg[i]) return DISP_E_BADVARTYPE;
        types[k] = type;
        // By value: the VARIANT itself; otherwise the start of its value area.
        values[k] = vt == VT_VARIANT ? static_cast<void*>(prgpvarg[i]) : static_cast<void*>(&prgpvarg[i]->llVal);
    }
    ffi_type* return_type = ffi_type_of(vtReturn);
    if (!return_type || vtReturn == VT_VARIANT) return DISP_E_BADVARTYPE;

    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(count), return_type, types.data()) != FFI_OK)
        return E_INVALIDARG;
    union {
        ffi_arg integer;
        double real;
        float single;
        void* pointer;
        ULONGLONG wide;
    } returned{};
    ffi_call(&cif, function, &returned, values.data());

    if (pvargResult) {
        VariantInit(pvargResult);
        if (vtReturn != VT_EMPTY && vtReturn != VT_VOID) {
            pvargResult->vt = vtReturn;
            switch (vtReturn) {
            case VT_R8: case VT_DATE: pvargResult->dblVal = returned.real; break;
            case VT_R4: pvargResult->fltVal = returned.single; break;
            case VT_I8: case VT_UI8: pvargResult->llVal = LONGLONG(returned.wide); break;
            case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: case VT_BOOL:
                pvargResult->llVal = 0;
                pvargResult->lVal = LONG(static_cast<ffi_sarg>(returned.integer));
                if (vtReturn == VT_I2 || vtReturn == VT_BOOL) pvargResult->iVal = SHORT(pvargResult->lVal);
                if (vtReturn == VT_I1) pvargResult->cVal = CHAR(pvargResult->lVal);
                break;
            case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT:
                pvargResult->llVal = 0;
                pvargResult->ulVal = ULONG(returned.integer);
                break;
            default: pvargResult->byref = returned.pointer; break;
            }
        }
    }
    return S_OK;
}
