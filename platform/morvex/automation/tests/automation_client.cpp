// A COM client of the Morvex automation server for tests: it creates
// Morvex.Application in its own process and works on one version by vtable
// slot (or, for "byname", late-bound through IDispatch), printing what it
// finds, one line per item. Exit status 0 on success, 1 on a failing call
// (the HRESULT and the error description are printed on standard error).
//
//   automation_client link <path> <type> <from-text> <to-text>   slots 7, 22, 33, 17
//   automation_client list <path> <type>                        slots 13, 11, 16, 18, 27
//   automation_client remove <path> <type>                      slots 13, 11, 22
//   automation_client identity <path>                           slots 14, 15, 21, 7, 30
//   automation_client missing <family-uuid> <oid> <view>        slot 30 of an identity that is not there
//   automation_client versions <path> <family-uuid>             slots 31, 8, 35, 16 (and 35 of an unknown family)
//   automation_client byname <path>                             Version and the trigger context by name
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/errorinfo.h"
#include "com/runtime.h"
#include "com/safearray.h"
#include "morvex/automation/interfaces.h"
#include "win/text.h"

namespace {

// SysStringLen gives the length, so embedded null characters survive the conversion; a null BSTR
// reads as an empty text.
std::string narrow(BSTR text) { return text ? win::utf16_to_utf8(std::u16string_view(text, SysStringLen(text))) : ""; }

// Owns one BSTR and frees it at the end of its scope. It must not be copied, since both copies
// would free the same string.
struct Bstr {
    BSTR value = nullptr;
    explicit Bstr(const std::string& text) {
        std::u16string wide = win::utf8_to_utf16(text);
        value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    Bstr() = default;
    ~Bstr() { SysFreeString(value); }
    // For an out parameter of a call. The callee overwrites the pointer without freeing it, so use
    // this only on an empty Bstr.
    BSTR* out() { return &value; }
};

// Ends the process at once, so callers need no cleanup path and may use their results directly
// after check.
[[noreturn]] void failed(const char* what, HRESULT hr) {
    std::string description;
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so it is read once, here,
    // and released. Without one the description stays empty and only the HRESULT is printed.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR text = nullptr;
        info->GetDescription(&text);
        description = narrow(text);
        SysFreeString(text);
        info->Release();
    }
    std::fprintf(stderr, "%s failed: 0x%08X %s\n", what, static_cast<unsigned>(hr), description.c_str());
    std::exit(1);
}

// Tests with FAILED and not against S_OK, so success codes such as S_FALSE pass; enumerate depends
// on that for its last batch.
void check(const char* what, HRESULT hr) {
    if (FAILED(hr)) failed(what, hr);
}

// Goes from ProgID to CLSID to object, so the registration is exercised along with the class. The
// caller releases the result.
IMxApplication* application() {
    CLSID clsid{};
    check("CLSIDFromProgID", CLSIDFromProgID(kMxApplicationProgId, &clsid));
    IMxApplication* app = nullptr;
    check("CoCreateInstance", CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IMxApplication,
                                               reinterpret_cast<void**>(&app)));
    return app;
}

IMxVersion* version_of(IMxApplication* app, const std::string& path) {
    IMxVersion* version = nullptr;
    Bstr p(path);
    check("Version", app->get_Version(p.value, &version));
    return version;
}

// The hyperlinks of `type` from the version, through slot 13 and slot 11.
std::vector<IMxHyperlink*> enumerate(IMxVersion* version, const std::string& type) {
    IMxHyperlinks* links = nullptr;
    Bstr t(type);
    check("Hyperlinks", version->get_Hyperlinks(t.value, &links));
    IUnknown* unknown = nullptr;
    check("_NewEnum", links->get__NewEnum(&unknown));
    IEnumVARIANT* items = nullptr;
    check("QueryInterface(IEnumVARIANT)", unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)));
    std::vector<IMxHyperlink*> result;
    // Asks for two at a time to exercise batches. With three links the first call returns two and
    // S_OK, the second one and S_FALSE; with two links the second call returns none and S_FALSE.
    while (true) {
        VARIANT batch[2];
        ULONG fetched = 0;
        HRESULT hr = items->Next(2, batch, &fetched);
        check("Next", hr);
        for (ULONG i = 0; i < fetched; ++i) {
            IMxHyperlink* link = nullptr;
            // QueryInterface adds a reference of its own, so the link stays valid after the
            // VARIANT that carried it is cleared.
            check("QueryInterface(IMxHyperlink)",
                  batch[i].pdispVal->QueryInterface(IID_IMxHyperlink, reinterpret_cast<void**>(&link)));
            result.push_back(link);
            VariantClear(&batch[i]);
        }
        // Tested after the inner loop, because S_FALSE can come with a last, partly filled batch.
        if (hr == S_FALSE) break;
    }
    // The links in the result hold their own references and outlive the enumerator and the
    // collection; the caller must release each one.
    items->Release();
    unknown->Release();
    links->Release();
    return result;
}

int byname(const std::string& path) {
    IMxApplication* app = application();
    // Makes one late-bound call and turns every outcome into a printable text, failures included,
    // so that a missing member or an exception is part of the output and does not end the program.
    auto call = [](IDispatch* object, const char16_t* name, const std::string* arg) -> std::string {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr)) return "no member";
        VARIANT argument;
        VariantInit(&argument);
        DISPPARAMS params{nullptr, nullptr, 0, 0};
        if (arg) {
            std::u16string wide = win::utf8_to_utf16(*arg);
            argument.vt = VT_BSTR;
            argument.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            // One positional argument and no named ones. Without arg the empty params from above
            // are used.
            params = {&argument, nullptr, 1, 0};
        }
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        UINT arg_err = 0;
        // Both flags are passed, as script clients do when a call could be a method or a property
        // read.
        hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                            &result, &excep, &arg_err);
        // The caller keeps ownership of its arguments under Invoke, so the string is freed here.
        VariantClear(&argument);
        std::string text;
        // The description is filled in only for DISP_E_EXCEPTION. A successful result that is
        // neither a string nor an object leaves the text empty.
        if (hr == DISP_E_EXCEPTION) text = "exception: " + narrow(excep.bstrDescription);
        else if (FAILED(hr)) text = "error";
        else if (result.vt == VT_BSTR) text = narrow(result.bstrVal);
        else if (result.vt == VT_DISPATCH) text = result.pdispVal ? "object" : "null";
        // The strings in EXCEPINFO belong to the caller, so they are released once the description
        // has been copied.
        com::ClearExcepInfo(&excep);
        VariantClear(&result);
        return text;
    };
    // Written in capitals on purpose of matching: the lookup has to ignore case to find the
    // member, or the line reads "no member". The lower-case viewtag below does the same.
    std::printf("Version=%s\n", call(app, u"VERSION", &path).c_str());
    app->Release();
    CLSID clsid{};
    check("CLSIDFromProgID", CLSIDFromProgID(kMxTriggerContextProgId, &clsid));
    IDispatch* context = nullptr;
    // Asks for IDispatch straight away, since the context is used only by name.
    check("CoCreateInstance", CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                               reinterpret_cast<void**>(&context)));
    for (const char16_t* name : {u"Pathname", u"ExtendedPathname", u"viewtag", u"OpKind"})
        std::printf("%s=%s\n", win::utf16_to_utf8(name).c_str(), call(context, name, nullptr).c_str());
    context->Release();
    return 0;
}

// The modes byname and missing return early because they need no version from a path; the others
// share the version fetched below and the releases at the end. An unknown mode with a valid path
// prints nothing and returns 0.
int run(const std::vector<std::string>& args) {
    const std::string& mode = args.at(0);
    if (mode == "byname") return byname(args.at(1));
    IMxApplication* app = application();
    if (mode == "missing") {
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 3);
        for (LONG i = 0; i < 3; ++i) {
            // Arguments 1 to 3 fill elements 0 to 2: family UUID, OID and view tag, the same order
            // that the identity mode uses. The array takes a copy, so text can free its own string
            // each round.
            Bstr text(args.at(1 + i));
            SafeArrayPutElement(array, &i, text.value);
        }
        VARIANT identity;
        VariantInit(&identity);
        identity.vt = VT_ARRAY | VT_BSTR;
        identity.parray = array;
        IMxVersion* version = nullptr;
        // Not passed to check, because the failure code is the result wanted here; it is printed
        // and the exit status stays 0.
        HRESULT hr = app->get_VersionFromIdentity(&identity, &version);
        // The VARIANT owns the array by now, so clearing it frees the array and its strings
        // together.
        VariantClear(&identity);
        std::printf("0x%08X\n", static_cast<unsigned>(hr));
        app->Release();
        return 0;
    }
    IMxVersion* version = version_of(app, args.at(1));
    if (mode == "link") {
        IMxVob* vob = nullptr;
        // The type is looked up in the version's own VOB, so no VOB tag is needed on the command
        // line.
        check("VOB", version->get_VOB(&vob));
        IMxHyperlinkType* type = nullptr;
        Bstr name(args.at(2)), from(args.at(3)), to(args.at(4)), comment("");
        check("HyperlinkType", vob->get_HyperlinkType(name.value, 0, &type));
        check("CreateHyperlink", type->CreateHyperlink(version, from.value, nullptr, to.value, 1, comment.value, nullptr));
        type->Release();
        vob->Release();
    } else if (mode == "list" || mode == "remove") {
        // The whole list is gathered before the loop starts, so removing links does not disturb a
        // running enumeration.
        for (IMxHyperlink* link : enumerate(version, args.at(2))) {
            if (mode == "remove") {
                Bstr empty("");
                check("Remove", link->Remove(empty.value));
            } else {
                Bstr from, to, name;
                check("FromText", link->get_FromText(from.out()));
                check("ToText", link->get_ToText(to.out()));
                check("Name", link->get_Name(name.out()));
                std::printf("%s|%s|%s\n", narrow(from.value).c_str(), narrow(to.value).c_str(), narrow(name.value).c_str());
            }
            // Needed after Remove too: removing the link from the store does not give up this
            // client's reference.
            link->Release();
        }
    } else if (mode == "versions") {
        IMxVersions* versions = nullptr;
        check("CreateVersionsObject", app->CreateVersionsObject(&versions));
        check("Add", versions->Add(version));
        // The same version is added twice on purpose, so the printed count shows how the
        // collection treats a duplicate.
        check("Add", versions->Add(version));
        LONG count = 0;
        check("Count", versions->get_Count(&count));
        std::printf("count=%ld\n", static_cast<long>(count));
        versions->Release();
        Bstr family(args.at(2)), name;
        IMxVob* vob = nullptr;
        check("VOBFromFamily", app->get_VOBFromFamily(family.value, &vob));
        check("TagName", vob->get_TagName(name.out()));
        std::printf("vob=%s\n", narrow(name.value).c_str());
        vob->Release();
        Bstr unknown("00000000-0000-0000-0000-000000000001");
        IMxVob* none = nullptr;
        // An unknown family is expected to fail, so its code is printed and not checked.
        std::printf("unknown=0x%08X\n", static_cast<unsigned>(app->get_VOBFromFamily(unknown.value, &none)));
    } else if (mode == "identity") {
        // Makes a round trip: the version's family, OID and view tag are read, packed into an
        // identity, and resolved back into a second version object to compare with the first.
        Bstr oid, family, tag, path;
        check("OID", version->get_OID(oid.out()));
        check("VOBFamilyUUID", version->get_VOBFamilyUUID(family.out()));
        IMxView* view = nullptr;
        check("View", version->get_View(&view));
        check("TagName", view->get_TagName(tag.out()));
        view->Release();
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 3);
        BSTR texts[] = {family.value, oid.value, tag.value};
        // The array copies each string, so the Bstr objects still own theirs and can be printed
        // after the identity is cleared.
        for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(array, &i, texts[i]);
        VARIANT identity;
        VariantInit(&identity);
        identity.vt = VT_ARRAY | VT_BSTR;
        identity.parray = array;
        IMxVersion* again = nullptr;
        check("VersionFromIdentity", app->get_VersionFromIdentity(&identity, &again));
        VariantClear(&identity);
        Bstr again_oid;
        check("Path", again->get_Path(path.out()));
        check("OID", again->get_OID(again_oid.out()));
        std::printf("%s|%s|%s|%s\n", narrow(family.value).c_str(), narrow(oid.value).c_str(),
                    narrow(tag.value).c_str(), narrow(path.value).c_str());
        // Compares the OID texts and not the pointers, as the second lookup may return a different
        // object for the same version.
        std::printf("same=%d\n", narrow(oid.value) == narrow(again_oid.value) ? 1 : 0);
        again->Release();
    }
    version->Release();
    app->Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: automation_client <mode> <arguments>\n");
        // A usage error has its own status, 2, so it can be told from a failing call.
        return 2;
    }
    // COM must be running on this thread before any object is made. A failing call later exits the
    // process directly and never reaches CoUninitialize.
    check("CoInitialize", CoInitialize(nullptr));
    // The program name is dropped, so args[0] is the mode. The run releases its application and
    // version before returning, which has to happen before CoUninitialize.
    int code = run(std::vector<std::string>(argv + 1, argv + argc));
    CoUninitialize();
    return code;
}
