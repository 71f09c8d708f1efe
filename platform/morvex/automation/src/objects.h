#pragma once
// The objects this server hands out, made by these functions. Each returns a
// new object carrying one reference (the caller's).
#include <string>
#include <vector>

#include "morvex/automation/interfaces.h"
#include "morvex/store/objects.h"

namespace morvex {
class Vob;
}

namespace morvex::automation {

// A version as seen in a view. `path` is its element's pathname in that view
// ("" when the view is not registered).
struct VersionRef {
    std::string vob_tag;
    Dbid version = 0;
    std::string view_tag;
    std::string path;
};

// A hyperlink as read when its collection was made.
struct HyperlinkSnapshot {
    std::string vob_tag;
    HyperlinkRecord record;
};

IMxVersion* make_version(const VersionRef& ref);
IMxVob* make_vob(const std::string& vob_tag);
IMxView* make_view(const std::string& view_tag);
IMxHyperlinkType* make_hyperlink_type(const std::string& vob_tag, Dbid type);
IMxHyperlink* make_hyperlink(const HyperlinkSnapshot& link);
IMxHyperlinks* make_hyperlinks(std::vector<HyperlinkSnapshot> links, const std::string& type_name);
IMxVersions* make_versions();
IMxApplication* make_application();
IMxTriggerContext* make_trigger_context();
// In *out, an enumerator over `items` (it takes over their references),
// positioned at the start; E_OUTOFMEMORY (and null) when it cannot be made.
HRESULT make_enumerator(std::vector<IDispatch*> items, IUnknown** out);

// The open VOB of a tag in this thread's store (Error kNotFound when unknown).
Vob& open_vob(const std::string& vob_tag);

// The version a pathname names (morvex::Error when none), seen in its view.
VersionRef resolve_version(const std::string& pathname);

// The snapshot of the hyperlinks of type `type_name` from `object`.
std::vector<HyperlinkSnapshot> hyperlinks_from(const std::string& vob_tag, Dbid object,
                                               const std::string& type_name);

// The names of the types of one meta-type in a VOB, in creation order.
std::vector<std::string> type_names(Vob& vob, int mtype);

}  // namespace morvex::automation
