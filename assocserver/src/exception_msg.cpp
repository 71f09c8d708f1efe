/*
 * Turns a message id and its arguments into the COM error info of the calling thread, and holds
 * small helpers for error paths. Both exception constructors go through SetErrInf, which has the
 * text built from the string table and takes the source from one string shared by the whole
 * process.
 */
#include "exception_msg.h"

#include <vector>

#include "com/bstr_text.h"
#include "com/ptr.h"
#include "trace.h"
#include "win/format.h"
#include "win/module.h"
#include "win/resources.h"
#include "win/text.h"

namespace tvmxint {
namespace {

// Being a local static, the string is built on first use, so it can be asked for during static
// initialisation. Replacing it takes no lock, so it has to be set before other threads report
// errors.
std::u16string& error_source() {
    static std::u16string source = u"TVMXIntegration.TVMXIntegration";
    return source;
}

constexpr int kMessageBuffer = 1024;

std::u16string describe(UINT id, std::span<const std::u16string_view> args) {
    OLECHAR buffer[kMessageBuffer];
    // Zero means there is no such string, and the arguments are then dropped. A string too long
    // for the buffer is cut to 1023 characters plus the terminator.
    if (LoadStringW(win::this_module(), id, buffer, kMessageBuffer) == 0) return u"No message available.";
    // Formatted as narrow text in the process code page, bounded at 1024
    // characters; every argument is data, never a format.
    std::vector<std::u16string> keep(args.begin(), args.end());
    // The arguments in this list are made from views into keep, so keep must not change until
    // formatting is done.
    std::vector<win::FormatArg> list;
    list.reserve(keep.size());
    for (const auto& text : keep) list.emplace_back(std::u16string_view(text));
    win::FormatResult result = win::format_narrow(win::wide_to_narrow(buffer), list, kMessageBuffer);
    return win::narrow_to_wide(result.text);
}

}  // namespace

void SetErrorSource(std::u16string_view source) { error_source() = std::u16string(source); }
const std::u16string& ErrorSource() { return error_source(); }

void SetErrInf(HRESULT hr, UINT id, std::span<const std::u16string_view> args) {
    MethodTrace trace("CExceptionMsg::SetErrInf", nullptr);
    std::u16string description = describe(id, args);
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) com::raise_error(E_OUTOFMEMORY);
    com::Ptr<ICreateErrorInfo> creator = com::Ptr<ICreateErrorInfo>::Attach(create);
    std::u16string source = ErrorSource();
    creator->SetDescription(description.data());
    creator->SetSource(source.data());
    // The description and source are written through ICreateErrorInfo, but SetErrorInfo wants the
    // IErrorInfo side of the same object.
    com::Ptr<IErrorInfo> info(creator.get());
    if (!info) com::raise_error(E_OUTOFMEMORY);
    // Replaces whatever error info the thread held before and takes its own reference, so the
    // local pointers may go.
    SetErrorInfo(0, info.get());
    (void)hr;
}

// If publishing fails, the constructor does not finish and the caller sees com::AutomationError in
// place of this exception.
CExceptionMsg::CExceptionMsg(HRESULT hr, tvmxint::MessageId id, MessageArgs args) : message_id_(id), hr_(hr) {
    MethodTrace trace("CExceptionMsg::CExceptionMsg(HRESULT)", this);
    SetErrInf(hr, id, std::span<const std::u16string_view>(args.begin(), args.size()));
}

CExceptionMsg::CExceptionMsg(tvmxint::MessageId id, MessageArgs args) : message_id_(id), hr_(DISP_E_EXCEPTION) {
    MethodTrace trace("CExceptionMsg::CExceptionMsg", this);
    SetErrInf(hr_, id, std::span<const std::u16string_view>(args.begin(), args.size()));
}

std::u16string ErrorText(const com::AutomationError& error) { return error.Description(); }

// E_ACCESSDENIED, for one, comes out as E_FAIL.
HRESULT FailureOrOutOfMemory(const com::AutomationError& error) {
    return error.Error() == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
}

bool SupportsInterface(IUnknown* object, REFIID iid) {
    if (!object) return false;
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(iid, &answer)) || !answer) return false;
    // A successful QueryInterface adds a reference, which is given back here. The cast holds for
    // whatever interface was asked for, since every COM interface begins with IUnknown.
    static_cast<IUnknown*>(answer)->Release();
    return true;
}

}  // namespace tvmxint
