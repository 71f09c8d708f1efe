// The least a trigger run can cost on this platform: a process that links
// SQLite, opens each store named on its command line and reads one row of it
// (which reads the store's schema), as a trigger run must for the host
// registry, the tag registry, the VOB and the tracker database.
#include <cstdio>

#include <sqlite3.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        bool ok = sqlite3_open_v2(argv[i], &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr) == SQLITE_OK &&
                  sqlite3_step(statement) == SQLITE_ROW;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (!ok) {
            std::fprintf(stderr, "store_floor_probe: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
