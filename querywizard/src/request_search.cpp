#include "request_search.h"

#include "foundation/status.h"
#include "messages.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/imsg.h"
#include "morvex/ops/findfixes.h"
#include "morvex/tbs.h"
#include "morvex/vob_utl.h"
#include "resource_ids.h"
#include "tvconfig/record_type.h"
#include "wizard_state.h"

namespace tvquery {

namespace {

constexpr int kMtTriggerType = 17;

int ignore_element(vob_t, dbid_t, const char*, void*) { return 0; }

// The action texts of a trigger type, in order; false when its definition
// cannot be read.
bool read_actions(vob_t vob, dbid_t id, const char* name, std::vector<std::string>& actions) {
    cmd_type_info_t info{};
    if (cmd_utl_get_type_info(name, vob, id, kMtTriggerType, 1, wizard_area(), &info) != 0) return false;
    bool found = info.trtype && info.trtype->action_count > 0 && info.trtype->actions;
    if (found)
        for (int i = 0; i < info.trtype->action_count; ++i)
            actions.emplace_back(info.trtype->actions[i].text ? info.trtype->actions[i].text : "");
    cmd_utl_free_type_info(&info);
    return found;
}

std::string without_final_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::string GetRecordType(const std::string& pathname) {
    const std::string fallback = load_text(IDS_DEFAULT_RECORD_TYPE);
    vob_t vob = 0;
    if (vob_resolve_general(pathname.c_str(), VOB_OBJSEL_VOB, 0, 0, &vob, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) != 0)
        return fallback;
    dbid_t* ids = nullptr;
    char** names = nullptr;
    int count = 0;
    if (cmd_utl_get_types(wizard_area(), vob, kMtTriggerType, 0, &ids, &names, &count) != 0) return fallback;
    std::vector<std::string> checkout, checkin;
    bool have_checkout = false, have_checkin = false;
    for (int i = 0; i < count; ++i) {
        std::string name = names[i] ? names[i] : "";
        if (name == "tv_co_trigger" && !have_checkout) have_checkout = read_actions(vob, ids[i], names[i], checkout);
        if (name == "tv_ci_trigger" && !have_checkin) have_checkin = read_actions(vob, ids[i], names[i], checkin);
    }
    if (!have_checkout && !have_checkin) return fallback;
    // The record type goes into the exported query as a table name.
    std::string type = tvconfig::record_type_in_actions(have_checkin ? checkin : checkout);
    return !type.empty() && tvconfig::is_valid_record_type(type) ? type : fallback;
}

int CollectRequestLinks(vob_t vob, dbid_t version, void*, void* data) {
    auto& links = *static_cast<RequestLinks*>(data);
    if (!links.versions_read.emplace(vob, version).second) return 0;
    auto known = links.hltypes.find(vob);
    if (known == links.hltypes.end()) {
        dbid_t hltype = 0;
        if (vob_resolve_general("CrmRequest", VOB_OBJSEL_HLTYPE, vob, 1, nullptr, &hltype, nullptr, nullptr, nullptr,
                                nullptr, nullptr) != 0)
            hltype = 0;
        known = links.hltypes.emplace(vob, hltype).first;
    }
    const dbid_t hltype = known->second;
    if (hltype == 0) return 0;
    cmd_strand_entry_t* entries = nullptr;
    int count = 0;
    if (cmd_utl_strandlist(vob, version, hltype, 1, wizard_area(), &entries, &count) != 0 || count < 1) return 0;
    for (int i = 0; i < count; ++i)
        if (entries[i].hltype == hltype && entries[i].to_text) links.ids.emplace_back(entries[i].to_text);
    return 0;
}

FindResult FindRequestIds(const std::string& pathname, bool whole_vob, const std::string& base,
                          const std::string& final_selector, RequestLinks& links) {
    // The pathname list and the selector texts stay in this frame until the call returns.
    std::vector<char> path(pathname.begin(), pathname.end());
    path.push_back('\0');
    char* pathnames[1] = {path.data()};
    cmd_findfixes_args_t args{};
    args.area = wizard_area();
    args.pathnames = pathnames;
    args.pathname_count = 1;
    args.whole_vob = whole_vob ? 1 : 0;
    args.include_final = 1;
    args.base_selector = base.c_str();
    args.final_selector = final_selector.empty() ? nullptr : final_selector.c_str();
    args.descend = 1;
    args.element_proc = ignore_element;
    args.version_proc = CollectRequestLinks;
    args.version_data = &links;
    // A selector that names nothing fails the search with the platform's
    // message; the caller shows it rather than an empty result.
    GCL_Status printed;
    FindResult result;
    {
        GCL_ImsgCapture capture(printed);
        result.status = cmd_findfixes(&args);
    }
    std::string text = printed.text().c_str();
    if (result.status != 0) {
        result.message = without_final_line_end(text);
        if (result.message.empty()) result.message = tbs_strerror(result.status);
    } else if (!text.empty()) {
        // What the per-version calls printed on the way stays visible, as it would without the capture.
        imsg_emit(IMSG_CLASS_ERROR, text.c_str());
    }
    return result;
}

}  // namespace tvquery
