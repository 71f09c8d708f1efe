/*
 * Wraps the control's numbered properties and methods in typed calls: each method goes through
 * InvokeHelper with one of the numbers below, and a result of another type than the expected one
 * ends in ui::HostedCallError.
 */
#include "vob_list_box.h"

namespace tvconfig {

namespace {
enum : long { kText1 = 1, kText2 = 2, kSelectedIndex = 3, kItemCount = 4, kFillList = 5, kItemText = 6 };

// Only a 32-bit integer is accepted; a result of any other type is not converted but throws.
long as_long(const ui::DispValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    throw ui::HostedCallError("VOB list: the control gave no number");
}
}  // namespace

long CMXVobListBox::GetSelectedIndex() { return as_long(InvokeHelper(kSelectedIndex, ui::kInvokePropertyGet)); }

void CMXVobListBox::SetSelectedIndex(long index) {
    InvokeHelper(kSelectedIndex, ui::kInvokePropertyPut, {std::int32_t(index)});
}

long CMXVobListBox::GetItemCount() { return as_long(InvokeHelper(kItemCount, ui::kInvokePropertyGet)); }

void CMXVobListBox::FillList() { InvokeHelper(kFillList, ui::kInvokeMethod); }

std::string CMXVobListBox::GetItemText(long index) {
    ui::DispValue v = InvokeHelper(kItemText, ui::kInvokePropertyGet, {std::int32_t(index)});
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    throw ui::HostedCallError("VOB list: the control gave no text");
}

}  // namespace tvconfig
