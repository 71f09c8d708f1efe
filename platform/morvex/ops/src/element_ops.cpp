/*
 * Carries out checkout, checkin and uncheckout on a list of pathnames, one after another.
 * run_element_op gives each pathname its own trigger context and outcome and passes them to
 * ElementRun::run, which finds the element, checks that the operation may go ahead, fires the
 * pre-operation triggers, does the work and fires the post-operation triggers. A Target carries
 * what was found from step to step, so locate must come before check, and check before perform. An
 * Error or a refusing trigger ends the work on that pathname only; it is noted in its outcome and
 * the next pathname is taken up.
 */
#include "morvex/ops/element_ops.h"

#include "morvex/cmd/trigger_terms.h"
#include "morvex/ops/trigger_firing.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace morvex::ops {

namespace {

namespace fs = std::filesystem;

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

int op_number(ElementOp op) {
    switch (op) {
    case ElementOp::Checkout: return cmd::kOpCheckout;
    case ElementOp::Checkin: return cmd::kOpCheckin;
    case ElementOp::Uncheckout: return cmd::kOpUncheckout;
    }
    return 0;
}

// What one element's operation works on, once checked.
struct Target {
    std::string pathname;      // absolute
    ResolvedPath where;
    Vob* vob = nullptr;
    ElementRecord element;
    // Filled by check() after `version`, since the branch is known only once the version is
    // chosen.
    BranchRecord branch;
    VersionRecord version;     // checkout: the selected version; else the checkout
    fs::path file;             // the element's file in the view
};

class ElementRun {
public:
    ElementRun(Store& store, ElementOp op, const ElementOpOptions& options, const std::string& user)
        : store_(store), op_(op), options_(options), user_(user) {}

    // `context` is a copy, so the pathname and version texts written into it do not reach the next
    // element.
    void run(const std::string& pathname, TriggerContext context, ElementOutcome& out) {
        try {
            Target t = locate(pathname);
            check(t);
            context.pathname = t.pathname;
            context.view_tag = t.where.view.tag;
            context.op_kind = op_kind_word(op_);
            // Before the operation this names the selected version for a checkout, and the
            // checkout itself for the other two.
            context.extended_pathname = t.pathname + "@@" + current_version_text(t);
            int code = fire_triggers(*t.vob, t.element, t.branch, op_number(op_), true, context, out.messages);
            if (code != 0) {
                out.code = code;
                out.messages.push_back("Unable to " + std::string(op_kind_word(op_)) + " " + in_quotes(pathname) + ".");
                return;
            }
            perform(t, out);
            context.extended_pathname = t.pathname + "@@" + out.version;
            fire_triggers(*t.vob, t.element, t.branch, op_number(op_), false, context, out.messages);
        } catch (const Error& e) {
            out.code = e.code();
            out.messages.push_back(e.what());
        }
    }

private:
    Target locate(const std::string& pathname) {
        Target t;
        fs::path base = options_.cwd.empty() ? fs::current_path() : options_.cwd;
        fs::path path(pathname);
        // With the base /v/src, "../a.c" becomes /v/a.c. Only the text is worked on, so links on
        // disk are not followed.
        t.pathname = (path.is_absolute() ? path : base / path).lexically_normal().string();
        if (names::split_extended(pathname).extended)
            fail(kBadName, "Give the element's pathname, not a version's: " + in_quotes(pathname) + ".");
        auto where = store_.resolve(pathname, base);
        if (!where) fail(kNotFound, "Pathname is not within a VOB: " + in_quotes(pathname) + ".");
        t.where = *where;
        t.vob = &store_.vob(t.where.vob.tag);
        auto element = t.vob->find_element(t.where.element_path);
        if (!element) fail(kNotFound, "Not a Morvex element: " + in_quotes(pathname) + ".");
        t.element = *element;
        t.file = t.where.view.root / names::vob_tag_leaf(t.where.vob.tag).value_or("") / t.where.element_path;
        return t;
    }

    std::string current_version_text(const Target& t) const { return t.version.id_string(); }

    // The first lock that holds for this user ends the operation, whether it is on the element,
    // its branch or either type. An id of 0 is skipped. check() calls this last because the branch
    // must be known by then.
    void check_locks(const Target& t) {
        for (Dbid object : {t.element.dbid, t.branch.dbid, t.branch.brtype, t.element.eltype})
            if (object != 0 && t.vob->locked_for(object, user_))
                fail(kLocked, "Lock on " + std::string(object == t.element.dbid ? "element" : "its branch or type") +
                                  " prevents " + op_kind_word(op_) + " of " + in_quotes(t.pathname) + ".");
    }

    void check(Target& t) {
        Vob& vob = *t.vob;
        if (op_ == ElementOp::Checkout) {
            Dbid selected = store_.selected_version(t.where.view, vob, t.element.dbid);
            if (selected == 0)
                fail(kNotFound, "The view selects no version of " + in_quotes(t.pathname) + ".");
            t.version = *vob.version(selected);
            if (t.version.checked_out())
                fail(kCheckedOut, "Element " + in_quotes(t.pathname) + " is already checked out to view " +
                                      in_quotes(t.version.checkout_view) + ".");
            // A checkout may start only from the end of a branch. If the view selects \main\2
            // while \main\3 is the latest, the request fails here.
            auto latest = vob.latest(t.version.branch);
            if (!latest || latest->dbid != t.version.dbid)
                fail(kFailed, "Version " + in_quotes(t.version.id_string()) + " of " + in_quotes(t.pathname) +
                                  " is not the latest on its branch.");
            // Only reserved checkouts exclude each other here. If view A holds the branch
            // reserved, view B passes this test when it asks for an unreserved checkout and fails
            // it when it asks for a reserved one.
            if (options_.reserved) {
                for (const VersionRecord& v : vob.versions_on_branch(t.version.branch))
                    if (v.checked_out() && v.reserved)
                        fail(kCheckedOut, "Branch " + in_quotes(v.branch_path) + " of " + in_quotes(t.pathname) +
                                              " is checked out reserved to view " + in_quotes(v.checkout_view) + ".");
            }
        } else {
            const VersionRecord* mine = nullptr;
            // `mine` points into this vector, so the vector must stay alive and unchanged until
            // the record is copied into the Target.
            std::vector<VersionRecord> versions = vob.versions(t.element.dbid);
            for (const VersionRecord& v : versions)
                if (v.checked_out() && v.checkout_view == t.where.view.tag) mine = &v;
            if (!mine)
                fail(kNotCheckedOut, "Element " + in_quotes(t.pathname) + " is not checked out in view " +
                                         in_quotes(t.where.view.tag) + ".");
            if (mine->checkout_user != user_)
                fail(kPermission, "Element " + in_quotes(t.pathname) + " is checked out by user " +
                                      in_quotes(mine->checkout_user) + "; only that user may " + op_kind_word(op_) +
                                      " it.");
            t.version = *mine;
        }
        auto branch = vob.branch(t.version.branch);
        if (!branch) fail(kStoreDamaged, "The branch of " + in_quotes(t.pathname) + " is missing.");
        t.branch = *branch;
        check_locks(t);
    }

    void perform(Target& t, ElementOutcome& out) {
        Vob& vob = *t.vob;
        EventInfo event = EventInfo::current(options_.comment);
        switch (op_) {
        case ElementOp::Checkout: {
            std::string from = t.version.id_string();
            Dbid made = vob.checkout(t.branch.dbid, t.where.view.tag, user_, options_.reserved, event);
            t.version = *vob.version(made);
            out.version = t.version.id_string();
            out.done = "Checked out " + in_quotes(t.pathname) + " from version " + in_quotes(from) + ".";
            break;
        }
        case ElementOp::Checkin: {
            // The stored content is the fallback: it is checked in when the view has no regular
            // file at that place.
            std::string content = vob.content(t.version.dbid);
            std::error_code ec;
            if (fs::is_regular_file(t.file, ec)) {
                std::ifstream in(t.file, std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                // A file that could not be opened is neither good nor at its end, so it fails here
                // instead of being checked in as empty. An empty file passes and gives empty
                // content.
                if (!in.good() && !in.eof()) fail(kFailed, "Cannot read " + in_quotes(t.file.string()) + ".");
                content = text.str();
            }
            int number = vob.checkin(t.version.dbid, content, event);
            t.version = *vob.version(t.version.dbid);
            out.version = t.version.id_string();
            out.done = "Checked in " + in_quotes(t.pathname) + " version " + in_quotes(out.version) + ".";
            (void)number;
            break;
        }
        case ElementOp::Uncheckout: {
            // A dropped checkout takes its hyperlinks along (from it, to it,
            // and those of other VOBs that end at it), so no link is left
            // pointing at a version that no longer exists.
            for (const ObjectRef& arrow : vob.incoming(t.version.dbid)) {
                if (!store_.find_vob_by_replica(arrow.vob)) continue;   // its VOB is gone: only the arrow is left
                Vob& there = store_.vob_by_replica(arrow.vob);
                if (there.hyperlink(arrow.dbid)) there.remove_hyperlink(arrow.dbid, event);
            }
            // One commit covers the arrows, the hyperlinks and the checkout version in this VOB.
            // The removals in other VOBs above are already done by then and are not part of it.
            sql::Transaction transaction(vob.db());
            // This also clears the arrows that the loop above passed over because their VOB is
            // gone.
            for (const ObjectRef& arrow : vob.incoming(t.version.dbid)) vob.remove_incoming(arrow.vob, arrow.dbid);
            std::vector<ObjectRef> arrows_elsewhere;   // {VOB, hyperlink} of links from it into other VOBs
            for (int side : {1, 2}) {
                while (true) {
                    // Each round asks for the first page again, because the links of the last one
                    // have been removed. With 300 links the pages hold 256, 44 and 0, and the
                    // empty one ends the loop.
                    IdPage page = vob.hyperlinks_at(t.version.dbid, side, 0, 0, 256);
                    if (page.ids.empty()) break;
                    for (std::int64_t id : page.ids) {
                        // The far end is noted before the link is removed, as it cannot be read
                        // from the link afterwards.
                        auto link = vob.hyperlink(id);
                        if (link && link->to.dbid != 0 && link->to.vob != vob.info().replica)
                            arrows_elsewhere.push_back({link->to.vob, id});
                        vob.remove_hyperlink(id, event);
                    }
                }
            }
            vob.uncheckout(t.version.dbid, event);
            transaction.commit();
            // Their arrows go once the links are gone for good; a VOB that
            // cannot be reached keeps an arrow whose hyperlink no longer exists.
            for (const ObjectRef& arrow : arrows_elsewhere) {
                // The uncheckout is already committed, so an Error from another VOB must not make
                // it look failed. Each arrow is tried on its own, and the rest still get their
                // turn.
                try {
                    if (store_.find_vob_by_replica(arrow.vob))
                        store_.vob_by_replica(arrow.vob).remove_incoming(vob.info().replica, arrow.dbid);
                } catch (const Error&) {
                }
            }
            auto latest = vob.latest(t.branch.dbid);
            out.version = latest ? latest->id_string() : t.branch.path;
            out.done = "Checkout cancelled for " + in_quotes(t.pathname) + ".";
            break;
        }
        }
    }

    Store& store_;
    ElementOp op_;
    const ElementOpOptions& options_;
    std::string user_;
};

}  // namespace

// Trigger programs receive this word as MORVEX_OP_KIND and the messages use it too, so changing it
// changes what those programs see.
const char* op_kind_word(ElementOp op) {
    switch (op) {
    case ElementOp::Checkout: return "checkout";
    case ElementOp::Checkin: return "checkin";
    case ElementOp::Uncheckout: return "uncheckout";
    }
    return "";
}

// The first failure in pathname order decides: codes 0, kLocked, kNotFound give kLocked. An empty
// list gives 0.
int OpOutcome::code() const {
    for (const ElementOutcome& e : elements)
        if (e.code != 0) return e.code;
    return 0;
}

OpOutcome run_element_op(Store& store, ElementOp op, const std::vector<std::string>& pathnames,
                         const ElementOpOptions& options) {
    OpOutcome outcome;
    ElementRun run(store, op, options, EventInfo::current().user);
    std::string series = Uuid::generate().to_string();
    for (std::size_t i = 0; i < pathnames.size(); ++i) {
        TriggerContext context;
        // Position in the list alone sets these flags. Three pathnames give begin/end of 1/0, 0/0
        // and 0/1; a single one gives 1/1.
        context.begin_series = i == 0;
        context.end_series = i + 1 == pathnames.size();
        context.series_id = series;
        ElementOutcome out;
        out.pathname = pathnames[i];
        run.run(pathnames[i], context, out);
        outcome.elements.push_back(std::move(out));
    }
    return outcome;
}

}  // namespace morvex::ops
