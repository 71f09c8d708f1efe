#pragma once
// The COM runtime: initialisation, object creation through the registry
// (in-process servers only), ProgIDs, process-local class objects, task memory.
//
// In-process servers are shared libraries exporting, with C linkage:
//   HRESULT DllGetClassObject(REFCLSID, REFIID, void**);
//   HRESULT DllCanUnloadNow();
//   HRESULT DllRegisterServer();  HRESULT DllUnregisterServer();
// and optionally BOOL DllMain(HINSTANCE, DWORD reason, void* reserved).
//
// Module entry: the runtime loads a server with CoLoadLibrary, which calls
// its exported DllMain(module, DLL_PROCESS_ATTACH, nullptr) once per process
// right after the module is loaded (so the module knows its own handle at
// attach). DllMain(module, DLL_PROCESS_DETACH, nullptr) is called before the
// runtime unloads it: at CoFreeUnusedLibraries or at the process's last
// CoUninitialize, and only when DllCanUnloadNow answers S_OK; a module that
// cannot unload stays loaded (and attached) until the process ends.
#include "com/unknown.h"

// Contexts (only in-process servers exist; the other bits are accepted).
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                             CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Per-thread initialisation, counted: S_OK for the first call on a thread,
// S_FALSE for further ones; RPC_E_CHANGED_MODE when the thread was
// initialised in the other mode. Every successful call needs its CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
void CoUninitialize();

// Creates an object of class `rclsid`: a class registered in this process
// (CoRegisterClassObject) first, else the registry's
// HKCR\CLSID\{clsid}\InprocServer32 module. Results: CO_E_NOTINITIALIZED
// on a thread without CoInitialize; REGDB_E_CLASSNOTREG for an unknown
// class (or one without an in-process server); CO_E_DLLNOTFOUND when the
// module will not load; CO_E_ERRORINDLL when it lacks DllGetClassObject;
// otherwise what the server's class factory answers. *ppv is null on failure.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsctx, REFIID riid, LPVOID* ppv);
// The class object (normally its IClassFactory) of `rclsid`; results as above.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsctx, LPVOID serverInfo, REFIID riid, LPVOID* ppv);

// ProgID -> CLSID: a ProgID declared in this process (com::register_local_progid)
// first, else HKCR\<progid>\CLSID, following HKCR\<progid>\CurVer (the
// current versioned ProgID) when present. CO_E_CLASSSTRING for an unknown
// ProgID, E_INVALIDARG for null arguments.
HRESULT CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid);
// CLSID -> its HKCR\CLSID\{clsid}\ProgID value, in memory from
// CoTaskMemAlloc that the caller frees. REGDB_E_CLASSNOTREG when the class
// is not registered, REGDB_E_KEYMISSING when it has no ProgID.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);

// Running objects are never shared between processes here: always MK_E_UNAVAILABLE.
HRESULT GetActiveObject(REFCLSID rclsid, void* reserved, IUnknown** ppunk);

// Process-local class objects (for classes a program creates inside itself).
// The runtime keeps a reference to `factory` until revoked. *cookie
// identifies the registration. CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* factory, DWORD clsctx, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Loads a server module (LoadLibrary) and attaches it (DllMain, once per
// process). Null when it will not load. bAutoFree is accepted and ignored.
HINSTANCE CoLoadLibrary(LPOLESTR path, BOOL bAutoFree);
// Detaches and unloads a module loaded with CoLoadLibrary (each load needs its free).
void CoFreeLibrary(HINSTANCE module);
// Unloads the modules that CoCreateInstance loaded and whose
// DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Task memory (malloc-compatible; CoTaskMemFree(nullptr) does nothing).
LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);

namespace com {
// Declares `progid` for `clsid` inside this process only, ahead of the
// registry (the class itself is registered with CoRegisterClassObject).
// E_INVALIDARG for an empty ProgID.
HRESULT register_local_progid(LPCOLESTR progid, REFCLSID clsid);
void revoke_local_progid(LPCOLESTR progid);
}  // namespace com
