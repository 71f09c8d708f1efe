// The NX_ containers: the chunk rule, wrap-around, positional edits against a
// model, assignment, the linked stack and its cache, iterators, limit reports.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "foundation/gcl_string.h"
#include "foundation/nx_collection.h"
#include "foundation/nx_stack.h"

namespace {

using IntCollection = NX_TDynamicCollection<int>;

// Reads through the abstract interface, front to back, so one helper serves any NX_TCollection of
// int.
std::deque<int> contents(const NX_TCollection<int>& c) {
    std::deque<int> out;
    for (unsigned i = 0; i < c.Count(); ++i) out.push_back(c.GetAt(i));
    return out;
}

TEST(DynamicCollection, ChunkRuleGrowsAndShrinksInWholeChunks) {
    IntCollection c(4);
    EXPECT_EQ(c.Capacity(), 0u);  // nothing allocated before the first item
    for (int i = 0; i < 4; ++i) c.Append(i);
    EXPECT_EQ(c.Capacity(), 4u);
    c.Append(4);
    EXPECT_EQ(c.Capacity(), 8u);
    EXPECT_EQ(c.Chunks(), 2u);
    // Four of the five items remain and fit one chunk of 4, so the second chunk is given up at
    // once.
    c.Remove(0);
    EXPECT_EQ(c.Capacity(), 4u);
    EXPECT_EQ(contents(c), (std::deque<int>{1, 2, 3, 4}));
    // Three items still need the one chunk, so the capacity stays at 4.
    c.Remove(0);
    EXPECT_EQ(c.Capacity(), 4u);
    while (!c.IsEmpty()) c.Remove(c.Length() - 1);
    EXPECT_EQ(c.Capacity(), 0u);
    // Nine slots take three chunks of 4, hence 12. Resize only makes room; the length stays 0.
    c.Resize(9);
    EXPECT_EQ(c.Capacity(), 12u);
    EXPECT_TRUE(c.IsEmpty());
}

// Resize and SetChunkSize leave the chunk count off the one-chunk steps; the
// next edit must still fit the storage to exactly the chunks its items need.
TEST(DynamicCollection, ChunkCountAfterResizeAndChunkSizeChange) {
    // Each edit starts from the items 0 and 1 in one chunk of 4; chunks and capacity are what must
    // be left afterwards.
    struct Case {
        const char* name;
        void (*edit)(IntCollection&);
        unsigned chunks;
        unsigned capacity;
    };
    // In the first case Resize(20) makes five chunks and Resize(6) goes back to (6 - 1) / 4 + 1 =
    // 2. In the second, two items already sit in one chunk, which stays.
    const Case cases[] = {
        {"resize down to what n items need", [](IntCollection& c) { c.Resize(20); c.Resize(6); }, 2, 8},
        {"resize at or below the length keeps", [](IntCollection& c) { c.Resize(2); }, 1, 4},
        {"remove after a generous resize", [](IntCollection& c) { c.Resize(20); c.Remove(0); }, 1, 4},
        {"remove in a new chunk size", [](IntCollection& c) {
             // Fills two chunks of 4 with the items 0 to 7. After the removal, seven items in
             // chunks of 2 need (7 - 1) / 2 + 1 = 4 chunks, a capacity of 8.
             for (int i = 2; i < 8; ++i) c.Append(i);
             c.SetChunkSize(2);
             c.Remove(0);  // 7 items in chunks of 2
         }, 4, 8},
        {"growth in a new chunk size", [](IntCollection& c) {
             // Eight items fill the capacity of 8 exactly, so the ninth adds one chunk of 2:
             // capacity 10, counted as five chunks of the new size.
             for (int i = 2; i < 8; ++i) c.Append(i);
             c.SetChunkSize(2);
             c.Append(8);  // full: one chunk of the new size
         }, 5, 10},
    };
    for (const Case& c : cases) {
        IntCollection collection(4);
        collection.Append(0);
        collection.Append(1);
        c.edit(collection);
        EXPECT_EQ(collection.Chunks(), c.chunks) << c.name;
        EXPECT_EQ(collection.Capacity(), c.capacity) << c.name;
        // The edits keep the items consecutive, so comparing neighbours finds a lost or misplaced
        // item even where the leading 0 was removed.
        for (unsigned i = 1; i < collection.Length(); ++i) EXPECT_EQ(collection[i], collection[i - 1] + 1) << c.name;
    }
}

TEST(DynamicCollection, PrependWrapsAndPositionalFormsAgree) {
    IntCollection c(4);
    c.Append(1);
    // Insert without a position puts the item in front, Append without one puts it at the end.
    c.Insert(2);
    EXPECT_EQ(c.GetAt(0), 2);
    EXPECT_EQ(c.First(), 2);
    EXPECT_EQ(c.Last(), 1);
    IntCollection a(4), b(4);
    for (int i = 0; i < 3; ++i) {
        // Going in front each time, 10, 11 and 12 end up as 12, 11, 10.
        a.Insert(10 + i, 0);
        b.Insert(10 + i);
    }
    EXPECT_TRUE(a == b);
    // Append with a position places the item after that index, so the last index gives the same
    // result as the plain form.
    a.Append(99, a.Length() - 1);
    b.Append(99);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(contents(a), (std::deque<int>{12, 11, 10, 99}));
}

TEST(DynamicCollection, LocationFindsTheLowerIndex) {
    IntCollection c(8);
    for (int v : {5, 7, 9, 7}) c.Append(v);
    EXPECT_EQ(c.Location(7), 1);
    EXPECT_EQ(c.Location(42), -1);
    // Overwriting the first 7 leaves the one at index 3 as the lowest match.
    c.Replace(1, 42);
    EXPECT_EQ(c.Location(42), 1);
    EXPECT_EQ(c.Location(7), 3);
}

TEST(DynamicCollection, AssignmentKeepsOwnChunkSize) {
    IntCollection big(32), small(8);
    for (int i = 0; i < 20; ++i) big.Append(i);
    small = big;
    EXPECT_EQ(small.Length(), 20u);
    // Twenty items in the target's own chunks of 8 take three chunks, hence 24.
    EXPECT_EQ(small.Capacity(), 24u);
    EXPECT_EQ(small.ChunkSize(), 8u);
    EXPECT_TRUE(small == big);
    IntCollection copy(big);  // the copy constructor takes the other's chunk size
    EXPECT_EQ(copy.ChunkSize(), 32u);
    EXPECT_EQ(copy.Capacity(), 32u);
    // Assignment through the abstract interface: element by element.
    NX_TCollection<int>& as_base = small;
    IntCollection other(2);
    other.Append(7);
    // The single item replaces the twenty that small held, so this path must drop the old contents
    // as well as copy the new.
    as_base = other;
    EXPECT_EQ(contents(small), (std::deque<int>{7}));
    // Assignment must not empty the target before it has noticed that source and target are the
    // same object.
    small = small;
    EXPECT_EQ(contents(small), (std::deque<int>{7}));
}

TEST(DynamicCollection, DefaultConstructedCollectionWorksWithoutChunkSize) {
    IntCollection c;
    for (int i = 0; i < 5; ++i) c.Append(i);  // no division by a zero chunk size
    EXPECT_EQ(c.Length(), 5u);
    IntCollection target;
    target = c;
    EXPECT_EQ(contents(target), contents(c));
    c.SetChunkSize(16);
    c.Append(5);
    // The six items now fit one chunk of the size set late.
    EXPECT_EQ(c.Capacity(), 16u);
}

// Random positional inserts and removals, compared with std::deque: catches
// wrap-around and shorter-side moves going wrong.
TEST(DynamicCollection, MatchesDequeUnderRandomEdits) {
    // A fixed seed repeats the same edits on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (unsigned chunk : {1u, 3u, 8u}) {
        NX_TDynamicCollection<GCL_String> c(chunk);
        std::deque<std::string> model;
        for (int step = 0; step < 4000; ++step) {
            // Of six values, 0 and 1 insert at a position, 2 prepends, 3 appends, and 4 and 5
            // remove. Inserts outnumber removals two to one, so the collection grows over the run.
            const unsigned op = random() % 6;
            const std::string value = std::to_string(step);
            // An empty model forces an insert, which also keeps the removal branch from taking a
            // remainder by zero.
            if (op <= 1 || model.empty()) {
                // The + 1 allows a position equal to the length, which inserts after the last
                // item.
                const unsigned pos = random() % (model.size() + 1);
                c.Insert(GCL_String(value.c_str()), pos);
                model.insert(model.begin() + pos, value);
            } else if (op == 2) {
                c.Insert(GCL_String(value.c_str()));
                model.push_front(value);
            } else if (op == 3) {
                c.Append(GCL_String(value.c_str()));
                model.push_back(value);
            } else {
                const unsigned pos = random() % model.size();
                c.Remove(pos);
                model.erase(model.begin() + pos);
            }
            ASSERT_EQ(c.Length(), model.size());
            // Rounds up: seven items in chunks of 3 need (7 - 1) / 3 + 1 = 3. Empty is handled
            // apart because the unsigned size minus one would wrap.
            const unsigned needed_chunks = model.empty() ? 0 : (model.size() - 1) / chunk + 1;
            ASSERT_GE(c.Chunks(), needed_chunks);
        }
        for (unsigned i = 0; i < model.size(); ++i) ASSERT_EQ(std::string(c[i].c_str()), model[i]) << i;
    }
}

TEST(DynamicCollection, InsertingAnItemOfItself) {
    NX_TDynamicCollection<GCL_String> c(2);
    c.Append(GCL_String("a"));
    c.Append(GCL_String("b"));
    c.Append(c[0]);  // grows while the argument lives in the old storage
    // Three items leave a free slot in the capacity of 4, so this time the argument's own
    // neighbours are moved inside the same storage. The sequence a, b, a becomes a, a, b, a.
    c.Insert(c[2], 1);
    EXPECT_EQ(std::string(c[0].c_str()) + c[1].c_str() + c[2].c_str() + c[3].c_str(), "aaba");
}

TEST(DynamicCollection, ViolatedLimitsAreReported) {
    // A report ends the process with code 1, so each op runs in a death test. The report field is
    // a regular expression matched against stderr, hence the escaped brackets.
    struct Case { const char* name; void (*op)(); const char* report; };
    const Case cases[] = {
        {"index", [] { IntCollection c(4); c.Append(1); (void)c[1]; },
         "EXCEPTION: Range_Error \\(who: NX_TDynamic<>::operator\\[\\], what: index is out of range\\)"},
        {"remove empty", [] { IntCollection c(4); c.Remove(0); },
         "EXCEPTION: Underflow \\(who: NX_TDynamic::Remove, what: object is empty\\)"},
        {"insert beyond", [] { IntCollection c(4); c.Insert(1, 2); }, "who: NX_TDynamic::Insert"},
        {"pop empty", [] { NX_TUnboundedStack<int> s; s.Pop(); }, "Underflow \\(who: NX_TUnbounded::Remove"},
        {"top empty", [] { NX_TUnboundedStack<int> s; (void)s.Top(); }, "who: NX_TUnbounded<>::First\\(\\)"},
    };
    for (const Case& c : cases) EXPECT_EXIT(c.op(), testing::ExitedWithCode(1), c.report) << c.name;
}

TEST(UnboundedStack, PushTopGetAtAndCopies) {
    NX_TUnboundedStack<GCL_String> s;
    s.Push(GCL_String("a"));
    s.Push(GCL_String("b"));
    EXPECT_STREQ(s.Top().c_str(), "b");
    // Index 0 is the top, so the item pushed first has the highest index.
    EXPECT_STREQ(s.GetAt(1).c_str(), "a");
    EXPECT_EQ(s.Depth(), 2u);
    NX_TUnboundedStack<GCL_String> copy(s);
    EXPECT_TRUE(copy == s);
    // Add puts the item under the others, at index 2 here, where Push would have made it the new
    // top.
    copy.Add(GCL_String("bottom"));
    EXPECT_TRUE(copy != s);
    EXPECT_STREQ(copy.GetAt(2).c_str(), "bottom");
    s = copy;
    EXPECT_TRUE(s == copy);
    NX_TStack<GCL_String>& as_base = s;
    // Self-assignment through the base interface must also keep the three items.
    as_base = as_base;
    EXPECT_EQ(s.Count(), 3u);
    s.Pop();
    EXPECT_STREQ(s.Top().c_str(), "a");
}

TEST(UnboundedList, PositionalEditsAndCache) {
    NX_TUnbounded<int> list;
    list.AppendTail(1);
    list.AppendTail(3);
    // The list grows from 1 3 to 1 2 3, then 1 2 3 4, then 1 2 3 4 0, and last gets -1 in front.
    list.Insert(2, 1);
    list.Append(4, 2);
    list.Append(0, 3);  // after the last: appends
    list.Insert(-1, 0);
    std::string walk;
    for (unsigned i = 0; i < list.Count(); ++i) walk += std::to_string(list.GetAt(i)) + " ";
    EXPECT_EQ(walk, "-1 1 2 3 4 0 ");
    // Walking down by index exercises the cached position in the other direction; the digits are
    // added to the same string.
    for (unsigned i = list.Count(); i > 0; --i) walk += std::to_string(list.GetAt(i - 1));  // backwards
    EXPECT_EQ(walk, "-1 1 2 3 4 0 04321-1");
    EXPECT_EQ(list.Location(3), 3);
    // The second argument is where the search starts; the only 3 is at index 3, before it.
    EXPECT_EQ(list.Location(3, 4), -1);
    // Takes the 0 off the end and then the -1 off the front, which leaves 1 2 3 4 for the Replace.
    list.Remove(5);
    list.Remove(0);
    list.Replace(1, 20);
    EXPECT_EQ(list.GetAt(1), 20);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.GetAt(3), 4);
}

TEST(Iterator, WalksCollectionsAndStacks) {
    IntCollection c(4);
    NX_TIterator<int> empty(c);
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.Current(), nullptr);
    for (int v : {1, 2, 3}) c.Append(v);
    NX_TIterator<int> it(c);
    int sum = 0;
    for (; !it.AtEnd(); it.Next()) sum += *it.Current();
    EXPECT_EQ(sum, 6);
    NX_TUnboundedStack<int> s;
    s.Push(1);
    s.Push(2);
    // A stack is walked from the top, so the item pushed last comes first.
    NX_TIterator<int> st(s);
    EXPECT_EQ(*st.Current(), 2);
    EXPECT_TRUE(st.Next());
    EXPECT_EQ(*st.Current(), 1);
    // Next tells whether there is an item to stand on, so stepping off the last one gives false.
    EXPECT_FALSE(st.Next());
}

TEST(Iterator, ChangesItemsInPlace) {
    IntCollection c(2);
    for (int v : {1, 2, 3}) c.Append(v);
    for (NX_TIterator<int> it(c); !it.AtEnd(); it.Next()) *it.Current() *= 10;
    EXPECT_EQ(c.GetAt(0), 10);
    EXPECT_EQ(c.GetAt(2), 30);
    NX_TUnboundedStack<int> s;
    s.Push(1);
    s.Push(2);
    NX_TIterator<int> st(s);
    st.Next();
    *st.Current() = 7;
    EXPECT_EQ(s.GetAt(1), 7);
    EXPECT_EQ(s.Top(), 2);
    EXPECT_FALSE(st.Next());
    EXPECT_EQ(st.Current(), nullptr);
    const NX_TIterator<int>& done = st;
    EXPECT_EQ(done.Current(), nullptr);
}

}  // namespace
