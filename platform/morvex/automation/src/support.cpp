// Shared helpers of the server's objects: error info, type information and
// store access.
#include <ctime>

#include "com/dual_dispatch.h"
#include "com/typeinfo.h"
#include "morvex/api_support.h"
#include "morvex/store/store.h"
#include "object_base.h"
#include "objects.h"
#include "typelib.h"
#include "win/module.h"
#include "win/text.h"

namespace morvex::automation {

// Returns hr unchanged even if no error info can be built, so callers can write return report(...)
// and the result code never depends on the text.
HRESULT report(HRESULT hr, const std::string& description, const IID& iid, const char16_t* source) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create) return hr;
    std::u16string text = win::narrow_to_wide(description);
    std::u16string source_text(source ? source : u"");
    create->SetGUID(iid);
    create->SetDescription(text.data());
    create->SetSource(source_text.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
        SetErrorInfo(0, info);
        // SetErrorInfo keeps its own reference for the thread, so the local one is given up.
        info->Release();
    }
    create->Release();
    return hr;
}

// Throws for an unknown tag, which is why object methods call it inside guarded().
Vob& open_vob(const std::string& vob_tag) {
    Store& store = api::store();
    if (!store.find_vob_tag(vob_tag)) fail(kNotFound, "Unable to find VOB \"" + vob_tag + "\".");
    return store.vob(vob_tag);
}

// Reads by pages, passing each page's next as the following start; an empty page or a next of 0
// ends the loop. Objects that cannot be read are left out.
std::vector<std::string> type_names(Vob& vob, int mtype) {
    std::vector<std::string> names;
    Dbid after = 0;
    while (true) {
        IdPage page = vob.list_objects(mtype, after, 256);
        for (std::int64_t id : page.ids)
            if (auto object = vob.object(id)) names.push_back(object->name);
        if (page.ids.empty() || page.next == 0) break;
        after = page.next;
    }
    return names;
}

// Formats seconds since 1970 as UTC: 0 gives 1970-01-01T00:00:00Z, 20 characters that fit the
// buffer.
std::string format_time(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace morvex::automation
