/*
 * Keeps the open cursors in one locked, process-wide table that owns them and maps each to an
 * integer word. Callers hold the word, look the cursor up by it and end its life by closing it.
 */
#include <map>
#include <mutex>

#include "morvex/api_support.h"
#include "morvex/testing.h"

namespace morvex::api {

namespace {
struct CursorTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::unique_ptr<Cursor>> open;
    std::uintptr_t next = 1;
};
CursorTable& table() {
    static CursorTable* t = new CursorTable;   // outlives static destructors that close cursors
    return *t;
}
}  // namespace

// Words start at 1 and count up, so 0 is not handed out and a closed word is not soon reused.
std::uintptr_t open_cursor(std::unique_ptr<Cursor> cursor) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    std::uintptr_t word = t.next++;
    t.open[word] = std::move(cursor);
    return word;
}

// The table keeps ownership: the pointer is good only until close_cursor is called for this word.
Cursor* find_cursor_base(std::uintptr_t word) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(word);
    return it == t.open.end() ? nullptr : it->second.get();
}

bool close_cursor(std::uintptr_t word) {
    // Declared before the lock so that it is destroyed after it: the cursor's destructor runs with
    // the mutex free and may itself use the table.
    std::unique_ptr<Cursor> doomed;
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(word);
    if (it == t.open.end()) return false;
    doomed = std::move(it->second);
    t.open.erase(it);
    return true;
}

}  // namespace morvex::api

extern "C" std::size_t morvex_test_open_cursors(void) {
    auto& t = morvex::api::table();
    std::lock_guard lock(t.mutex);
    return t.open.size();
}
