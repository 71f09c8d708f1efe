// The W and A entry points of the registry: name conversion and the Windows
// buffer rules over the UTF-8 core.
#include <cstring>

#include "registry_core.h"
#include "win/text.h"

namespace {

using win::reg::ValueRow;

// Conversions between a form's characters and the core's UTF-8 / UTF-16 data.
struct Wide {
    using Char = WCHAR;
    // A name is converted to UTF-8 here, once, before the core sees it; the core never handles the
    // caller's characters.
    static std::string name(const WCHAR* s) { return win::utf16_to_utf8(win::wide_view(s)); }
    static std::basic_string<WCHAR> out_name(const std::string& utf8) { return win::utf8_to_utf16(utf8); }
    // Wide data is already in the stored layout (UTF-16 for strings), so the bytes pass unchanged
    // and the type is ignored. Null data gives an empty value whatever cb says, so set_value
    // rejects null with a nonzero size first.
    static std::string data_in(DWORD, const BYTE* data, DWORD cb) {
        return data ? std::string(reinterpret_cast<const char*>(data), cb) : std::string();
    }
    static std::string data_out(DWORD, const std::string& stored) { return stored; }
};

// The A form: names and string-typed data go through UTF-16 in both directions, while data of
// other types stays raw bytes. It has the same members as Wide, so the templates below can take
// either one as Form.
struct Narrow {
    using Char = char;
    // A null name becomes the empty name, which is how the default value is addressed.
    static std::string name(const char* s) { return s ? win::utf16_to_utf8(win::narrow_to_wide(s)) : std::string(); }
    static std::string out_name(const std::string& utf8) { return win::wide_to_narrow(win::utf8_to_utf16(utf8)); }
    static std::string data_in(DWORD type, const BYTE* data, DWORD cb) {
        std::string raw = data ? std::string(reinterpret_cast<const char*>(data), cb) : std::string();
        // Only string types hold characters. Converting a binary or DWORD value would change its
        // bytes.
        if (!win::reg::is_string_type(type)) return raw;
        std::u16string wide = win::narrow_to_wide(raw);
        // The size is in bytes, two for each UTF-16 unit: four units are stored as eight bytes.
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    }
    static std::string data_out(DWORD type, const std::string& stored) {
        if (!win::reg::is_string_type(type)) return stored;
        // The stored bytes are copied into a real UTF-16 string rather than read through a cast
        // pointer, since a byte string gives no char16_t objects to read. Eight stored bytes make
        // four units.
        std::u16string wide(stored.size() / 2, u'\0');
        std::memcpy(wide.data(), stored.data(), wide.size() * 2);
        return win::wide_to_narrow(wide);
    }
};

// Applies the size rules for value data. Sizes are in bytes and count the data already converted
// to the caller's form, so the size reported for a string can differ between the W and A calls.
LONG copy_data(const std::string& data, LPBYTE out, LPDWORD cb) {
    // With neither buffer nor size, the caller only asks whether the value exists or what type it
    // has. A buffer without a size can't be filled, as its length is unknown.
    if (!cb) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(data.size());
    // A null buffer is a size query: it succeeds and reports the bytes needed, whatever *cb held
    // on entry.
    if (!out) {
        *cb = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied when the buffer is too small. With 8 bytes of data and *cb = 4, *cb
    // becomes 8 and the caller can retry with that size.
    if (*cb < needed) {
        *cb = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, data.data(), needed);
    *cb = needed;
    return ERROR_SUCCESS;
}

// Applies the name rules for enumeration, which differ from those of copy_data: sizes are in
// characters, the buffer must have room for the NUL, and the reported length leaves the NUL out.
// Both pointers are required.
template <typename Char>
LONG copy_name(const std::basic_string<Char>& name, Char* out, LPDWORD cch) {
    if (!out || !cch) return ERROR_INVALID_PARAMETER;
    // For "Run" the buffer needs 4 characters. With *cch = 3 the call fails and reports 3, the
    // length without the NUL; with 4 it succeeds and also reports 3.
    if (name.size() + 1 > *cch) {
        *cch = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    // One extra character is copied so that the NUL comes along; c_str() guarantees that it is
    // there.
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(Char));
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Shares the core's open_key with create_key: the false argument means a missing key is not
// created, and there is no disposition to report.
template <typename Form>
LONG open_key(HKEY key, const typename Form::Char* subKey, REGSAM access, PHKEY result) {
    return win::reg::open_key(key, Form::name(subKey), access, false, result, nullptr);
}

// Same path as open_key, but with creation allowed. The disposition pointer may be null, as
// set_default and the short RegCreateKey forms pass it.
template <typename Form>
LONG create_key(HKEY key, const typename Form::Char* subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    return win::reg::open_key(key, Form::name(subKey), access, true, result, disposition);
}

// Reads the whole row from the core, then converts it and applies the buffer rules. A null name
// reaches the core as Form::name makes it.
template <typename Form>
LONG query_value(HKEY key, const typename Form::Char* name, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    ValueRow row;
    LONG rc = win::reg::query_value(key, Form::name(name), row);
    if (rc != ERROR_SUCCESS) return rc;
    // The type is written before the buffer check, so a caller whose buffer is too small still
    // learns it along with the needed size.
    if (type) *type = row.type;
    // Conversion has to come before the size check, because the caller's buffer is measured in its
    // own form's bytes.
    return copy_data(Form::data_out(row.type, row.data), data, cbData);
}

// Builds a complete row in the core's layout (UTF-8 name, UTF-16 string data) and hands it over in
// one call.
template <typename Form>
LONG set_value(HKEY key, const typename Form::Char* name, DWORD type, const BYTE* data, DWORD cbData) {
    // Null data is accepted only with size 0, which stores an empty value.
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    return win::reg::set_value(key, ValueRow{Form::name(name), type, Form::data_in(type, data, cbData)});
}

// Fetches one subkey by its index. A caller walks the subkeys by raising the index until the core
// returns an error, which is passed through unchanged.
template <typename Form>
LONG enum_key(HKEY key, DWORD index, typename Form::Char* name, LPDWORD cchName, LPDWORD cchClass,
              PFILETIME lastWrite) {
    std::string utf8;
    std::int64_t modified = 0;
    LONG rc = win::reg::enum_key(key, index, utf8, modified);
    if (rc != ERROR_SUCCESS) return rc;
    // Keys have no class text here, so the class length is reported as 0.
    if (cchClass) *cchClass = 0;
    // Written before the name is copied, so the time is delivered even when the name buffer turns
    // out too small.
    win::reg::store_filetime(modified, lastWrite);
    return copy_name(Form::out_name(utf8), name, cchName);
}

// Combines both buffer rules: the name is sized in characters with its NUL, the data in bytes.
template <typename Form>
LONG enum_value(HKEY key, DWORD index, typename Form::Char* name, LPDWORD cchName, LPDWORD type, LPBYTE data,
                LPDWORD cbData) {
    ValueRow row;
    LONG rc = win::reg::enum_value(key, index, row);
    if (rc != ERROR_SUCCESS) return rc;
    // The name goes first, and a failure here returns before type and data are touched. If the
    // data buffer is the one too small, the name and type have already been written when
    // ERROR_MORE_DATA comes back.
    if (rc = copy_name(Form::out_name(row.name), name, cchName); rc != ERROR_SUCCESS) return rc;
    if (type) *type = row.type;
    return copy_data(Form::data_out(row.type, row.data), data, cbData);
}

// Each output pointer in the parameter list is tested on its own, so callers pass null for what
// they don't need. Class and security descriptor sizes are reported as 0.
template <typename Form>
LONG query_info(HKEY key, typename Form::Char* keyClass, LPDWORD cchClass, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                LPDWORD cbSecurityDescriptor, PFILETIME lastWrite) {
    win::reg::KeyInfo info;
    LONG rc = win::reg::query_info(key, info);
    if (rc != ERROR_SUCCESS) return rc;
    // This must precede the next line, which sets *cchClass to 0: the incoming value tells whether
    // the buffer has room for even the NUL.
    if (keyClass && cchClass && *cchClass) keyClass[0] = 0;
    if (cchClass) *cchClass = 0;
    if (subKeys) *subKeys = info.subkeys;
    if (maxSubKeyLen) *maxSubKeyLen = info.max_subkey_len;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = info.values;
    if (maxValueNameLen) *maxValueNameLen = info.max_value_name_len;
    if (maxValueLen) *maxValueLen = info.max_value_len;
    if (cbSecurityDescriptor) *cbSecurityDescriptor = 0;
    win::reg::store_filetime(info.modified, lastWrite);
    return ERROR_SUCCESS;
}

// The classic default-value forms.
template <typename Form>
LONG set_default(HKEY key, const typename Form::Char* subKey, DWORD type, const typename Form::Char* data) {
    // This form can write nothing but REG_SZ, and it needs text to measure.
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    HKEY sub = nullptr;
    // The subkey is created when it is missing, with just the right needed for the write below.
    LONG rc = create_key<Form>(key, subKey, KEY_SET_VALUE, &sub, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // The length comes from the text itself, including its NUL, because the callers' size argument
    // is not passed on. Wide "abc" gives 4 characters and so 8 bytes.
    std::size_t len = std::char_traits<typename Form::Char>::length(data) + 1;
    rc = set_value<Form>(sub, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(data),
                         static_cast<DWORD>(len * sizeof(typename Form::Char)));
    // Closed whether or not the write succeeded, and the write's result is the one returned.
    RegCloseKey(sub);
    return rc;
}

// Opens the subkey, reads its default value and closes it again. A missing subkey is an error,
// while a missing default value in an existing key is not.
template <typename Form>
LONG query_default(HKEY key, const typename Form::Char* subKey, typename Form::Char* data, PLONG cbValue) {
    HKEY sub = nullptr;
    LONG rc = open_key<Form>(key, subKey, KEY_QUERY_VALUE, &sub);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD type = 0;
    // The signed size is copied to a DWORD for query_value and copied back at the end, so *cbValue
    // stays unchanged while the call runs.
    DWORD cb = cbValue ? static_cast<DWORD>(*cbValue) : 0;
    rc = query_value<Form>(sub, nullptr, &type, reinterpret_cast<LPBYTE>(data), cbValue ? &cb : nullptr);
    RegCloseKey(sub);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // A key without a default value reads as the empty text.
        if (cbValue) {
            // The terminator is written only if the buffer holds one whole character: 2 bytes in
            // the W form, 1 in the A form.
            if (data && *cbValue >= static_cast<LONG>(sizeof(typename Form::Char))) data[0] = 0;
            *cbValue = sizeof(typename Form::Char);
        }
        return ERROR_SUCCESS;
    }
    // This call has no way to return a type, so data that isn't text is reported as an error.
    // REG_EXPAND_SZ text is returned as stored, with its variables unexpanded.
    if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // Also reached with ERROR_MORE_DATA, where cb holds the needed size.
    if (cbValue) *cbValue = static_cast<LONG>(cb);
    return rc;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return open_key<Wide>(key, subKey, access, result);
}
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return open_key<Narrow>(key, subKey, access, result);
}
// Class, options and security attributes are accepted for the signature but have no effect.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
    return create_key<Wide>(key, subKey, access, result, disposition);
}
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
    return create_key<Narrow>(key, subKey, access, result, disposition);
}
// The short forms have no access argument, so they ask for KEY_ALL_ACCESS.
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result) { return open_key<Wide>(key, subKey, KEY_ALL_ACCESS, result); }
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) { return open_key<Narrow>(key, subKey, KEY_ALL_ACCESS, result); }
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return create_key<Wide>(key, subKey, KEY_ALL_ACCESS, result, nullptr);
}
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return create_key<Narrow>(key, subKey, KEY_ALL_ACCESS, result, nullptr);
}
LSTATUS RegCloseKey(HKEY key) { return win::reg::close_key(key); }

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    return query_value<Wide>(key, valueName, type, data, cbData);
}
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    return query_value<Narrow>(key, valueName, type, data, cbData);
}
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
    return set_value<Wide>(key, valueName, type, data, cbData);
}
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
    return set_value<Narrow>(key, valueName, type, data, cbData);
}
LSTATUS RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD) {
    return set_default<Wide>(key, subKey, type, data);
}
LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
    return set_default<Narrow>(key, subKey, type, data);
}
LSTATUS RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG cbValue) {
    return query_default<Wide>(key, subKey, data, cbValue);
}
LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG cbValue) {
    return query_default<Narrow>(key, subKey, data, cbValue);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD, LPWSTR, LPDWORD cchClass,
                      PFILETIME lastWrite) {
    return enum_key<Wide>(key, index, name, cchName, cchClass, lastWrite);
}
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD, LPSTR, LPDWORD cchClass,
                      PFILETIME lastWrite) {
    return enum_key<Narrow>(key, index, name, cchName, cchClass, lastWrite);
}
// The size arrives by value, so the updated length lands in the local parameter and the caller
// sees only the return code.
LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD cchName) {
    return enum_key<Wide>(key, index, name, &cchName, nullptr, nullptr);
}
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD cchName) {
    return enum_key<Narrow>(key, index, name, &cchName, nullptr, nullptr);
}
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD cchValueName, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD cbData) {
    return enum_value<Wide>(key, index, valueName, cchValueName, type, data, cbData);
}
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD cbData) {
    return enum_value<Narrow>(key, index, valueName, cchValueName, type, data, cbData);
}

// RegDeleteKey and RegDeleteTree share one core call; the last argument is true for the tree
// forms.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) { return win::reg::delete_key(key, Wide::name(subKey), false); }
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return win::reg::delete_key(key, Narrow::name(subKey), false); }
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return win::reg::delete_key(key, Wide::name(subKey), true); }
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) { return win::reg::delete_key(key, Narrow::name(subKey), true); }
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) { return win::reg::delete_value(key, Wide::name(valueName)); }
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) { return win::reg::delete_value(key, Narrow::name(valueName)); }

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD cchClass, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                         LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD cbSecurityDescriptor, PFILETIME lastWrite) {
    return query_info<Wide>(key, keyClass, cchClass, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                            maxValueLen, cbSecurityDescriptor, lastWrite);
}
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD cchClass, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLen,
                         LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD cbSecurityDescriptor, PFILETIME lastWrite) {
    return query_info<Narrow>(key, keyClass, cchClass, subKeys, maxSubKeyLen, maxClassLen, values, maxValueNameLen,
                              maxValueLen, cbSecurityDescriptor, lastWrite);
}
LSTATUS RegFlushKey(HKEY key) { return win::reg::flush(key); }
