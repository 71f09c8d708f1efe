// VOB store: the read-ahead of a listing of one type's hyperlinks.
#include <algorithm>

#include "morvex/store/sqlite.h"
#include "morvex/store/vob.h"
#include "vob_schema.h"

namespace morvex {

using namespace vob_detail;

namespace {

// Hyperlinks read per window: a listing asks for batches of a few dozen, and
// one query for many of them costs little more than one for a batch.
constexpr int kWindow = 1024;

// The dbids of the window: the hyperlinks of the type after ?2, at most ?3
// (the text of hyperlinks_of_type()'s page, so one prepared statement serves both).
const char* const kWindowIds = "SELECT dbid FROM hyperlinks WHERE type = ? AND dbid > ? ORDER BY dbid LIMIT ?";

// Each hyperlink of the type with a dbid in (?2, ?3] with its object, its
// from-object when that is of this VOB, the from-object's version (with its
// branch path) and element (the from-object itself or the version's), and
// the creation events (kind ?4) of the hyperlink and of the from-object: a
// row for each pair of them, the latest being kept. Joining the events
// directly costs one look-up each where picking the latest in the query
// would cost two. The type's name is looked up once, not joined to every row.
const char* const kWindowRows =
    "SELECT h.dbid, ho.oid, h.type, '', h.from_vob, h.from_obj, h.to_vob, h.to_obj, h.from_text, h.to_text, "
    "ho.dbid, ho.oid, ho.mtype, ho.name, ho.owner, ho.grp, ho.mode, ho.obsolete, "
    "fo.dbid, fo.oid, fo.mtype, fo.name, fo.owner, fo.grp, fo.mode, fo.obsolete, "
    "v.dbid, v.element, v.branch, v.number, v.predecessor, b.path, v.checkout_view, v.checkout_user, v.reserved, "
    "e.dbid, e.parent, e.path, e.directory, e.eltype, e.main_branch, "
    "he.id, he.object, he.kind, he.operation, he.time, he.user, he.grp, he.host, he.comment, "
    "fe.id, fe.object, fe.kind, fe.operation, fe.time, fe.user, fe.grp, fe.host, fe.comment "
    "FROM hyperlinks h JOIN objects ho ON ho.dbid = h.dbid "
    "LEFT JOIN objects fo ON h.from_vob = '' AND fo.dbid = h.from_obj "
    "LEFT JOIN versions v ON v.dbid = fo.dbid LEFT JOIN branches b ON b.dbid = v.branch "
    "LEFT JOIN elements e ON e.dbid = COALESCE(v.element, fo.dbid) "
    "LEFT JOIN events he ON he.object = h.dbid AND he.kind = ?4 "
    "LEFT JOIN events fe ON h.from_vob = '' AND fe.object = h.from_obj AND fe.kind = ?4 "
    "WHERE h.type = ?1 AND h.dbid > ?2 AND h.dbid <= ?3";

// First columns of each record in a row of kWindowRows.
enum WindowColumn : int {
    kLink = 0,
    kLinkObject = 10,
    kFromObject = 18,
    kFromVersion = 26,
    kBranchPath = 31,
    kFromElement = 35,
    kLinkCreation = 41,
    kFromCreation = 50,
};

}  // namespace

std::optional<IdPage> Vob::window_page(Dbid type, Dbid after, int max) const {
    const std::uint64_t now = db_->snapshot();
    const HyperlinkWindow& w = window_;
    if (now == 0 || now != w.snapshot || type != w.type || after < w.after || max < 1) return std::nullopt;
    auto first = std::upper_bound(w.ids.begin(), w.ids.end(), after);
    auto held = w.ids.end() - first;
    if (held < max && !w.to_end) return std::nullopt;
    IdPage page;
    page.ids.assign(first, first + std::min<std::ptrdiff_t>(held, max));
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

void Vob::read_ahead_hyperlinks(Dbid type, Dbid after, int count) {
    if (!db_->in_read_scope() || count < 1 || window_page(type, after, count)) return;
    // Also opens the scope's read, so the snapshot is known from here on.
    auto type_object = object(type);
    if (!type_object) return;   // as the join with the type would find no row
    const std::uint64_t now = db_->snapshot();
    const int rows = std::max(count, kWindow);
    const auto more = static_cast<std::size_t>(rows);
    hyperlinks_read_.make_room(now, more);
    objects_read_.make_room(now, 2 * more);
    versions_read_.make_room(now, more);
    elements_read_.make_room(now, more);
    creations_read_.make_room(now, 2 * more);

    HyperlinkWindow window{now, type, after, {}, false};
    {
        sql::Stmt ids(*db_, kWindowIds);
        ids.bind(1, type).bind(2, after).bind(3, rows);
        while (ids.step()) window.ids.push_back(ids.int64(0));
    }
    window.to_end = static_cast<int>(window.ids.size()) < rows;
    if (!window.ids.empty()) {
        sql::Stmt s(*db_, kWindowRows);
        s.bind(1, type).bind(2, after).bind(3, window.ids.back()).bind(4, kEvCreate);
        // The latest creation of the object from the row's event at `column`
        // (none: the object has none, as the join left no event for any row).
        auto creation = [&](Dbid object, int column) {
            if (s.is_null(column)) {
                creations_read_.put(now, object, std::nullopt);
                return;
            }
            const auto* known = creations_read_.find(now, object);
            if (known && *known && (*known)->id >= s.int64(column)) return;
            creations_read_.put(now, object, event_from_row(s, column));
        };
        while (s.step()) {
            HyperlinkRecord link = hyperlink_from_row(s, kLink);
            link.type_name = type_object->name;
            const Dbid from = link.from.vob.is_null() ? link.from.dbid : 0;
            name_own_ends(link, info_.replica);
            objects_read_.put(now, link.dbid, object_from_row(s, kLinkObject));
            creation(link.dbid, kLinkCreation);
            if (from) {
                if (!s.is_null(kFromObject)) objects_read_.put(now, from, object_from_row(s, kFromObject));
                if (!s.is_null(kFromVersion) && !s.is_null(kBranchPath))
                    versions_read_.put(now, from, read_version(s, kFromVersion));
                if (!s.is_null(kFromElement)) {
                    ElementRecord element = read_element(s, kFromElement);
                    elements_read_.put(now, element.dbid, std::move(element));
                }
                creation(from, kFromCreation);
            }
            hyperlinks_read_.put(now, link.dbid, std::move(link));
        }
    }
    window_ = std::move(window);
}

}  // namespace morvex
