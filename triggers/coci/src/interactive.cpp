// The interactive association flow of tvtrigger_coci for one element.
#include <cstdlib>
#include <cstring>

#include "coci/series_file.h"
#include "coci_trigger.h"
#include "com/late_bound.h"
#include "com/runtime.h"
#include "triggers/vanished_requests.h"
#include "win/registry.h"
#include "win/text.h"

namespace coci {

using com::AutomationError;
using com::Ptr;
using com::Variant;
using triggers::kLineEnd;

namespace {

constexpr std::u16string_view kPublicQuery = u"Public Queries/MX Integration";
constexpr std::u16string_view kHelpTopic = u"mx_tv_int\\associate_version.htm";
constexpr const char16_t* kMorvexKey = u"Software\\Vosta\\Morvex\\CurrentVersion";
// These are added only to queries built here; a public query is used with the fields it already
// has.
const char16_t* const kColumns[] = {u"id", u"headline", u"assign_to.login_name", u"owner.login_name"};

// Only the exact text "1" counts; an unset variable, "true" or "01" gives false.
bool env_is_one(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

std::u16string text_of(const Variant& v) { return v.as_bstr().str(); }

Ptr<IDispatch> object_of(const Variant& v) { return v.as_object<IDispatch>(); }

// A SAFEARRAY of texts over [lower, lower + count).
Variant text_array(LONG lower, const std::vector<std::u16string>& texts) {
    // The bound holds the element count first and the lower bound second.
    SAFEARRAYBOUND bound{ULONG(texts.size()), lower};
    SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 1, &bound);
    if (!array) com::raise_error(E_OUTOFMEMORY);
    Variant result = Variant::from_array(array);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        LONG index = lower + LONG(i);
        com::Bstr text(texts[i]);
        // SafeArrayPutElement stores its own copy of a BSTR, so `text` can go away at the end of
        // each round.
        HRESULT hr = SafeArrayPutElement(array, &index, text.get());
        if (FAILED(hr)) com::raise_error(hr);
    }
    return result;
}

// Gives 0 for a value that is no array.
LONG lower_bound_of(const Variant& list) {
    LONG lower = 0;
    if (V_ISARRAY(&list)) SafeArrayGetLBound(list.parray, 1, &lower);
    return lower;
}

}  // namespace

// Only blanks, line ends and null characters start a new word, so a letter after a hyphen or a
// digit becomes lower case.
std::u16string proper_case(std::u16string_view text) {
    std::u16string out(text);
    bool start = true;
    for (char16_t& c : out) {
        bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0;
        if (blank) {
            start = true;
            continue;
        }
        // The case functions work on strings, so each unit is converted alone and the first unit
        // of the result is put back; the text keeps its length.
        std::u16string one(1, c);
        c = (start ? win::to_upper(one) : win::to_lower(one))[0];
        start = false;
    }
    return out;
}

// Copies the elements out of the array in index order. An empty array gives an empty vector, while
// a value that is no array gives nullopt; LoadAssociations and RemoveAssociations rely on that
// difference. Array errors are raised as automation errors for the caller to catch.
std::optional<std::vector<Variant>> records_of(const Variant& list) {
    if (!V_ISARRAY(&list) || !list.parray) return std::nullopt;
    SAFEARRAY* array = list.parray;
    LONG lower = 0, upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    if (FAILED(hr)) com::raise_error(hr);
    std::vector<Variant> records;
    // Clearing the array flag leaves the element type: VT_ARRAY | VT_VARIANT becomes VT_VARIANT.
    VARTYPE element = VARTYPE(list.vt & ~VT_ARRAY);
    for (LONG i = lower; i <= upper; ++i) {
        Variant item;
        if (element == VT_VARIANT) {
            hr = SafeArrayGetElement(array, &i, item.put());
        } else if (element == VT_DISPATCH) {
            IDispatch* object = nullptr;
            hr = SafeArrayGetElement(array, &i, &object);
            if (SUCCEEDED(hr)) {
                item = Variant(object);
                // SafeArrayGetElement hands over a reference of its own, which is given up once
                // `item` holds the object.
                if (object) object->Release();
            }
        } else {
            hr = DISP_E_TYPEMISMATCH;
        }
        if (FAILED(hr)) com::raise_error(hr);
        records.push_back(std::move(item));
    }
    return records;
}

// Asks for the type and size first, then reads the data into a buffer of that size. The result
// starts out as the fallback and is replaced only when both calls succeed and both report REG_SZ.
std::u16string ReadHKLMString(const std::u16string& key, const std::u16string& value, const std::u16string& fallback) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return fallback;
    std::u16string result = fallback;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(handle, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // The extra zeroed character leaves a terminator after the data even when the stored value
        // has none.
        std::vector<BYTE> data(size + sizeof(char16_t), 0);
        DWORD read = size;
        if (RegQueryValueExW(handle, value.c_str(), nullptr, &type, data.data(), &read) == ERROR_SUCCESS &&
            type == REG_SZ) {
            std::u16string text(reinterpret_cast<const char16_t*>(data.data()), read / sizeof(char16_t));
            // The byte count may include the stored terminator, so the text is cut at the first
            // null: 12 bytes are 6 units, of which 5 are text when the last one is null.
            result = text.substr(0, text.find(u'\0'));
        }
    }
    RegCloseKey(handle);
    return result;
}

// With a null `error` the box holds just the parts; an error with an empty description still adds
// the two line ends.
void CociTrigger::report_error(std::initializer_list<std::u16string> parts, const AutomationError* error) {
    triggers::report(texts_, kMsgTitle, [&] {
        std::u16string text;
        for (const auto& p : parts) text += p;
        if (error) text += std::u16string(kLineEnd) + std::u16string(kLineEnd) + triggers::description_of(*error);
        return text;
    });
}

// Shows the bad-parameters text and the usage text in a single box for every kind of parse
// failure, since parse_trigger_args does not tell them apart.
int CociTrigger::ParseTriggerArgs(bool& required, std::string& record_type) {
    required = false;
    auto args = parse_trigger_args(raw_);
    if (!args) {
        triggers::report(texts_, kMsgTitle, [&] {
            return msg(kMsgBadParameters) + std::u16string(kLineEnd) + std::u16string(kLineEnd) + msg(kMsgUsage);
        });
        return kExitError;
    }
    required = args->required;
    record_type = args->record_type;
    return 0;
}

int CociTrigger::GetTriggerContext(TriggerContext& context) {
    try {
        Ptr<IDispatch> trigger = com::create_object(u"Morvex.TriggerContext");
        context.pathname = text_of(com::get(trigger, u"Pathname"));
        context.extended_pathname = text_of(com::get(trigger, u"ExtendedPathname"));
        context.view_tag = text_of(com::get(trigger, u"viewtag"));
        // Later comparisons are with the exact text "Checkout", so "checkout" or "CHECKOUT" has to
        // be brought into that form here. The dialog title uses the same text.
        context.op_kind = proper_case(text_of(com::get(trigger, u"OpKind")));
        return 0;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgNotInTrigger)}, &e);
        return kExitError;
    }
}

int CociTrigger::GetTriggerVersion(const std::u16string& pathname, Ptr<IDispatch>& version) {
    try {
        Ptr<IDispatch> application = com::create_object(u"Morvex.Application");
        version = object_of(com::get(application, u"Version", {Variant(pathname)}));
        // A missing object is raised as an error so that it reaches the same message box as a
        // failed call.
        if (!version) com::raise_error(E_POINTER);
        return 0;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgFileBefore), pathname, msg(kMsgFileAfter)}, &e);
        return kExitError;
    }
}

// Fetches the session wrapper and the session inside it. The wrapper later creates the dialog; the
// session serves the queries, the request list and the entity lookups, so this must succeed before
// any of those steps.
int CociTrigger::LogonTracker() {
    try {
        Ptr<IDispatch> application = triggers::tracker_application();
        Ptr<IDispatch> wrapper = object_of(com::get(application, u"GetSession"));
        if (!wrapper) {
            // The log-on merely returned nothing: an empty description.
            AutomationError nothing(E_FAIL, u"", u"");
            report_error({msg(kMsgLogon)}, &nothing);
            return kExitError;
        }
        Ptr<IDispatch> session = object_of(com::get(wrapper, u"EktSession"));
        if (!session) com::raise_error(E_POINTER);
        // Both members are set only after both objects are known to exist, so a failed log-on
        // leaves them as they were.
        session_wrapper_ = wrapper;
        session_ = session;
        return 0;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgLogon)}, &e);
        return kExitError;
    }
}

// Gives the dialog two query definitions, one for the associated records and one for finding
// others. The public query is fetched twice and preferred; any failure on that road is silent and
// leads to building the queries from the record type. Only a failure in building or handing over
// the queries is reported.
int CociTrigger::SetupAssociationQueries(IDispatch* dialog, const std::u16string& record_type) {
    Ptr<IDispatch> first, second;
    try {
        Ptr<IDispatch> workspace = object_of(com::get(session_, u"GetWorkSpace"));
        if (workspace) {
            com::call(workspace, u"GetQueryList", {Variant(short(1))});
            first = object_of(com::get(workspace, u"GetQueryDef", {Variant(kPublicQuery)}));
            second = object_of(com::get(workspace, u"GetQueryDef", {Variant(kPublicQuery)}));
        }
    } catch (const AutomationError&) {
        first = second = nullptr;  // no public query: build both
    }
    try {
        // If either fetch came back empty, both are built anew, so the two queries always come
        // from the same source.
        if (!first || !second) {
            first = object_of(com::get(session_, u"BuildQuery", {Variant(record_type)}));
            second = object_of(com::get(session_, u"BuildQuery", {Variant(record_type)}));
            for (IDispatch* query : {first.get(), second.get()}) {
                for (const char16_t* column : kColumns) {
                    try {
                        com::call(query, u"BuildField", {Variant(column)});
                    } catch (const AutomationError&) {
                        // a column the schema lacks is left out
                    }
                }
            }
        }
        com::putref(dialog, u"AssociateQueryDef", Variant(first.get()));
        com::putref(dialog, u"QueryDef", Variant(second.get()));
        return 0;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgQuery)}, &e);
        return kExitError;
    }
}

int CociTrigger::LoadAssociations(IDispatch* request_set, IDispatch* dialog, IDispatch* version,
                                  const std::u16string& pathname, std::optional<std::vector<std::u16string>>& former) {
    former.reset();
    try {
        Variant list = com::get(request_set, u"RequestList", {Variant(session_.get())});
        triggers::tell_of_vanished_requests(kProgramName, version, list, session_.get(), pathname,
                                            triggers::VanishedLinkFate::kRemoveByHand);
        auto records = records_of(list);
        if (!records) return 0;
        std::vector<std::u16string> names, types;
        for (const Variant& record : *records) {
            names.push_back(text_of(com::get(object_of(record), u"GetDisplayName")));
            types.push_back(record_type_);
        }
        LONG lower = lower_bound_of(list);
        com::put(dialog, u"AssociatedDefectArray", text_array(lower, names));
        com::put(dialog, u"AssociatedEntDefNames", text_array(lower, types));
        former = std::move(names);
        return 0;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgDialogSetup)}, &e);
        return kExitError;
    }
}

// Adds every chosen record, including those that were associated before. A failure is reported and
// remembered, and the loop goes on: with three records and a failing second one, the first and
// third are still added and the result is 1.
int CociTrigger::AddAssociations(const std::vector<ChosenRecord>& chosen, IDispatch* request_set,
                                 const std::u16string& view_tag, const std::u16string& version_name) {
    int result = 0;
    for (const ChosenRecord& record : chosen) {
        try {
            // Sends an unreadable record into the handler below, which then shows the reason
            // stored when it was read in place of this general error.
            if (!record.readable) com::raise_error(E_FAIL);
            com::call(request_set, u"AddRequest", {record.entity, Variant(version_name), Variant(view_tag)});
        } catch (const AutomationError& e) {
            if (!record.readable && !record.error.empty()) {
                AutomationError read_error(E_FAIL, record.error, u"");
                report_error({msg(kMsgAssociate), record.name, u"."}, &read_error);
            } else {
                report_error({msg(kMsgAssociate), record.name, u"."}, &e);
            }
            result = kExitRequiredOrFailed;
        }
    }
    return result;
}

// Removes the former associations that are no longer chosen, comparing display names exactly. With
// former A, B, C and chosen B, D, it removes A and C. As when adding, a failure is reported and
// the remaining names are still handled.
int CociTrigger::RemoveAssociations(const std::vector<ChosenRecord>& chosen,
                                    const std::optional<std::vector<std::u16string>>& former, IDispatch* request_set,
                                    const std::u16string& view_tag, const std::u16string& record_type) {
    // Without a former list there is nothing to compare with, so nothing is removed.
    if (!former) return 0;
    int result = 0;
    for (const std::u16string& name : *former) {
        bool kept = false;
        for (const ChosenRecord& record : chosen) {
            if (record.readable && record.name == name) {
                kept = true;
                break;
            }
        }
        if (kept) continue;
        try {
            Variant entity = com::get(session_, u"GetEntity", {Variant(record_type), Variant(name)});
            com::call(request_set, u"RemoveRequest", {entity, Variant(view_tag)});
        } catch (const AutomationError& e) {
            report_error({msg(kMsgUnassociate), name, u"."}, &e);
            result = kExitRequiredOrFailed;
        }
    }
    return result;
}

// Wraps the flow so that each way out of it settles the series file. The file is written only
// after a successful run whose dialog asked for the answer to be kept; any other outcome deletes
// it, so that later runs do not apply an outdated answer.
int CociTrigger::RunInteractive() {
    bool save_answer = false;
    std::vector<std::u16string> chosen_names;
    int code = RunInteractiveFlow(save_answer, chosen_names);
    std::filesystem::path file = SeriesFileName();
    if (code == 0 && save_answer) {
        const char* id = std::getenv("MORVEX_SERIES_ID");
        SeriesAnswer answer{id ? id : "", {}};
        for (const auto& name : chosen_names) answer.names.push_back(win::wide_to_narrow(name));
        // The result of the write is not looked at: the exit code speaks for the associations,
        // which are already made.
        write_series_file(file, answer);
    } else {
        delete_series_file(file);
    }
    return code;
}

int CociTrigger::RunInteractiveFlow(bool& save_answer, std::vector<std::u16string>& chosen_names) {
    bool required = false;
    std::string record_type;
    TriggerContext context;
    Ptr<IDispatch> version;
    if (int code = ParseTriggerArgs(required, record_type)) return code;
    if (int code = GetTriggerContext(context)) return code;
    if (int code = GetTriggerVersion(context.pathname, version)) return code;
    if (int code = LogonTracker()) return code;

    try {
        Ptr<IDispatch> dialog = object_of(com::get(session_wrapper_, u"CreateAssociateDialog"));
        if (!dialog) com::raise_error(E_POINTER);

        std::u16string home = ReadHKLMString(kMorvexKey, u"ProductHome", u"ERROR");
        if (home == u"ERROR") {
            // This box carries the program's name as its title.
            triggers::report_titled(u"tvtrigger_coci", [&] { return msg(kMsgProductHome); });
            return kExitError;
        }
        record_type_ = win::narrow_to_wide(record_type);
        com::put(dialog, u"HelpRoot", Variant(home));
        com::put(dialog, u"HtmlHelp", Variant(kHelpTopic));
        com::put(dialog, u"EntityDefName", Variant(record_type_));

        if (int code = SetupAssociationQueries(dialog, record_type_)) return code;

        Ptr<IDispatch> integration = com::create_object(u"TVMXIntegration.TVMXIntegration");
        Ptr<IDispatch> request_set = object_of(com::get(integration, u"RequestSet", {Variant(version.get())}));
        if (!request_set) com::raise_error(E_POINTER);
        std::optional<std::vector<std::u16string>> former;
        if (int code = LoadAssociations(request_set, dialog, version.get(), context.pathname, former)) return code;

        com::put(dialog, u"Title", Variant(context.op_kind + u" " + context.pathname));
        bool last_of_series = env_is_one("MORVEX_END_SERIES");
        LONG result = com::call(dialog, u"StartDialog", {Variant(!last_of_series), Variant(false), Variant(true)})
                          .as_long();

        int code = 0;
        bool any_chosen = false;
        if (result == 1) {
            return context.op_kind == u"Checkout" ? kExitCancelCheckout : kExitCancelOther;
        } else if (result == 0 || result == 2) {
            Ptr<IDispatch> entities = object_of(com::get(dialog, u"AssociatedEntities"));
            if (!entities) com::raise_error(E_POINTER);
            LONG count = com::get(entities, u"Count").as_long();
            std::vector<ChosenRecord> chosen;
            for (LONG i = 1; i <= count; ++i) {
                ChosenRecord record;
                try {
                    Ptr<IDispatch> item = object_of(com::get(entities, u"Item", {Variant(int(i))}));
                    record.name = text_of(com::get(item, u"Name"));
                    record.entity = com::get(item, u"EktEntity");
                    record.readable = true;
                } catch (const AutomationError& e) {
                    record.error = triggers::description_of(e);
                }
                chosen.push_back(std::move(record));
            }
            const std::u16string& version_name =
                context.op_kind == u"Checkout" ? context.pathname : context.extended_pathname;
            int added = AddAssociations(chosen, request_set, context.view_tag, version_name);
            int removed = RemoveAssociations(chosen, former, request_set, context.view_tag, record_type_);
            code = added ? added : removed;
            any_chosen = count != 0;
            for (const ChosenRecord& record : chosen)
                if (record.readable) chosen_names.push_back(record.name);
        }
        if (code == 0 && !any_chosen && required) code = kExitRequiredOrFailed;
        save_answer = code == 0 && result == 2;
        return code;
    } catch (const AutomationError& e) {
        report_error({msg(kMsgNotInstalled)}, &e);
        return kExitError;
    }
}

// Lets go of the session before the wrapper it was obtained from.
void CociTrigger::ReleaseSession() {
    session_ = nullptr;
    session_wrapper_ = nullptr;
}

}  // namespace coci
