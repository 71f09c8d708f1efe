#pragma once
// com::Variant: a VARIANT that frees what it holds. It is a VARIANT (same
// layout), so &v passes where a VARIANT* is expected.
// Failures (no memory, a conversion that does not work) raise AutomationError.
#include <string_view>
#include <type_traits>

#include "com/bstr_text.h"
#include "com/dispatch.h"
#include "com/ptr.h"
#include "com/safearray.h"

namespace com {

class Variant : public VARIANT {
public:
    Variant() noexcept { VariantInit(this); }
    Variant(const VARIANT& other);  // deep copy
    Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() { VariantClear(this); }

    Variant(short value) noexcept;            // VT_I2
    Variant(int value) noexcept;              // VT_I4
    Variant(long value) noexcept;             // VT_I4 (truncated to 32 bits)
    Variant(double value) noexcept;           // VT_R8
    Variant(bool value) noexcept;             // VT_BOOL (VARIANT_TRUE / VARIANT_FALSE)
    Variant(const OLECHAR* text);             // VT_BSTR; null gives a null BSTR
    Variant(std::u16string_view text);        // VT_BSTR
    Variant(const Bstr& text);                // VT_BSTR (a copy; null stays null)
    Variant(IDispatch* object) noexcept;      // VT_DISPATCH, one more reference (null allowed)
    Variant(IUnknown* object) noexcept;       // VT_UNKNOWN, one more reference
    // Other pointers would silently become VT_BOOL.
    template <class T, std::enable_if_t<!std::is_base_of_v<IUnknown, T> &&
                                            !std::is_same_v<std::remove_cv_t<T>, char16_t>, int> = 0>
    Variant(T*) = delete;

    // VT_ERROR / DISP_E_PARAMNOTFOUND: an omitted optional argument.
    static Variant missing() noexcept;
    // VT_ARRAY | element type, taking over `array`.
    static Variant from_array(SAFEARRAY* array);
    // A VT_BYREF VARIANT pointing at `target` (which must outlive it).
    static Variant by_ref(VARIANT* target) noexcept;
    // Takes over `v` (which is left VT_EMPTY).
    static Variant attach(VARIANT& v) noexcept;

    VARTYPE type() const noexcept { return vt; }
    bool is_empty() const noexcept { return vt == VT_EMPTY; }
    // Frees the content (VT_EMPTY afterwards).
    void clear() noexcept { VariantClear(this); }
    // For an [out] VARIANT* argument: clears and gives the address.
    VARIANT* put() noexcept {
        clear();
        return this;
    }
    // Gives the content up to the caller (this becomes VT_EMPTY).
    VARIANT detach() noexcept;

    // Converted copies (VariantChangeType rules), raising on failure.
    Variant as(VARTYPE type) const;
    Bstr as_bstr() const;
    LONG as_long() const;
    bool as_bool() const;
    double as_double() const;
    // The object, asked for I (null when the VARIANT holds a null object or
    // VT_EMPTY; raises DISP_E_TYPEMISMATCH for other values).
    template <class I>
    Ptr<I> as_object() const {
        IUnknown* unknown = object_or_null();
        return Ptr<I>(unknown);
    }

private:
    IUnknown* object_or_null() const;
};

}  // namespace com
