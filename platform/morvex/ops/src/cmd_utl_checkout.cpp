// The command utility's checkout, over the element operations.
#include "morvex/ops/cmd_utl_checkout.h"

#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/ops/element_ops.h"
#include "morvex/store/store.h"

// The caller's ids and names describe one object in several ways, and nothing is changed until
// they are shown to agree. The checkout itself goes by pathname and view selection alone, so these
// tests are what tie its result to the given element, branch and version.
extern "C" int cmd_utl_checkout(vob_t vob, const char* pathname, const char*, dbid_t element, dbid_t branch,
                                dbid_t version, const char* view_tag, const char*, const char*,
                                const tbs_uuid_t* view_uuid, int flags, void*, void*, const vob_event_info_t* event,
                                void*, void*, dbid_t* checkout) {
    using namespace morvex;
    // Cleared before the tests, so a caller that gets a failure finds 0 here and not an old id.
    if (checkout) *checkout = 0;
    return api::guarded("cmd_utl_checkout", [&] {
        if (!pathname || !*pathname || !view_tag || !*view_tag) fail(kFailed, "cmd_utl_checkout: bad arguments");
        Store& store = api::store();
        Vob& v = api::vob_of(vob);
        std::string name = std::string("\"") + pathname + "\"";
        auto view = store.views().find(view_tag);
        if (!view) fail(kNotFound, std::string("No view \"") + view_tag + "\"");
        if (view_uuid && !tbs_uuid_is_null(view_uuid) &&
            std::memcmp(view_uuid->bytes, view->uuid.bytes.data(), 16) != 0)
            fail(kFailed, std::string("The view UUID is not that of view \"") + view_tag + "\"");
        auto ver = v.version(version);
        if (!ver) fail(kNotFound, "Version " + std::to_string(version) + " not found");
        if (ver->element != element || ver->branch != branch)
            fail(kFailed, "The version is not on that branch of that element");
        auto where = store.resolve(pathname);
        // The element path is looked up only when the pathname resolved to this view and this VOB;
        // in another VOB the same path could name a different element.
        auto found = where && where->view.tag == view->tag && where->vob.replica == v.info().replica
                         ? v.find_element(where->element_path)
                         : std::nullopt;
        if (!found || found->dbid != element)
            fail(kFailed, name + " does not name that element in view \"" + view->tag + "\"");
        // run_element_op checks out whatever the view selects, so a version other than that one
        // has to be refused here.
        if (store.selected_version(*view, v, element) != version)
            fail(kFailed, "View \"" + view->tag + "\" does not select version \"" + ver->id_string() + "\" of " + name);

        ops::ElementOpOptions options;
        options.comment = event && event->comment ? event->comment : "";
        options.reserved = (flags & CMD_UTL_CO_RESERVED) != 0;
        ops::OpOutcome outcome = ops::run_element_op(store, ops::ElementOp::Checkout, {pathname}, options);
        // One pathname was passed and run_element_op adds one outcome per pathname, so front()
        // exists.
        const ops::ElementOutcome& done = outcome.elements.front();
        if (done.code != 0) {
            std::string reason;
            for (const std::string& line : done.messages) reason += (reason.empty() ? "" : "\n") + line;
            fail(done.code, reason.empty() ? "Checkout of " + name + " failed" : reason);
        }
        // The operation hands back the new version's text but not its dbid, so the branch is
        // searched for the checkout held by this view.
        for (const VersionRecord& made : v.versions_on_branch(branch))
            if (checkout && made.checked_out() && made.checkout_view == view->tag) *checkout = made.dbid;
    });
}
