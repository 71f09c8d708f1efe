// tvtrigger_unco: Morvex starts it before an uncheckout; it removes every
// association of the version that goes away (its CrmRequest hyperlinks and
// change-set entries). It asks nothing and shows boxes only on failure.
#include <cstdlib>
#include <optional>

#include "com/late_bound.h"
#include "com/object.h"
#include "com/runtime.h"
#include "triggers/resources.h"
#include "triggers/trigger_support.h"
#include "triggers/vanished_requests.h"
#include "win/module.h"

TVMX_COM_SERVER_MODULE()


namespace {

using com::AutomationError;
using com::Ptr;
using com::Variant;
using triggers::kLineEnd;

constexpr CLSID CLSID_UncoResources = com::guid("{0C83C0BA-DAD3-4607-84BA-19E22101A341}");
constexpr IID IID_UncoResourcesDefault = com::guid("{8AF0180A-05EF-47CF-BF58-1BDE53976601}");
constexpr GUID LIBID_UncoResources = com::guid("{8BD62FB3-DAA9-45D7-90B1-B773F936605E}");
// main registers this class before it loads the texts and must revoke it on both ways out.
const triggers::ResourcesClassInfo kResourcesClass = {&CLSID_UncoResources, &IID_UncoResourcesDefault,
                                                     &LIBID_UncoResources, u"tvtrigger_unco",
                                                     u"tvtrigger_unco.Resources"};

// Numbers of the texts in the string table. A Before and After pair encloses the pathname in a
// message.
enum Msg : LONG {
    kMsgNotInTrigger = 101,
    kMsgTitle = 102,
    kMsgFileBefore = 103,
    kMsgFileAfter = 104,
    kMsgRequestSetBefore = 105,
    kMsgRequestSetAfter = 106,
    kMsgRemoveBefore = 107,
    kMsgNotInstalled = 108,
};

// The automation error base plus the failing step.
constexpr unsigned long kExitLogon = 0x80040001;
constexpr unsigned long kExitNoContext = 0x80040002;
constexpr unsigned long kExitNoVersion = 0x80040003;
constexpr unsigned long kExitNoRequestSet = 0x80040004;
constexpr unsigned long kExitRemoveFailed = 0x80040005;

// Thrown by fail() once the box has been shown, so whoever catches it only has to pass the code
// on.
struct StepFailed {
    unsigned long code;
};

class UncoTrigger {
public:
    explicit UncoTrigger(triggers::TriggerTexts texts) : texts_(std::move(texts)) {}

    unsigned long Run() {
        try {
            return run_steps();
        } catch (const StepFailed& failure) {
            return failure.code;
        }
    }

    // The end step's log-off (this program, unlike the checkin trigger, ends its session).
    void Logoff() {
        // Null when the log-on failed before a wrapper was obtained; then there is no session to
        // end.
        if (session_wrapper_) {
            try {
                com::call(session_wrapper_, u"Logoff");
            } catch (const AutomationError&) {
                // the run's outcome is already decided
            }
        }
        session_ = nullptr;
        session_wrapper_ = nullptr;
    }

    const triggers::TriggerTexts& texts() const { return texts_; }

private:
    unsigned long run_steps() {
        Ptr<IDispatch> application, trigger;
        try {
            logon();
            application = com::create_object(u"Morvex.Application");
            trigger = com::create_object(u"Morvex.TriggerContext");
        } catch (const AutomationError& e) {
            fail(kExitLogon, [&] { return msg(kMsgNotInstalled) + twice() + e.Description(); });
        }

        std::u16string pathname, view_tag;
        try {
            pathname = com::get(trigger, u"Pathname").as_bstr().str();
            view_tag = com::get(trigger, u"ViewTag").as_bstr().str();
        } catch (const AutomationError&) {
            fail(kExitNoContext, [&] { return msg(kMsgNotInTrigger) + twice(); });
        }

        Ptr<IDispatch> version, integration;
        try {
            version = com::get(application, u"Version", {Variant(pathname)}).as_object<IDispatch>();
            if (!version) com::raise_error(E_POINTER);
            integration = com::create_object(u"TVMXIntegration.TVMXIntegration");
        } catch (const AutomationError& e) {
            fail(kExitNoVersion,
                 [&] { return msg(kMsgFileBefore) + pathname + msg(kMsgFileAfter) + twice() + e.Description(); });
        }

        Variant list;
        try {
            Ptr<IDispatch> request_set =
                com::get(integration, u"RequestSet", {Variant(version.get())}).as_object<IDispatch>();
            if (!request_set) com::raise_error(E_POINTER);
            list = com::get(request_set, u"RequestList", {Variant(session_.get())});
            request_set_ = request_set;
            triggers::tell_of_vanished_requests("tvtrigger_unco", version.get(), list, session_.get(), pathname,
                                                triggers::VanishedLinkFate::kGoesWithTheVersion);
        } catch (const AutomationError& e) {
            fail(kExitNoRequestSet, [&] {
                return msg(kMsgRequestSetBefore) + pathname + msg(kMsgRequestSetAfter) + twice() + e.Description();
            });
        }

        unsigned long code = 0;
        if (V_ISARRAY(&list) && list.parray) {
            LONG lower = 0, upper = -1;
            SafeArrayGetLBound(list.parray, 1, &lower);
            SafeArrayGetUBound(list.parray, 1, &upper);
            for (LONG i = lower; i <= upper; ++i) {
                try {
                    Variant record;
                    HRESULT hr = SafeArrayGetElement(list.parray, &i, record.put());
                    if (FAILED(hr)) com::raise_error(hr);
                    com::call(request_set_, u"RemoveRequest", {record, Variant(view_tag)});
                } catch (const AutomationError& e) {
                    show([&] {
                        return msg(kMsgRemoveBefore) + pathname + msg(kMsgRequestSetAfter) + twice() + e.Description();
                    });
                    code = kExitRemoveFailed;
                }
            }
        }
        return code;
    }

    void logon() {
        Ptr<IDispatch> tracker = triggers::tracker_application();
        // Stored in the member before the inner session is fetched, so Logoff() can still end the
        // session if the next step fails.
        session_wrapper_ = com::get(tracker, u"GetSession").as_object<IDispatch>();
        // A log-on that returns no session is a failed log-on.
        if (!session_wrapper_) com::raise_error(E_FAIL);
        session_ = com::get(session_wrapper_, u"EktSession").as_object<IDispatch>();
        if (!session_) com::raise_error(E_FAIL);
    }

    // Takes a callable instead of a finished text, so the lookups through msg() are left to
    // report(), which gets the callable and the title's number.
    template <class Compose>
    void show(Compose&& compose) {
        triggers::report(texts_, kMsgTitle, compose);
    }
    // Shows the box before throwing, because Run() only turns the exception into a code. As it
    // does not return, the code after each catch block can rely on the step's results.
    template <class Compose>
    [[noreturn]] void fail(unsigned long code, Compose&& compose) {
        show(compose);
        throw StepFailed{code};
    }
    std::u16string msg(LONG id) const { return texts_.str(id); }
    static std::u16string twice() { return std::u16string(kLineEnd) + std::u16string(kLineEnd); }

    triggers::TriggerTexts texts_;
    Ptr<IDispatch> session_wrapper_;
    Ptr<IDispatch> session_;
    Ptr<IDispatch> request_set_;
};

}  // namespace

int main() {
    triggers::keep_freed_memory();
    CoInitialize(nullptr);
    unsigned long code = 0;
    {
        com::Ptr<IMXVBResources> resources;
        // The registration has to come first, since the loader may be led to this program's own
        // class. If it fails, the load is not tried.
        if (FAILED(triggers::register_resources_class(kResourcesClass)) ||
            triggers::LoadResourceObject(win::program_name(), resources)) {
            triggers::show_message(std::string_view(triggers::kErrorLoadingResources),
                                   std::string_view(triggers::kIntegrationTitle));
            // Ending with success here would let the uncheckout remove the
            // version while its associations stay behind in the tracker:
            // refuse it like a failed log-on instead.
            resources = nullptr;
            // This early return has to repeat the cleanup at the end of main. The pointer was
            // cleared by hand because its destructor would run only after CoUninitialize.
            triggers::revoke_resources_class(kResourcesClass);
            CoUninitialize();
            return triggers::exit_status(kExitLogon);
        }
        // The trigger and the resources pointer live in this inner block, so their interface
        // pointers are released before the class is revoked and COM is shut down.
        UncoTrigger trigger{triggers::TriggerTexts(resources)};
        code = trigger.Run();
        // Runs after a failed Run() too; the code is already stored, and a failing log-off does
        // not change it.
        trigger.Logoff();
    }
    triggers::revoke_resources_class(kResourcesClass);
    CoUninitialize();
    // exit does not destroy the locals of main, but none of them holds an interface pointer once
    // the block above has ended.
    std::exit(triggers::exit_status(code));
}
