#include "triggers/vanished_requests.h"

#include <cstdio>
#include <map>
#include <utility>

#include "com/automation_error.h"
#include "com/late_bound.h"
#include "win/text.h"

namespace triggers {

namespace {

std::u16string text_of(const com::Variant& v) { return v.as_bstr().str(); }

}  // namespace

std::vector<VanishedRequest> vanished_requests(IDispatch* version, const com::Variant& request_list) {
    com::Ptr<IDispatch> links =
        com::get(version, u"Hyperlinks", {com::Variant(u"CrmRequest")}).as_object<IDispatch>();
    if (!links) return {};
    LONG count = com::get(links, u"Count").as_long();
    // The list holds one record per hyperlink it accounts for.
    std::map<std::pair<std::u16string, std::u16string>, int> listed;  // (type, id) -> how many
    if (request_list.vt == (VT_ARRAY | VT_VARIANT) && request_list.parray) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(request_list.parray, 1, &lower);
        SafeArrayGetUBound(request_list.parray, 1, &upper);
        if (count <= upper - lower + 1) return {};  // every hyperlink has its record
        for (LONG i = lower; i <= upper; ++i) {
            com::Variant record;
            HRESULT hr = SafeArrayGetElement(request_list.parray, &i, record.put());
            if (FAILED(hr)) com::raise_error(hr);
            com::Ptr<IDispatch> entity = record.as_object<IDispatch>();
            ++listed[{text_of(com::get(entity, u"GetEntityDefName")), text_of(com::get(entity, u"GetDisplayName"))}];
        }
    }
    std::vector<VanishedRequest> vanished;
    for (LONG i = 1; i <= count; ++i) {
        com::Ptr<IDispatch> link = com::get(links, u"Item", {com::Variant(int(i))}).as_object<IDispatch>();
        if (!link) continue;
        VanishedRequest v{text_of(com::get(link, u"ToText")), text_of(com::get(link, u"FromText")), {}};
        auto it = listed.find({v.type, v.request});
        if (it != listed.end() && it->second > 0) {
            --it->second;
            continue;
        }
        v.hyperlink = text_of(com::get(link, u"Name"));
        vanished.push_back(std::move(v));
    }
    return vanished;
}

std::string vanished_request_line(std::string_view program, const VanishedRequest& vanished,
                                  std::u16string_view database, std::u16string_view pathname, VanishedLinkFate fate) {
    auto u8 = [](std::u16string_view text) { return win::utf16_to_utf8(text); };
    const std::string where = database.empty() ? std::string("Tavrel") : "the Tavrel database " + u8(database);
    std::string line = std::string(program) + ": The request " + u8(vanished.request) + " (" + u8(vanished.type) +
                       ") no longer exists in " + where + ". Its hyperlink " + u8(vanished.hyperlink) + " on " +
                       u8(pathname) + " names nothing and is left out.";
    if (fate == VanishedLinkFate::kGoesWithTheVersion)
        line += " It goes away with the checked-out version.";
    else
        line += " To remove it: mx rmhlink " + u8(vanished.hyperlink);
    return line + "\n";
}

void tell_of_vanished_requests(std::string_view program, IDispatch* version, const com::Variant& request_list,
                               IDispatch* session, std::u16string_view pathname, VanishedLinkFate fate) noexcept {
    try {
        std::vector<VanishedRequest> vanished = vanished_requests(version, request_list);
        if (vanished.empty()) return;
        std::u16string database;
        try {
            com::Ptr<IDispatch> db = com::get(session, u"GetSessionDatabase").as_object<IDispatch>();
            if (db) database = text_of(com::get(db, u"Name"));
        } catch (const com::AutomationError&) {
            // the lines still name the request
        }
        for (const VanishedRequest& v : vanished)
            std::fputs(vanished_request_line(program, v, database, pathname, fate).c_str(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Only telling: the run goes on as it would without it.
    }
}

}  // namespace triggers
