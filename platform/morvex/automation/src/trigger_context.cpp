// Morvex.TriggerContext: the context of the trigger that started this
// process, as the trigger runner put it into the environment.
#include <cstdlib>

#include "morvex/ops/trigger_env.h"
#include "vob_object.h"

namespace morvex::automation {

namespace {

// Keeps no state: each property reads its environment variable at the moment of the call. A
// variable that is not set means that no trigger is running and gives an error, while one set to
// an empty string is returned as such.
class TriggerContextImpl final : public DualObject<TriggerContextImpl, IMxTriggerContext> {
public:
    bool answers(REFIID riid) const { return riid == IID_IMxTriggerContext; }

    HRESULT get_Pathname(BSTR* out) override { return variable(out, ops::kEnvPathname); }
    HRESULT get_ExtendedPathname(BSTR* out) override { return variable(out, ops::kEnvExtendedPathname); }
    HRESULT get_ViewTag(BSTR* out) override { return variable(out, ops::kEnvViewTag); }
    HRESULT get_OpKind(BSTR* out) override { return variable(out, ops::kEnvOpKind); }
    HRESULT get_TriggerTypeName(BSTR* out) override { return variable(out, ops::kEnvTriggerType); }
    HRESULT get_Version(IMxVersion** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const char* path = std::getenv(ops::kEnvExtendedPathname);
        // Tested before the path is used, since building a string from a null pointer is
        // undefined.
        if (!path) return not_in_trigger();
        // resolve_version throws when the path names no version. The ProgID is passed because
        // guarded() would otherwise name the application as the error's source.
        return guarded(
            IID_IMxTriggerContext,
            [&] {
                *out = make_version(resolve_version(path));
                return S_OK;
            },
            kMxTriggerContextProgId);
    }

private:
    static HRESULT not_in_trigger() {
        return report(E_FAIL, "No trigger is running: this process was not started by a Morvex trigger.",
                      IID_IMxTriggerContext, kMxTriggerContextProgId);
    }
    // Clears the result first, so it is null and not stale when the variable is missing.
    static HRESULT variable(BSTR* out, const char* name) {
        if (!out) return E_POINTER;
        *out = nullptr;
        const char* value = std::getenv(name);
        if (!value) return not_in_trigger();
        return put_text(out, value);
    }
};

}  // namespace

IMxTriggerContext* make_trigger_context() { return new TriggerContextImpl(); }

}  // namespace morvex::automation
