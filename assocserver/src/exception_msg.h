#pragma once
// The server's own error (CExceptionMsg) and the helpers of the error paths.
//
// Constructing a CExceptionMsg publishes the message as the thread's error
// info at once (description from the server's own string table, formatted
// with the arguments; source "TVMXIntegration.TVMXIntegration"); the method
// frame then returns its HRESULT. It is thrown by value, caught by reference.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "com/automation_error.h"
#include "messages.h"

namespace tvmxint {

// The source of every error report the server makes itself (set at load).
void SetErrorSource(std::u16string_view source);
const std::u16string& ErrorSource();

using MessageArgs = std::initializer_list<std::u16string_view>;

class CExceptionMsg {
public:
    // Publishes message `id` with `args` (wide texts, one per "%ws") and
    // carries `hr`. Raises com::AutomationError(E_OUTOFMEMORY) when no
    // error info can be made.
    CExceptionMsg(HRESULT hr, MessageId id, MessageArgs args = {});
    // The same with DISP_E_EXCEPTION.
    explicit CExceptionMsg(MessageId id, MessageArgs args = {});
    virtual ~CExceptionMsg() = default;

    UINT Id() const { return message_id_; }
    HRESULT Result() const { return hr_; }

private:
    UINT message_id_ = 0;
    HRESULT hr_ = DISP_E_EXCEPTION;
};

// Publishes message `id` formatted with `args` as the thread's error info
// ("No message available." when the id is not in the string table).
// Raises com::AutomationError(E_OUTOFMEMORY) when no error info can be made.
void SetErrInf(HRESULT hr, UINT id, std::span<const std::u16string_view> args);

// The description of `error` when it has one, else "".
std::u16string ErrorText(const com::AutomationError& error);
// E_OUTOFMEMORY when `error` was out of memory, else E_FAIL: the HRESULT of
// the server's own errors that wrap a failed platform call.
HRESULT FailureOrOutOfMemory(const com::AutomationError& error);

// Whether `object` answers `iid`; its reference count is left as it was.
bool SupportsInterface(IUnknown* object, REFIID iid);

}  // namespace tvmxint
