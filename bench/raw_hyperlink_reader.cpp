// The hyperlink lister's listing read straight from the VOB store with the
// SQLite library, the peer its timing is compared with:
//
//   raw_hyperlink_reader VOB_DB VIEW_ROOT HLTYPE OUTPUT
//
// Writes to OUTPUT what the lister writes for every hyperlink of the type
// whose from-end is an element or version of the VOB, the pathnames formed
// under VIEW_ROOT: the header line, then one line of eight fields per
// hyperlink in hyperlink order; prints the count line.
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The from-object's data was stored when it was made (a version: checked
// in), else at its first event; the hyperlink's time is that of its making.
const char* const kHyperlinks = R"(
SELECT COALESCE(fe.path, ve.path),
       CASE WHEN v.dbid IS NULL THEN '' ELSE '@@' || b.path || '\' || v.number END,
       o.oid, h.from_text, h.to_text,
       COALESCE((SELECT time FROM events WHERE object = o.dbid AND kind = 1 ORDER BY id DESC LIMIT 1),
                (SELECT time FROM events WHERE object = o.dbid ORDER BY id LIMIT 1)),
       (SELECT time FROM events WHERE object = h.dbid AND kind = 1 ORDER BY id DESC LIMIT 1),
       h.dbid
FROM hyperlinks h
JOIN objects o ON o.dbid = h.from_obj
LEFT JOIN elements fe ON fe.dbid = h.from_obj
LEFT JOIN versions v ON v.dbid = h.from_obj
LEFT JOIN branches b ON b.dbid = v.branch
LEFT JOIN elements ve ON ve.dbid = v.element
WHERE h.type = (SELECT dbid FROM objects WHERE mtype = 16 AND name = ?1) AND h.from_vob = ''
ORDER BY h.dbid)";

int fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "raw_hyperlink_reader: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
    return 1;
}

const char* column_text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string calendar_text(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL) return "unset";
    std::time_t t = static_cast<std::time_t>(sqlite3_column_int64(stmt, column));
    char buffer[64];
    if (!ctime_r(&t, buffer)) return "unset";
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string info(sqlite3* db, const char* name) {
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, "SELECT value FROM info WHERE name = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) value = column_text(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: raw_hyperlink_reader VOB_DB VIEW_ROOT HLTYPE OUTPUT\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return fail(db, "open");
    std::FILE* out = std::fopen(argv[4], "w");
    if (!out) return fail(db, "output");
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(db, "begin");
    std::string tag = info(db, "created_tag"), family = info(db, "family"), replica = info(db, "replica_name");
    std::string vob_root = std::string(argv[2]) + "/" + (tag.size() > 1 ? tag.substr(1) : tag);
    std::fprintf(out, "\n<VOB_TAG: %s,  VOB_ID: %s>\n\n", tag.c_str(), family.c_str());
    std::printf("\n<VOB_TAG: %s,  VOB_ID: %s>\n", tag.c_str(), family.c_str());

    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kHyperlinks, -1, &stmt, nullptr) != SQLITE_OK) return fail(db, "hyperlinks");
    sqlite3_bind_text(stmt, 1, argv[3], -1, SQLITE_STATIC);
    long long total = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string path = column_text(stmt, 0);
        std::fprintf(out, "%s%s%s%s, %s, %s, %s, %s, %s, %s, %s@%lld@%s\n", vob_root.c_str(), path.empty() ? "" : "/",
                     path.c_str(), column_text(stmt, 1), column_text(stmt, 2), replica.c_str(), column_text(stmt, 3),
                     column_text(stmt, 4), calendar_text(stmt, 5).c_str(), calendar_text(stmt, 6).c_str(), argv[3],
                     static_cast<long long>(sqlite3_column_int64(stmt, 7)), tag.c_str());
        ++total;
    }
    if (rc != SQLITE_DONE) return fail(db, "hyperlinks");
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (std::fclose(out) != 0) return fail(nullptr, "output");
    std::printf("\t--->Found: %lld hyperlinks!\n", total);
    return 0;
}
