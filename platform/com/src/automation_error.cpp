/*
 * Carries a failed HRESULT as a C++ exception, together with the texts of an automation error
 * object. Each constructor that takes an HRESULT ends in read_info, which caches the texts and
 * builds the what() message. Each copy holds its own reference to the error object. The raise
 * functions at the end turn a result code into a throw, one of them after asking the called object
 * whether the thread's error information applies.
 */
#include "com/automation_error.h"

#include <cstdio>

#include "win/text.h"

namespace com {

AutomationError::AutomationError(HRESULT hr, IErrorInfo* info) : hr_(hr), callee_hr_(hr), info_(info) {
    if (info_) info_->AddRef();
    read_info();
}

AutomationError::AutomationError(HRESULT hr, std::u16string_view description, std::u16string_view source)
    : hr_(hr), callee_hr_(hr) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        // The views need not end in NUL, but the setters take plain pointers, so terminated copies
        // are made.
        std::u16string d(description), s(source);
        if (!d.empty()) create->SetDescription(d.data());
        if (!s.empty()) create->SetSource(s.data());
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info_));
        create->Release();
    }
    read_info();
}

AutomationError::AutomationError(const AutomationError& other)
    : std::exception(other),
      hr_(other.hr_),
      callee_hr_(other.callee_hr_),
      info_(other.info_),
      description_(other.description_),
      source_(other.source_),
      what_(other.what_) {
    if (info_) info_->AddRef();
}

AutomationError& AutomationError::operator=(const AutomationError& other) {
    if (this == &other) return *this;
    // info_ and its reference counts are settled before the string copies, which can throw, so the
    // destructor still releases the right object afterwards.
    if (other.info_) other.info_->AddRef();
    if (info_) info_->Release();
    hr_ = other.hr_;
    callee_hr_ = other.callee_hr_;
    info_ = other.info_;
    description_ = other.description_;
    source_ = other.source_;
    what_ = other.what_;
    return *this;
}

AutomationError::~AutomationError() {
    if (info_) info_->Release();
}

void AutomationError::read_info() {
    if (info_) {
        BSTR text = nullptr;
        if (SUCCEEDED(info_->GetDescription(&text)) && text) description_.assign(text, SysStringLen(text));
        SysFreeString(text);
        // Reset so that a failing GetSource cannot lead to the description being freed twice.
        text = nullptr;
        if (SUCCEEDED(info_->GetSource(&text)) && text) source_.assign(text, SysStringLen(text));
        SysFreeString(text);
    }
    // 0x80004005 with the description "no file" gives "0x80004005: no file"; without a description
    // only the code remains.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", unsigned(hr_));
    what_ = code;
    if (!description_.empty()) what_ += ": " + win::utf16_to_utf8(description_);
}

void raise_error(HRESULT hr, IErrorInfo* info) { throw AutomationError(hr, info); }

void raise_call_error(HRESULT hr, IUnknown* callee, REFIID iid) {
    IErrorInfo* info = nullptr;
    ISupportErrorInfo* support = nullptr;
    if (callee && SUCCEEDED(callee->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support))) &&
        support) {
        // The thread's error object is fetched only if the callee vouches for `iid`; otherwise it
        // could stem from an earlier, unrelated call.
        if (support->InterfaceSupportsErrorInfo(iid) == S_OK && GetErrorInfo(0, &info) != S_OK) info = nullptr;
        support->Release();
    }
    // The exception takes its own reference, so the local one must be released before the throw.
    AutomationError error(hr, info);
    if (info) info->Release();
    throw error;
}

}  // namespace com
