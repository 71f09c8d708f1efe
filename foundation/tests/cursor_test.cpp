// Cursors over chunked sources: empty sources, full chunks, empty chunks,
// failing fetches, per-item statuses, restarts, supplied items, CursorPtr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/cursor.h"
#include "foundation/gcl_string.h"

namespace {

// A source handing out the given chunks in turn; a chunk of {"!"} makes the
// fetch fail with 1002.
class ScriptedCursor : public GCL_SimpleCursor<GCL_String> {
public:
    ScriptedCursor(unsigned chunk, std::vector<std::vector<std::string>> chunks)
        : GCL_SimpleCursor<GCL_String>(chunk), chunks_(std::move(chunks)) {}
    int fetches = 0;
    int resets = 0;

protected:
    // Rewinds the script but leaves the fetch count running, so a test sees the total over
    // restarts.
    void reset() override {
        ++resets;
        next_ = 0;
    }
    bool fetch(GCL_Status& status) override {
        ++fetches;
        status.set(0);
        // False with status 0 is the plain end of the source; false with a nonzero status is a
        // failed fetch.
        if (next_ >= chunks_.size()) return false;
        const auto& chunk = chunks_[next_++];
        if (chunk.size() == 1 && chunk[0] == "!") {
            status.set(1002);
            return false;
        }
        // An item named bad carries 1001 in its own status only, while the fetch itself still
        // succeeds.
        for (const std::string& item : chunk) deliver(GCL_String(item.c_str()), GCL_Status(item == "bad" ? 1001 : 0));
        return true;
    }

private:
    std::vector<std::vector<std::string>> chunks_;
    size_t next_ = 0;
};

// Joins the items with a space after each and marks those whose own status is nonzero with a star,
// so one string shows both order and failures.
std::string walk(GCL_Cursor<GCL_String>& cursor) {
    std::string seen;
    for (; !cursor.is_done(); cursor.next()) {
        seen += cursor.current()->c_str();
        if (cursor.current_status()->code() != 0) seen += "*";
        seen += " ";
    }
    return seen;
}

TEST(Cursor, WalksChunkedSources) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> chunks;
        const char* seen;
        int fetches;
        int status;
    };
    // A source that ends normally costs one fetch per chunk and one more to learn that nothing is
    // left: three chunks make 4. A failing fetch is the last one, so the chunk after it is never
    // asked for and the count stays 2.
    const Case cases[] = {
        {"empty source", {}, "", 1, 0},
        {"one full chunk", {{"a", "b"}}, "a b ", 2, 0},
        {"two chunks and a short one", {{"a", "b"}, {"c", "d"}, {"e"}}, "a b c d e ", 4, 0},
        {"empty chunk skipped", {{}, {"x"}}, "x ", 3, 0},
        {"item failures go on", {{"a", "bad"}, {"c"}}, "a bad* c ", 3, 0},
        {"failing fetch ends the walk", {{"a", "b"}, {"!"}, {"never"}}, "a b ", 2, 1002},
    };
    for (const Case& c : cases) {
        ScriptedCursor cursor(2, c.chunks);
        EXPECT_EQ(walk(cursor), c.seen) << c.name;
        EXPECT_EQ(cursor.fetches, c.fetches) << c.name;
        EXPECT_EQ(cursor.status().code(), c.status) << c.name;
        EXPECT_EQ(cursor.current(), nullptr) << c.name;
        EXPECT_EQ(cursor.current_status(), nullptr) << c.name;
        EXPECT_FALSE(cursor.next()) << c.name;  // a done cursor stays done
    }
}

TEST(Cursor, FirstRestartsThroughReset) {
    ScriptedCursor cursor(2, {{"a", "b"}, {"c"}});
    EXPECT_EQ(walk(cursor), "a b c ");
    cursor.first();
    // The first walk had already gone through reset once before its first fetch; first() adds the
    // second.
    EXPECT_EQ(cursor.resets, 2);
    EXPECT_EQ(walk(cursor), "a b c ");
}

TEST(Cursor, DefaultFetchFails) {
    // The base class is used directly, so its own fetch runs: the cursor is done from the start
    // and reports 1001.
    GCL_SimpleCursor<GCL_String> cursor(4);
    EXPECT_TRUE(cursor.is_done());
    EXPECT_EQ(cursor.status().code(), 1001);
}

TEST(Cursor, SuppliedItemsAreWalked) {
    GCL_ConcreteSimpleCursor<GCL_String> cursor;
    // The last of the forty items fails, yet the cursor's own status must stay 0, since a failed
    // item does not fail the walk.
    for (int i = 0; i < 40; ++i) cursor.add(GCL_String(std::to_string(i).c_str()), GCL_Status(i == 39 ? 1001 : 0));
    int count = 0;
    for (; !cursor.is_done(); cursor.next()) ++count;
    EXPECT_EQ(count, 40);
    EXPECT_EQ(cursor.status().code(), 0);
    // Restarting must keep the supplied items, as there is no source to fetch them from again.
    cursor.first();
    EXPECT_STREQ(cursor.current()->c_str(), "0");
}

TEST(CursorPtr, OwnsOneCursorOrNone) {
    // Without a cursor the pointer acts as one that is done: null items and status 1001.
    GCL_CursorPtr<GCL_String> none;
    EXPECT_TRUE(none.is_done());
    EXPECT_FALSE(none.next());
    EXPECT_EQ(none.current(), nullptr);
    EXPECT_EQ(none.current_status(), nullptr);
    EXPECT_EQ(none.status().code(), 1001);
    // Nothing to compare here; the call just has to return without a cursor to restart.
    none.first();

    GCL_CursorPtr<GCL_String> owner(new ScriptedCursor(2, {{"a"}}));
    EXPECT_FALSE(owner.is_done());
    EXPECT_STREQ(owner.current()->c_str(), "a");
    // The pointer takes ownership of the raw cursor given to it, so the caller must not delete it.
    owner = new ScriptedCursor(2, {{"b", "c"}});  // the first one is deleted
    std::string seen;
    for (; !owner.is_done(); owner.next()) seen += owner.current()->c_str();
    EXPECT_EQ(seen, "bc");
    EXPECT_EQ(owner.status().code(), 0);
}

}  // namespace
