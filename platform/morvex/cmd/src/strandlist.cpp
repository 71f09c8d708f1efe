// cmd_utl_strandlist: the hyperlinks at one object of a VOB.
#include "morvex/cmd/cmd_api.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/store/store.h"

using namespace morvex;

namespace {

// An empty text becomes a null pointer, so readers of an entry must expect null. Other texts are
// copied into the caller's area and live as long as it does.
char* area_text(stg_area_t area, const std::string& text) {
    if (text.empty()) return nullptr;
    char* copy = stg_area_strdup(area, text.c_str());
    if (!copy) throw std::bad_alloc();
    return copy;
}

}  // namespace

extern "C" int cmd_utl_strandlist(vob_t vob, dbid_t object, dbid_t hltype, int sides, stg_area_t area,
                                  cmd_strand_entry_t** entries_out, int* count_out) {
    if (entries_out) *entries_out = nullptr;
    if (count_out) *count_out = 0;
    return api::guarded("cmd_utl_strandlist", [&] {
        if (!entries_out || !count_out) fail(kFailed, "cmd_utl_strandlist: null output pointer.");
        if (area == STG_AREA_NONE) fail(kFailed, "cmd_utl_strandlist: no storage area.");
        if (sides < 1 || sides > 3) fail(kFailed, "cmd_utl_strandlist: sides must be 1, 2 or 3.");
        Vob& store_vob = cmd::vob_of(vob);
        store_vob.require_exists(object);
        std::vector<HyperlinkRecord> links;
        for (int side : {1, 2}) {
            if (!(sides & side)) continue;
            for (HyperlinkRecord& link : store_vob.hyperlink_records_at(object, side, hltype))
                links.push_back(std::move(link));
        }
        // A link from the object to itself is listed once; creation order throughout.
        std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.dbid < b.dbid; });
        links.erase(std::unique(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.dbid == b.dbid; }),
                    links.end());
        if (links.empty()) return;
        auto* entries = static_cast<cmd_strand_entry_t*>(stg_alloc(area, sizeof(cmd_strand_entry_t) * links.size()));
        if (!entries) throw std::bad_alloc();
        for (std::size_t i = 0; i < links.size(); ++i) {
            const HyperlinkRecord& l = links[i];
            entries[i] = cmd_strand_entry_t{l.dbid,
                                            l.from.dbid,
                                            l.to.dbid,
                                            l.type,
                                            area_text(area, l.type_name),
                                            area_text(area, l.from_text),
                                            area_text(area, l.to_text)};
        }
        *entries_out = entries;
        *count_out = static_cast<int>(links.size());
    });
}
