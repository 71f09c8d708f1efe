/*
 * Finds the change requests tied to the versions between two configurations, and the record type
 * they belong to. FindRequestIds hands the platform's find-fixes a callback, CollectRequestLinks,
 * which appends hyperlink targets to the caller's vector through an untyped pointer. GetRecordType
 * works separately: it reads the action texts of a VOB's trigger types and cuts the type name out
 * of them. Both use the shared wizard_area() for the platform's results.
 */
#include "request_search.h"

#include "messages.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/ops/findfixes.h"
#include "morvex/vob_utl.h"
#include "resource_ids.h"
#include "wizard_state.h"

namespace tvquery {

namespace {

constexpr int kMtTriggerType = 17;

int ignore_element(vob_t, dbid_t, const char*, void*) { return 0; }

// A record type goes into the exported query as a table name: only plain
// names (letters, digits, "_", "-", ".") are taken from a trigger type.
bool is_plain_name(const std::string& text) {
    if (text.empty()) return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can give for non-ASCII bytes.
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// The first action text of a trigger type; empty when it cannot be read.
bool read_action(vob_t vob, dbid_t id, const char* name, std::string& action) {
    cmd_type_info_t info{};
    if (cmd_utl_get_type_info(name, vob, id, kMtTriggerType, 1, wizard_area(), &info) != 0) return false;
    bool found = info.trtype && info.trtype->action_count > 0 && info.trtype->actions && info.trtype->actions[0].text;
    // Copied before the info is freed, because the text belongs to it.
    if (found) action = info.trtype->actions[0].text;
    cmd_utl_free_type_info(&info);
    return found;
}

}  // namespace

// Takes everything after the option and one separator character. In "-entitydef defect" the option
// is found at 0, so the name starts at 0 + 10 + 1 = 11 and is "defect". Any further words stay in
// the result, and is_plain_name then rejects it for the blank.
std::string RecordTypeOfAction(const std::string& action) {
    std::size_t at = action.find("-entitydef");
    if (at == std::string::npos) return {};
    std::size_t start = at + std::string("-entitydef").size() + 1;
    return start < action.size() ? action.substr(start) : std::string();
}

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
    std::string checkout, checkin;
    bool have_checkout = false, have_checkin = false;
    for (int i = 0; i < count; ++i) {
        std::string name = names[i] ? names[i] : "";
        // The flag is set only by a successful read, so after a failed one a later type of the
        // same name is still tried.
        if (name == "tv_co_trigger" && !have_checkout) have_checkout = read_action(vob, ids[i], names[i], checkout);
        if (name == "tv_ci_trigger" && !have_checkin) have_checkin = read_action(vob, ids[i], names[i], checkin);
    }
    if (!have_checkout && !have_checkin) return fallback;
    // A checkin action that was read decides alone: if it names no type, the fallback is used and
    // the checkout action is not consulted.
    std::string type = RecordTypeOfAction(have_checkin ? checkin : checkout);
    return is_plain_name(type) ? type : fallback;
}

int CollectRequestLinks(vob_t vob, dbid_t version, void*, void* data) {
    auto& ids = *static_cast<std::vector<std::string>*>(data);
    dbid_t hltype = 0;
    if (vob_resolve_general("CrmRequest", VOB_OBJSEL_HLTYPE, vob, 1, nullptr, &hltype, nullptr, nullptr, nullptr,
                            nullptr, nullptr) != 0)
        return 0;
    cmd_strand_entry_t* entries = nullptr;
    int count = 0;
    if (cmd_utl_strandlist(vob, version, 0, 1, wizard_area(), &entries, &count) != 0 || count < 1) return 0;
    // Repeated ids are kept, one for each link, so the caller can count how often a request
    // occurs.
    for (int i = 0; i < count; ++i)
        if (entries[i].hltype == hltype && entries[i].to_text) ids.emplace_back(entries[i].to_text);
    return 0;
}

int FindRequestIds(const std::string& pathname, bool whole_vob, const std::string& base,
                   const std::string& final_selector, std::vector<std::string>& ids) {
    // The pathname list and the selector texts stay in this frame until the call returns.
    std::vector<char> path(pathname.begin(), pathname.end());
    // The argument struct takes writable, null-terminated strings, hence this copy.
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
    args.version_data = &ids;
    return cmd_findfixes(&args);
}

}  // namespace tvquery
