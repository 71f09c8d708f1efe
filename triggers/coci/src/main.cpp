// tvtrigger_coci: Morvex starts it after a checkout and before a checkin to
// ask which change requests the new version belongs to, and to record them.
#include <cstdlib>
#include <optional>

#include "coci_trigger.h"
#include "com/object.h"
#include "com/runtime.h"
#include "triggers/resources.h"
#include "win/module.h"

TVMX_COM_SERVER_MODULE()


namespace {

constexpr CLSID CLSID_CociResources = com::guid("{D733A433-3D2E-4025-A522-7F6E727506BD}");
constexpr IID IID_CociResourcesDefault = com::guid("{FA7F76AA-05B7-4BC5-A683-95CE0342CB8A}");
constexpr GUID LIBID_CociResources = com::guid("{54C23F57-1CB8-4792-BD48-BFDBE8CB7A4D}");
const triggers::ResourcesClassInfo kResourcesClass = {&CLSID_CociResources, &IID_CociResourcesDefault,
                                                     &LIBID_CociResources, u"tvtrigger_coci",
                                                     u"tvtrigger_coci.Resources"};

// The final message for codes 4 and 1, COM shut down, the process ends.
[[noreturn]] void ExitWithCode(int code, std::optional<triggers::TriggerTexts>& texts) {
    if (texts && (code == coci::kExitCancelOther || code == coci::kExitRequiredOrFailed)) {
        LONG id = code == coci::kExitCancelOther ? coci::kMsgCancelled : coci::kMsgRequired;
        triggers::report_titled(u"tvtrigger_coci", [&] { return texts->str(id); });
    }
    texts.reset();
    triggers::revoke_resources_class(kResourcesClass);
    CoUninitialize();
    std::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    triggers::keep_freed_memory();
    CoInitialize(nullptr);
    int code = coci::kExitError;
    std::optional<triggers::TriggerTexts> texts;
    {
        com::Ptr<IMXVBResources> resources;
        bool failed = FAILED(triggers::register_resources_class(kResourcesClass)) ||
                      triggers::LoadResourceObject(win::program_name(), resources);
        if (failed) {
            triggers::show_message(std::string_view(triggers::kErrorLoadingResources),
                                   std::string_view(triggers::kIntegrationTitle));
            resources = nullptr;
            ExitWithCode(coci::kExitError, texts);
        }
        texts.emplace(resources);
        coci::CociTrigger trigger(*texts, triggers::raw_command_line(argc, argv));
        code = trigger.RunTrigger();
        trigger.ReleaseSession();
    }
    // The resources object is kept to the end for the final message.
    ExitWithCode(code, texts);
}
