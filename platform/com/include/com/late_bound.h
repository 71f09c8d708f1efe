#pragma once
// Late-bound calls through IDispatch: by DISPID or by member name (resolved
// with GetIDsOfNames, without regard to case). Arguments are given in their
// natural order. Failures raise AutomationError: DISP_E_EXCEPTION from the
// callee carries the EXCEPINFO texts as its error info (and the callee's
// scode as CalleeError()); other failures carry their HRESULT;
// DISP_E_UNKNOWNNAME for a name the object does not know; E_POINTER for a
// null object.
#include <initializer_list>
#include <span>
#include <string_view>

#include "com/variant_value.h"

namespace com {

using Args = std::initializer_list<Variant>;

// The DISPID of a member name.
DISPID dispid_of(IDispatch* object, std::u16string_view name);

// The general call: `flags` DISPATCH_*; for puts the last argument is the
// value (passed as the DISPID_PROPERTYPUT named argument).
Variant invoke(IDispatch* object, DISPID id, WORD flags, std::span<const Variant> args);

// Property get (flags METHOD|PROPERTYGET, so properties with arguments and
// methods that return a value both work).
Variant get(IDispatch* object, DISPID id, Args args = {});
Variant get(IDispatch* object, std::u16string_view name, Args args = {});
// Property put / putref of `value` (after any index arguments).
void put(IDispatch* object, DISPID id, const Variant& value, Args index = {});
void put(IDispatch* object, std::u16string_view name, const Variant& value, Args index = {});
void putref(IDispatch* object, DISPID id, const Variant& value, Args index = {});
void putref(IDispatch* object, std::u16string_view name, const Variant& value, Args index = {});
// Method call; its result (VT_EMPTY when it has none).
Variant call(IDispatch* object, DISPID id, Args args = {});
Variant call(IDispatch* object, std::u16string_view name, Args args = {});

// Creates an object by ProgID (CLSIDFromProgID, CoCreateInstance with
// CLSCTX_ALL) as IDispatch; raises with the creation's HRESULT.
Ptr<IDispatch> create_object(std::u16string_view progid);
Ptr<IDispatch> create_object(REFCLSID clsid);

}  // namespace com
