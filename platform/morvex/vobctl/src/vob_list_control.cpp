/*
 * Fills a list control with the VOB tags of the default region and answers numbered member calls
 * on it. Filling reads the registry page by page into local lists and replaces the shown content
 * only after the last page. The base class holds tags and selection, while the comments sit in a
 * parallel list here, so both must be replaced together. The list stays empty until a fill is
 * asked for.
 */
#include "morvex/vob_list_control.h"

#include "morvex/rgy.h"
#include "morvex/tbs.h"

namespace morvex {

namespace {

constexpr long kSelectionChanged = 1;

// Refuses a missing argument as well as one of another type; no conversion is attempted.
std::int32_t int_arg(const std::vector<ui::DispValue>& args, std::size_t at, long dispid) {
    if (at >= args.size() || !std::holds_alternative<std::int32_t>(args[at]))
        throw ui::HostedCallError("VOB list member " + std::to_string(dispid) + ": a 32-bit integer argument is needed");
    return std::get<std::int32_t>(args[at]);
}

}  // namespace

VobListControl::VobListControl() : ui::HostedListControl(kSelectionChanged) {}

void VobListControl::fill() {
    std::vector<std::string> tags, comments;
    rgy_cursor_t cursor = 0;
    const char* region = nullptr;
    if (rgy_get_default_region(&region) != 0) throw ui::HostedCallError("VOB list: no default region");
    for (;;) {
        rgy_entry_t* entries[64];
        int count = 0;
        int status = rgy_get_entry(RGY_KIND_VOB_TAG, 0, region, &cursor, 64, entries, &count);
        if (status != 0) {
            // Only the cursor needs closing here. The lists shown so far are untouched, since the
            // new ones are still local.
            rgy_close_cursor(cursor);
            throw ui::HostedCallError(std::string("VOB list: cannot read the VOB tags: ") + tbs_strerror(status));
        }
        for (int i = 0; i < count; ++i) {
            const char* tag = nullptr;
            const char* comment = nullptr;
            // An entry without a tag name is skipped in both lists, and a missing comment becomes
            // an empty text, so index i means the same VOB in each.
            if (rgy_getstring_from_entry_const(entries[i], RGY_KEY_TAG_NAME, &tag) == 0 && tag) {
                tags.emplace_back(tag);
                comments.emplace_back(
                    rgy_getstring_from_entry_const(entries[i], RGY_KEY_COMMENT, &comment) == 0 && comment ? comment : "");
            }
            // Released only now, after its strings were copied.
            rgy_delete_entry(entries[i]);
        }
        // A page with entries is followed by another call; only an empty page with the cursor at 0
        // ends the loop.
        if (count == 0 && cursor == 0) break;
    }
    set_items(std::move(tags));
    comments_ = std::move(comments);
}

ui::DispValue VobListControl::invoke(long dispid, WORD flags, const std::vector<ui::DispValue>& args) {
    const int count = int(items().size());
    switch (dispid) {
    case 1:
    case 2:
        if (flags & ui::kInvokePropertyPut) {
            if (args.empty() || !std::holds_alternative<std::string>(args.back()))
                throw ui::HostedCallError("VOB list member " + std::to_string(dispid) + ": a text is needed");
            texts_[dispid - 1] = std::get<std::string>(args.back());
            return {};
        }
        return texts_[dispid - 1];
    case 3:
        if (flags & ui::kInvokePropertyPut) {
            // The new value is the last argument. With no arguments, size() - 1 wraps to the
            // largest size_t, which int_arg rejects as out of range.
            set_selection(int_arg(args, args.size() - 1, dispid));
            return {};
        }
        return std::int32_t(list_selection());
    case 4:
        if (flags & ui::kInvokePropertyPut) throw ui::HostedCallError("VOB list: ItemCount cannot be set");
        return std::int32_t(count);
    case 5:
        fill();
        return {};
    case 6:
    case 7: {
        std::int32_t index = int_arg(args, 0, dispid);
        // One check covers both lists, because fill() keeps them equally long.
        if (index < 0 || index >= count)
            throw ui::HostedCallError("VOB list member " + std::to_string(dispid) + ": index " + std::to_string(index) +
                                      " out of range");
        return dispid == 6 ? items()[index] : comments_[index];
    }
    default:
        throw ui::HostedCallError("VOB list: no member " + std::to_string(dispid));
    }
}

const char* vob_list_control_class() { return kVobListClass; }

TVMX_HOSTED_CONTROL(kVobListClass, VobListControl);

}  // namespace morvex
