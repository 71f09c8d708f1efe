// mx rmhlink: removes one hyperlink by the name lshlink shows (TYPE@ID@\VOB).
#include "command.h"
#include "morvex/store/status.h"
#include "mx_support.h"

namespace {

using namespace morvex;

int run_rmhlink(mx::Args& args) {
    auto o = args.parse({.values = {"-c"}});
    o.expect_positional(1, 1);
    const std::string& name = o.positional[0];
    std::size_t first = name.find('@'), second = name.find('@', first == std::string::npos ? 0 : first + 1);
    if (first == std::string::npos || second == std::string::npos || first == 0 || second == first + 1)
        throw mx::UsageError("a hyperlink is named TYPE@ID@\\VOB, as lshlink shows it");
    std::string type = name.substr(0, first), id = name.substr(first + 1, second - first - 1);
    if (id.find_first_not_of("0123456789") != std::string::npos)
        throw mx::UsageError("a hyperlink is named TYPE@ID@\\VOB, as lshlink shows it");
    auto tag = mx::store().find_vob_tag(name.substr(second + 1));
    if (!tag) fail(kNotFound, "No VOB tag \"" + name.substr(second + 1) + "\"");
    Vob& vob = mx::store().vob_at(tag->storage);
    Dbid dbid = std::stoll(id);
    auto link = vob.hyperlink(dbid);
    if (!link || link->type_name != type) fail(kNotFound, "There is no hyperlink \"" + name + "\"");
    vob.remove_hyperlink(dbid, EventInfo::current(o.value("-c")));
    // The arrow recorded in the to-object's VOB goes with it.
    if (link->to.dbid != 0 && !link->to.vob.is_null() && link->to.vob != vob.info().replica)
        if (auto there = mx::store().find_vob_by_replica(link->to.vob))
            mx::store().vob_at(there->storage).remove_incoming(vob.info().replica, dbid);
    mx::print("Removed hyperlink \"" + name + "\".");
    return 0;
}

}  // namespace

MX_COMMAND(rmhlink, "rmhlink", "remove a hyperlink", "rmhlink [-c COMMENT] TYPE@ID@\\VOB", run_rmhlink);
