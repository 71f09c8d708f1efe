// The query wizard's search read straight from the stores with the SQLite
// library, the peer its timing is compared with:
//
//   raw_search_reader VOB_DB TRACKER_DB BASE_LABEL FINAL_LABEL
//
// Opens the VOB store with the tracker store attached and prints what the
// wizard's results list shows for the whole VOB between the two labels, one
// request a line in the order the search meets them: "id|occurrences|size|
// headline" (the versions after the base label up to the final label on the
// same branch, each CrmRequest hyperlink's to-text counted; the size is the
// number of objects in the request's change set).
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Row {
    std::string id;
    int occurrences = 0;
};

// Driven from the base labels (CROSS JOIN keeps the order written): each
// element's versions between its two labels, then their hyperlinks.
const char* const kLinkedVersions = R"(
SELECT h.to_text
FROM labels lb
CROSS JOIN elements e ON e.dbid = lb.element
CROSS JOIN versions vb ON vb.dbid = lb.version
CROSS JOIN labels lf ON lf.element = lb.element
 AND lf.lbtype = (SELECT dbid FROM objects WHERE mtype = 20 AND name = ?2)
CROSS JOIN versions vf ON vf.dbid = lf.version AND vf.branch = vb.branch
CROSS JOIN versions v ON v.branch = vb.branch AND v.number > vb.number AND v.number <= vf.number
CROSS JOIN hyperlinks h ON h.from_obj = v.dbid AND h.from_vob = ''
 AND h.type = (SELECT dbid FROM objects WHERE mtype = 16 AND name = 'CrmRequest')
WHERE lb.lbtype = (SELECT dbid FROM objects WHERE mtype = 20 AND name = ?1)
ORDER BY e.path, v.number, h.dbid)";

const char* const kRequests = R"(
SELECT r.display_name, COALESCE(hl.value, ''),
       (SELECT COUNT(*) FROM t.list_values l WHERE l.dbid = cs.dbid AND l.field = 'objects')
FROM t.records r
LEFT JOIN t.field_values hl ON hl.dbid = r.dbid AND hl.field = 'headline'
LEFT JOIN t.field_values cv ON cv.dbid = r.dbid AND cv.field = 'mx_change_set'
LEFT JOIN t.records cs ON cs.record_type = 'mx_change_set' AND cs.display_name = cv.value AND cs.committed = 1
WHERE r.record_type = 'defect' AND r.committed = 1)";

int fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "raw_search_reader: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
    return 1;
}

const char* column_text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: raw_search_reader VOB_DB TRACKER_DB BASE_LABEL FINAL_LABEL\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return fail(db, "open");
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(db, "ATTACH ?1 AS t", -1, &attach, nullptr) != SQLITE_OK) return fail(db, "attach");
    sqlite3_bind_text(attach, 1, argv[2], -1, SQLITE_STATIC);
    if (sqlite3_step(attach) != SQLITE_DONE) return fail(db, "attach");
    sqlite3_finalize(attach);
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(db, "begin");

    std::vector<Row> rows;
    std::unordered_map<std::string, std::size_t> index;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kLinkedVersions, -1, &stmt, nullptr) != SQLITE_OK) return fail(db, "versions");
    sqlite3_bind_text(stmt, 1, argv[3], -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, argv[4], -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string id = column_text(stmt, 0);
        auto [at, added] = index.try_emplace(id, rows.size());
        if (added) rows.push_back({id, 0});
        ++rows[at->second].occurrences;
    }
    if (rc != SQLITE_DONE) return fail(db, "versions");
    sqlite3_finalize(stmt);

    struct Request {
        std::string headline;
        int size = 0;
    };
    std::unordered_map<std::string, Request> requests;
    if (sqlite3_prepare_v2(db, kRequests, -1, &stmt, nullptr) != SQLITE_OK) return fail(db, "requests");
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        requests[column_text(stmt, 0)] = {column_text(stmt, 1), sqlite3_column_int(stmt, 2)};
    if (rc != SQLITE_DONE) return fail(db, "requests");
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    for (const Row& row : rows) {
        auto request = requests.find(row.id);
        if (request == requests.end())
            std::printf("%s|%d|Unavailable|\n", row.id.c_str(), row.occurrences);
        else
            std::printf("%s|%d|%d|%s\n", row.id.c_str(), row.occurrences, request->second.size,
                        request->second.headline.c_str());
    }
    return 0;
}
