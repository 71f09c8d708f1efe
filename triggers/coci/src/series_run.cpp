// The series road of tvtrigger_coci: a later run of a series applies the
// answer that the first run saved, without showing the dialog.
#include <cstdlib>
#include <cstring>

#include "coci/series_file.h"
#include "coci_trigger.h"
#include "com/late_bound.h"
#include "triggers/vanished_requests.h"
#include "win/text.h"

namespace coci {

using com::AutomationError;
using com::Ptr;
using com::Variant;

namespace {

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

int CociTrigger::RunTrigger() {
    std::string begin = env_text("MORVEX_BEGIN_SERIES");
    // An unset variable reads as empty, so the saved answer is considered only for a value other
    // than "1", such as "0".
    if (begin.empty() || begin == "1") return RunInteractive();

    std::filesystem::path file = SeriesFileName();
    if (file.empty()) return RunInteractive();
    auto saved = read_series_file(file);
    if (!saved) return RunInteractive();  // left for the interactive flow to replace or delete

    std::string series_id = env_text("MORVEX_SERIES_ID");
    // A file left by another series must not be applied here, and an empty id matches nothing, not
    // even an empty saved one.
    if (series_id.empty() || series_id != saved->series_id) {
        delete_series_file(file);
        return RunInteractive();
    }
    // The names are already in memory, so the last run of the series can delete the file before
    // applying them.
    if (env_text("MORVEX_END_SERIES") == "1") delete_series_file(file);
    return ApplySavedAnswer(saved->names);
}

int CociTrigger::ApplySavedAnswer(const std::vector<std::string>& saved) {
    bool required = false;
    std::string record_type;
    TriggerContext context;
    Ptr<IDispatch> version;
    if (int code = ParseTriggerArgs(required, record_type)) return code;
    if (int code = GetTriggerContext(context)) return code;
    if (int code = GetTriggerVersion(context.pathname, version)) return code;
    if (int code = LogonTracker()) return code;

    std::vector<std::u16string> names;
    for (const std::string& name : saved) names.push_back(win::narrow_to_wide(name));
    std::u16string type = win::narrow_to_wide(record_type);
    const std::u16string& version_name =
        context.op_kind == u"Checkout" ? context.pathname : context.extended_pathname;

    int result = 0;
    Ptr<IDispatch> request_set;
    std::optional<std::vector<Variant>> before;
    try {
        Ptr<IDispatch> integration = com::create_object(u"TVMXIntegration.TVMXIntegration");
        request_set = com::get(integration, u"RequestSet", {Variant(version.get())}).as_object<IDispatch>();
        if (!request_set) com::raise_error(E_POINTER);
        Variant list = com::get(request_set, u"RequestList", {Variant(session_.get())});
        triggers::tell_of_vanished_requests(kProgramName, version.get(), list, session_.get(), context.pathname,
                                            triggers::VanishedLinkFate::kRemoveByHand);
        before = records_of(list);
    } catch (const AutomationError& e) {
        report_error({msg(kMsgNotInstalled)}, &e);
        return kExitError;
    }

    for (const std::u16string& name : names) {
        try {
            Variant entity = com::get(session_, u"GetEntity", {Variant(type), Variant(name)});
            com::call(request_set, u"AddRequest", {entity, Variant(version_name), Variant(context.view_tag)});
        } catch (const AutomationError& e) {
            report_error({msg(kMsgAssociate), name, u"."}, &e);
            result = kExitError;
        }
    }
    if (before) {
        for (const Variant& record : *before) {
            std::u16string display;
            try {
                display = com::get(record.as_object<IDispatch>(), u"GetDisplayName").as_bstr().str();
                bool kept = false;
                for (const std::u16string& name : names) {
                    if (name == display) {
                        kept = true;
                        break;
                    }
                }
                if (!kept) com::call(request_set, u"RemoveRequest", {record, Variant(context.view_tag)});
            } catch (const AutomationError& e) {
                report_error({msg(kMsgUnassociate), display, u"."}, &e);
                result = kExitError;
            }
        }
    }
    // The list is read again even without -required: a failure to read it
    // is reported and makes the result an error either way.
    try {
        auto after = records_of(com::get(request_set, u"RequestList", {Variant(session_.get())}));
        if (result == 0 && !after && required) result = kExitRequiredOrFailed;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgNotInstalled)}, &e);
        result = kExitError;
    }
    return result;
}

}  // namespace coci
