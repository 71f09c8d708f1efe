#pragma once
// VARIANT: the self-describing value of automation, and its operations.
// A VARIANT owns what it holds (a BSTR, an interface reference, a SAFEARRAY)
// unless VT_BYREF is set, in which case it points at a value owned elsewhere.
#include "com/bstr.h"
#include "com/guid.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double;
using DISPID = LONG;
using MEMBERID = DISPID;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* reserved_pair[2];  // keeps the 16-byte value area of the usual layout
    };
};
static_assert(sizeof(VARIANT) == 24, "VARIANT layout");
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (((v)->vt & VT_BYREF) != 0)
#define V_ISARRAY(v) (((v)->vt & VT_ARRAY) != 0)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)
#define V_ERROR(v) ((v)->scode)
#define V_VARIANTREF(v) ((v)->pvarVal)

// Flags of VariantChangeType.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;  // no default-member call for an object source
constexpr USHORT VARIANT_ALPHABOOL = 0x2;    // VT_BOOL <-> VT_BSTR as "True"/"False" (else "-1"/"0")

// Sets vt to VT_EMPTY (the previous contents are not freed).
void VariantInit(VARIANTARG* v);
// Frees what `v` owns and sets it to VT_EMPTY. DISP_E_BADVARTYPE for a type
// this runtime does not know (the VARIANT is left as it was).
HRESULT VariantClear(VARIANTARG* v);
// Deep copy of `src` into `dest` (cleared first): a new BSTR, one more
// interface reference, a copied array; VT_BYREF is copied as the same
// pointer. dest == src is allowed and does nothing.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Like VariantCopy, but a VT_BYREF source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// Converts `src` (by-reference sources are followed) to type `vt` into
// `dest` (cleared first; dest == src is allowed). Supported: VT_EMPTY,
// VT_NULL (to itself), the integer types, VT_R4, VT_R8, VT_BOOL, VT_BSTR,
// VT_ERROR, VT_DATE (as a number), VT_DISPATCH, VT_UNKNOWN, and arrays to
// the same array type.
// Integers from floating point round half to even; texts are parsed as
// decimal numbers (surrounding blanks allowed), "True"/"False" as truth
// values. An object source converts through QueryInterface (to another
// interface) or through its default member (DISPID 0, to a value).
// Results: DISP_E_TYPEMISMATCH when the value cannot be converted,
// DISP_E_OVERFLOW when it does not fit, DISP_E_BADVARTYPE for an unknown or
// by-reference target type; on failure `dest` is left as it was unless it
// is `src`, in which case `src` is unchanged too.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
// The same with a locale, which this runtime ignores (conversions are
// locale-independent: '.' is the decimal point).
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);
