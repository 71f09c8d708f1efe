#pragma once
// Type libraries. A module describes its library as static C++ data
// (com::TypeLibDesc) and declares it with TVMX_TYPE_LIBRARY(desc) once; the
// runtime then knows it whenever the module is loaded. RegisterTypeLib
// records where it lives (HKCR\TypeLib\{libid}\<major.minor>\<lcid hex>\win32
// = the module's path, and HKCR\Interface\{iid} for each interface);
// LoadRegTypeLib finds it through that key, loading the module when needed.
// ITypeInfo::Invoke is the generic late-bound call that dual interfaces use.
//
// A description must outlive every type library or type info made from it;
// static data of the module that declares it does, as long as that module
// stays loaded.
#include <span>

#include "com/dispatch.h"

// --- The description of a library -------------------------------------------

// Parameter flags.
constexpr USHORT PARAMFLAG_NONE = 0x00;
constexpr USHORT PARAMFLAG_FIN = 0x01;
constexpr USHORT PARAMFLAG_FOUT = 0x02;
constexpr USHORT PARAMFLAG_FLCID = 0x04;
constexpr USHORT PARAMFLAG_FRETVAL = 0x08;
constexpr USHORT PARAMFLAG_FOPT = 0x10;

// Type flags (interfaces and coclasses).
constexpr WORD TYPEFLAG_FAPPOBJECT = 0x0001;
constexpr WORD TYPEFLAG_FCANCREATE = 0x0002;
constexpr WORD TYPEFLAG_FHIDDEN = 0x0010;
constexpr WORD TYPEFLAG_FDUAL = 0x0040;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x0080;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x0100;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// Flags of a coclass's interface entry.
constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

enum INVOKEKIND : int {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
};

enum SYSKIND : int { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

enum CALLCONV : int { CC_CDECL = 1, CC_STDCALL = 4 };

namespace com {

// One parameter of a member. `type` is the value's type as the method sees
// it:
//   [in] by value: VT_I2, VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_VARIANT (a
//     VARIANT passed by value), VT_UNKNOWN or VT_DISPATCH (an interface
//     pointer; `iid` names a more specific interface that the argument is
//     asked for with QueryInterface, e.g. ITVMXChangeSet*);
//   [in] by pointer or [in, out]: the same | VT_BYREF (e.g. VARIANT*);
//   [out] and [out, retval]: the pointed-to type (VT_DISPATCH for an
//     IDispatch** result, VT_VARIANT for a VARIANT* result); the method
//     receives a pointer to it.
struct ParamDesc {
    const char16_t* name;
    VARTYPE type;
    USHORT flags = PARAMFLAG_FIN;  // PARAMFLAG_*
    const IID* iid = nullptr;      // for VT_UNKNOWN/VT_DISPATCH: the declared interface
};

// One member of an interface. Every member returns an HRESULT. Members that
// share a DISPID differ in kind (a property's get and put).
struct MemberDesc {
    const char16_t* name;
    DISPID dispid;
    INVOKEKIND kind;
    short slot;  // vtable slot, counted from 0 (IDispatch takes 0-6)
    std::span<const ParamDesc> params;
    const char16_t* help = nullptr;
};

struct InterfaceDesc {
    const IID* iid;
    const char16_t* name;
    WORD flags;                      // TYPEFLAG_*
    const IID* parent;               // &IID_IDispatch for a dual interface
    std::span<const MemberDesc> members;
    const char16_t* help = nullptr;
};

struct ImplTypeDesc {
    const IID* iid;   // an interface of the same library
    int flags = 0;    // IMPLTYPEFLAG_*
};

struct CoclassDesc {
    const CLSID* clsid;
    const char16_t* name;
    WORD flags;  // TYPEFLAG_FCANCREATE for a creatable class
    std::span<const ImplTypeDesc> interfaces;
    const char16_t* help = nullptr;
};

struct TypeLibDesc {
    const GUID* libid;
    const char16_t* name;
    WORD major;
    WORD minor;
    LCID lcid;
    const char16_t* help;
    std::span<const InterfaceDesc> interfaces;
    std::span<const CoclassDesc> coclasses;
};

// Makes `desc` known to the runtime as a library held by the module that
// contains `desc` (found by its address). Used by TVMX_TYPE_LIBRARY; the
// matching withdraw runs when that module is unloaded.
void declare_type_library(const TypeLibDesc* desc);
void withdraw_type_library(const TypeLibDesc* desc);

}  // namespace com

// Declares `desc` (a com::TypeLibDesc with static storage) as this module's
// type library, at load and until unload. Use once per library, at namespace scope.
#define TVMX_TYPE_LIBRARY(desc)                                                   \
    namespace {                                                                   \
    struct TvmxTypeLibraryDeclaration {                                           \
        TvmxTypeLibraryDeclaration() { ::com::declare_type_library(&(desc)); }    \
        ~TvmxTypeLibraryDeclaration() { ::com::withdraw_type_library(&(desc)); }  \
    } const tvmx_type_library_declaration;                                        \
    }

// --- Type information interfaces ----------------------------------------------

struct ITypeLib;

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cImplTypes;
    WORD cbSizeVft;  // bytes of the vtable (slots * pointer size)
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

struct FUNCDESC {
    MEMBERID memid;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;     // every declared parameter, the retval included
    SHORT cParamsOpt;  // optional ones
    SHORT oVft;        // byte offset of the slot in the vtable
    const com::MemberDesc* member;  // the full description
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

TVMX_DECLARE_INTERFACE(ITypeInfo, "00020401-0000-0000-C000-000000000046");
struct ITypeInfo : IUnknown {
    // Attributes; free with ReleaseTypeAttr.
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
    // The index-th member (0-based, declaration order); free with
    // ReleaseFuncDesc. TYPE_E_ELEMENTNOTFOUND out of range.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
    // The member's name, then its parameters' names (each a new BSTR).
    // TYPE_E_ELEMENTNOTFOUND for an unknown DISPID.
    virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
    // Names to DISPIDs, without regard to case: rgszNames[0] is the member,
    // the rest its parameters. DISP_E_UNKNOWNNAME when any is not found
    // (that entry is DISPID_UNKNOWN).
    virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
    // The late-bound call of member `memid` on `pvInstance` (a pointer to
    // this interface); the rules are at the end of this header.
    virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
    // Name and help text of the type (memid == MEMBERID_NIL) or of a member.
    // Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    // For a coclass: the index-th interface's flags / type info.
    virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
    virtual HRESULT GetImplTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;

protected:
    ~ITypeInfo() = default;
};
using LPTYPEINFO = ITypeInfo*;
constexpr MEMBERID MEMBERID_NIL = -1;

TVMX_DECLARE_INTERFACE(ITypeLib, "00020402-0000-0000-C000-000000000046");
struct ITypeLib : IUnknown {
    // Types are numbered: interfaces first, then coclasses, in declaration order.
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    // TYPE_E_ELEMENTNOTFOUND when no type of the library has that GUID.
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
    // index -1: the library's own name and help text.
    virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;

protected:
    ~ITypeLib() = default;
};
using LPTYPELIB = ITypeLib*;

// The library declared by the module at `path` (loaded when it is not yet):
// TYPE_E_CANTLOADLIBRARY when the module will not load or declares no library.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** pptlib);
// The registered library (libid, major.minor, lcid): the registration of that
// exact version (or, failing it, the highest minor of the same major) for lcid,
// then its primary language, neutral (0), then any locale registered.
// TYPE_E_LIBNOTREGISTERED when there is none,
// TYPE_E_CANTLOADLIBRARY when its module will not load.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** pptlib);
// Records the library's location (`path`, a module; `helpDir` may be null)
// and its interfaces in the registry. TYPE_E_REGISTRYACCESS when the
// registry cannot be written.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR path, LPCOLESTR helpDir);
// Removes the registration of (libid, major.minor, lcid, syskind; lcid 0,
// language neutral, also matches a registration of any other locale) and the
// interfaces' keys; the library's key goes when no version is left.
// TYPE_E_LIBNOTREGISTERED when it was not registered. This runtime registers
// every library as SYS_WIN32.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

// Generic call of a function: pvInstance non-null calls the vtable slot at
// byte offset oVft of the object (`this` passed first); null calls the
// function whose address is oVft. prgvt[i] is each argument's type and
// prgpvarg[i] a VARIANT holding it: VT_I1..VT_UI8, VT_INT, VT_UINT, VT_BOOL,
// VT_ERROR, VT_HRESULT (as integers), VT_R4, VT_R8, VT_DATE (floating
// point), VT_BSTR, VT_UNKNOWN, VT_DISPATCH, VT_BYREF|x, VT_PTR (pointers),
// VT_VARIANT (the VARIANT itself, by value). vtReturn: VT_EMPTY/VT_VOID for
// none, VT_HRESULT/VT_ERROR/VT_I4 etc. for a 32-bit result (in
// pvargResult->lVal with vt = vtReturn), VT_R8, pointers.
// DISP_E_BADVARTYPE for a type it cannot pass; E_INVALIDARG for a bad call.
HRESULT DispCallFunc(void* pvInstance, ULONG_PTR oVft, CALLCONV cc, VARTYPE vtReturn, UINT cActuals,
                     VARTYPE* prgvt, VARIANTARG** prgpvarg, VARIANT* pvargResult);

// ITypeInfo::Invoke, as this runtime does it:
//  - member: by DISPID and flags. DISPATCH_METHOD and DISPATCH_PROPERTYGET
//    (alone or together) find a method or a property get; PROPERTYPUT finds
//    the property put (or, when there is none, the putref) and PROPERTYPUTREF
//    the putref (or the put). None: DISP_E_MEMBERNOTFOUND.
//  - arguments: named arguments only as the value of a put
//    (DISP_E_NONAMEDARGS otherwise); more arguments than parameters, or fewer
//    than the non-optional ones: DISP_E_BADPARAMCOUNT. A missing optional
//    VARIANT parameter is passed as VT_ERROR/DISP_E_PARAMNOTFOUND, a missing
//    optional parameter of another type as zero/null.
//  - coercion to the declared type: by-reference arguments are followed;
//    BSTR passes as it stands (a null BSTR stays null, distinct from ""),
//    other values convert as VariantChangeType does; interface parameters
//    take null, VT_EMPTY (as null) or an object, asked for the declared IID;
//    VARIANT parameters take any argument. A failed conversion gives
//    DISP_E_TYPEMISMATCH (or DISP_E_OVERFLOW) with *puArgErr = the
//    argument's index in rgvarg. [out] parameters need a VT_BYREF argument
//    of their type.
//  - [out, retval] goes into *pVarResult (freed when pVarResult is null).
//  - a failing HRESULT from the method: when pExcepInfo is given it is
//    filled from the thread's error info (which is taken: scode = the
//    HRESULT, description, source, help file) and the result is
//    DISP_E_EXCEPTION; without pExcepInfo the method's HRESULT is returned.
