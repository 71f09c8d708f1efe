#pragma once
// NX_TUnbounded<T>: a doubly linked list that remembers the last node it
// located, so walking by index forwards or backwards costs one step per call;
// NX_TStack<T>: the stack interface, realised by NX_TUnboundedStack<T, M>
// over the linked list (the head is the top, index 0).
//
// Indexes must lie within the items and Top/Pop need a non-empty stack;
// a violation is reported by nx::raise_limit (the process ends).
#include "foundation/nx_collection.h"

template <class T>
class NX_TUnbounded {
public:
    NX_TUnbounded() = default;
    // The member initialisers run before this body, so the Clear inside assign finds a valid empty
    // list.
    NX_TUnbounded(const NX_TUnbounded& other) { assign(other); }
    NX_TUnbounded& operator=(const NX_TUnbounded& other) {
        assign(other);
        return *this;
    }
    ~NX_TUnbounded() { Clear(); }

    unsigned Count() const { return count_; }

    void Clear() {
        Node* node = head_;
        while (node) {
            // The link is read before the delete, because the node's memory is gone afterwards.
            Node* next = node->next;
            delete node;
            node = next;
        }
        head_ = tail_ = cached_ = nullptr;
        count_ = 0;
        cached_index_ = -1;
    }

    void InsertHead(const T& item) {
        Node* node = new Node{item, nullptr, head_};
        if (head_) head_->previous = node; else tail_ = node;
        head_ = node;
        ++count_;
        // Each older item has just moved up by one index, so an old cache entry would be off by
        // one; the new node at index 0 is a correct pair.
        cached_ = node;
        cached_index_ = 0;
    }

    void AppendTail(const T& item) {
        Node* node = new Node{item, tail_, nullptr};
        if (tail_) tail_->next = node; else head_ = node;
        tail_ = node;
        cached_ = node;
        // Taken before the count goes up: with 3 items the new tail gets index 3.
        cached_index_ = static_cast<int>(count_);
        ++count_;
    }

    // Inserts `item` so that it gets index `before` (0..Count()).
    void Insert(const T& item, unsigned before) {
        if (before > count_) nx::raise_limit(nx::kRangeError, "NX_TUnbounded::Insert", nx::kOutOfRange);
        if (count_ == 0 || before == 0) return InsertHead(item);
        if (before == count_) return AppendTail(item);
        // Here `before` lies in 1..Count()-1, so the located node has a predecessor and the links
        // below need no null tests. For a, b, c and Insert(x, 1), b is located and x goes between
        // a and b.
        Node* at = locate(before, "NX_TUnbounded::Insert");
        Node* node = new Node{item, at->previous, at};
        at->previous->next = node;
        at->previous = node;
        ++count_;
        cached_ = node;
        cached_index_ = static_cast<int>(before);
    }

    // Inserts `item` behind index `after` (after == Count() appends too).
    void Append(const T& item, unsigned after) {
        // With 3 items, `after` 2 or 3 appends at the tail, 4 is reported, and 0 or 1 goes on to
        // the linking below. An empty list accepts whatever index it is given. The largest
        // unsigned value wraps to 0 in the sum, and locate then rejects it.
        if (count_ == 0 || after + 1 >= count_) {
            if (count_ != 0 && after > count_)
                nx::raise_limit(nx::kRangeError, "NX_TUnbounded::Append", nx::kOutOfRange);
            return AppendTail(item);
        }
        Node* at = locate(after, "NX_TUnbounded::Append");
        Node* node = new Node{item, at, at->next};
        at->next->previous = node;
        at->next = node;
        ++count_;
        cached_ = node;
        cached_index_ = static_cast<int>(after) + 1;
    }

    void Remove(unsigned at) {
        // Tested before the range, so an empty list reports Underflow rather than Range_Error.
        if (count_ == 0) nx::raise_limit(nx::kUnderflow, "NX_TUnbounded::Remove", nx::kEmpty);
        if (at >= count_) nx::raise_limit(nx::kRangeError, "NX_TUnbounded::Remove", nx::kOutOfRange);
        if (count_ == 1) return Clear();
        Node* node = locate(at, "NX_TUnbounded::Remove");
        if (node->previous) node->previous->next = node->next; else head_ = node->next;
        if (node->next) node->next->previous = node->previous; else tail_ = node->previous;
        // The cache must leave the node before it is deleted. Removing index 1 of a, b, c caches
        // c, and locate has already set the cached index to 1; removing index 2 caches b and needs
        // the index lowered to 1.
        if (node->next) {
            cached_ = node->next;  // same index
        } else {
            cached_ = node->previous;
            cached_index_ = static_cast<int>(at) - 1;
        }
        delete node;
        --count_;
    }

    T& GetAt(unsigned index) { return locate(index, "NX_TUnbounded<>::operator[]")->item; }
    const T& GetAt(unsigned index) const {
        // The cast lets a const read move the cache. Reading therefore writes to the list, and two
        // threads must not read the same list at once.
        return const_cast<NX_TUnbounded*>(this)->locate(index, "NX_TUnbounded<>::operator[]")->item;
    }
    T& First() {
        if (!head_) nx::raise_limit(nx::kUnderflow, "NX_TUnbounded<>::First()", nx::kEmpty);
        return head_->item;
    }
    const T& First() const { return const_cast<NX_TUnbounded*>(this)->First(); }

    void Replace(unsigned at, const T& item) { locate(at, "NX_TDynamic::Replace")->item = item; }

    // Index of the first item equal to `item` at or after `from`, -1 when none.
    int Location(const T& item, unsigned from = 0) {
        // A start beyond the items counts as "not found" here, while locate would end the process.
        if (from >= count_) return -1;
        Node* node = locate(from, "NX_TUnbounded::Location");
        for (unsigned i = from; node; ++i, node = node->next) {
            if (node->item == item) {
                // Caching the hit makes a following GetAt, Remove or search from the next index
                // start at most one step away.
                cached_ = node;
                cached_index_ = static_cast<int>(i);
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    bool equals(const NX_TUnbounded& other) const {
        if (&other == this) return true;
        if (count_ != other.count_) return false;
        // The counts are equal at this point, so `b` cannot run out before `a`. The walk leaves
        // both caches alone.
        for (Node *a = head_, *b = other.head_; a; a = a->next, b = b->next)
            if (!(a->item == b->item)) return false;
        return true;
    }

private:
    struct Node {
        T item;
        Node* previous;
        Node* next;
    };

    void assign(const NX_TUnbounded& other) {
        // Without this test, Clear would destroy the very items about to be copied.
        if (&other == this) return;
        Clear();
        // Walks from tail to head because each insert goes in front: a, b, c is copied as c, then
        // b, then a, which restores the order.
        for (Node* node = other.tail_; node; node = node->previous) InsertHead(node->item);
    }

    // The node at `index`, a step from the cache when it is next to it.
    Node* locate(unsigned index, const char* who) {
        if (index >= count_) nx::raise_limit(nx::kRangeError, who, nx::kOutOfRange);
        const int i = static_cast<int>(index);
        Node* node = nullptr;
        // With the cache at index 2, requests for 1, 2 and 3 are served from it, while 4 is walked
        // from the head in four steps. The null test matters because the empty state's index of -1
        // would otherwise count as a neighbour of index 0.
        if (cached_ && i == cached_index_) {
            node = cached_;
        } else if (cached_ && i == cached_index_ + 1 && cached_->next) {
            node = cached_->next;
        } else if (cached_ && i == cached_index_ - 1 && cached_->previous) {
            node = cached_->previous;
        } else {
            node = head_;
            for (int k = 0; k < i; ++k) node = node->next;
        }
        cached_ = node;
        cached_index_ = i;
        return node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    unsigned count_ = 0;
    // Null with index -1 when the list is empty; otherwise a live node whose position is
    // cached_index_. Code that relinks nodes must set both.
    Node* cached_ = nullptr;
    int cached_index_ = -1;
};

template <class T>
class NX_TStack {
public:
    virtual ~NX_TStack() = default;
    // Replaces the items by the other's, top first.
    virtual NX_TStack& operator=(const NX_TStack& other) {
        if (&other == this) return *this;
        // Lock is not a const member, hence the cast on the source.
        const_cast<NX_TStack&>(other).Lock();
        RemoveAll();
        // Add places items at the bottom, so reading from the top down keeps the order; Push would
        // reverse it.
        for (unsigned i = 0; i < other.Count(); ++i) Add(other.GetAt(i));
        const_cast<NX_TStack&>(other).Unlock();
        return *this;
    }
    virtual bool operator==(const NX_TStack& other) const {
        if (&other == this) return true;
        if (Count() != other.Count()) return false;
        for (unsigned i = 0; i < Count(); ++i)
            if (!(GetAt(i) == other.GetAt(i))) return false;
        return true;
    }
    virtual void Clear() = 0;
    virtual void Push(const T& item) = 0;  // becomes the top
    virtual void Pop() = 0;                // removes the top
    virtual unsigned Depth() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual const T& Top() const = 0;
    virtual T& Top() = 0;
    virtual void RemoveAll() = 0;
    virtual void Add(const T& item) = 0;  // appends at the bottom
    virtual unsigned Count() const = 0;
    virtual const T& GetAt(unsigned index) const = 0;  // 0 = top
    virtual void Lock() {}
    virtual void Unlock() {}

    bool operator!=(const NX_TStack& other) const { return !(*this == other); }

protected:
    NX_TStack() = default;
    NX_TStack(const NX_TStack&) = default;
};

template <class T, class M = NX_CUnmanaged>
class NX_TUnboundedStack : public NX_TStack<T> {
public:
    NX_TUnboundedStack() = default;
    NX_TUnboundedStack(const NX_TUnboundedStack& other) : NX_TStack<T>(), list_(other.list_) {}
    ~NX_TUnboundedStack() override = default;

    NX_TUnboundedStack& operator=(const NX_TStack<T>& other) override {
        NX_TStack<T>::operator=(other);
        return *this;
    }
    bool operator==(const NX_TStack<T>& other) const override { return NX_TStack<T>::operator==(other); }
    void Clear() override { list_.Clear(); }
    void Push(const T& item) override { list_.InsertHead(item); }
    // Reports Underflow on an empty stack, through Remove. References obtained from Top are
    // invalid afterwards.
    void Pop() override { list_.Remove(0); }
    unsigned Depth() const override { return list_.Count(); }
    bool IsEmpty() const override { return list_.Count() == 0; }
    const T& Top() const override { return list_.First(); }
    T& Top() override { return list_.First(); }
    void RemoveAll() override { list_.Clear(); }
    void Add(const T& item) override { list_.AppendTail(item); }
    unsigned Count() const override { return list_.Count(); }
    const T& GetAt(unsigned index) const override { return list_.GetAt(index); }
    // Storage assignment.
    virtual NX_TUnboundedStack& operator=(const NX_TUnboundedStack& other) {
        // Copies node by node inside the list, without the virtual Count, GetAt and Add calls that
        // the other assignment makes.
        list_ = other.list_;
        return *this;
    }
    virtual bool operator==(const NX_TUnboundedStack& other) const { return list_.equals(other.list_); }

    bool operator!=(const NX_TUnboundedStack& other) const { return !(*this == other); }
    bool operator!=(const NX_TStack<T>& other) const { return !(*this == other); }

    // Applies to the stack object itself; the list's nodes come from plain new.
    static void* operator new(std::size_t bytes) { return M::allocate(bytes); }
    static void operator delete(void* block) noexcept { M::deallocate(block); }

private:
    NX_TUnbounded<T> list_;
};

// Walks a collection or a stack by index (through its Count and GetAt); the
// mutable Current lets the walk change the items in place.
template <class T>
class NX_TIterator {
public:
    explicit NX_TIterator(NX_TCollection<T>& c)
        : container_(&c),
          count_([](void* p) { return static_cast<NX_TCollection<T>*>(p)->Count(); }),
          get_([](void* p, unsigned i) -> T& { return (*static_cast<NX_TCollection<T>*>(p))[i]; }) {
        Reset();
    }
    // A stack hands out its items read-only, but they are its own objects:
    // one given to the iterator as mutable may be changed through it.
    explicit NX_TIterator(NX_TStack<T>& s)
        : container_(&s),
          count_([](void* p) { return static_cast<NX_TStack<T>*>(p)->Count(); }),
          get_([](void* p, unsigned i) -> T& { return const_cast<T&>(static_cast<NX_TStack<T>*>(p)->GetAt(i)); }) {
        Reset();
    }
    // Index 0, or -1 when the container has no items.
    void Reset() { index_ = count_(container_) == 0 ? -1 : 0; }
    bool AtEnd() const { return index_ < 0 || static_cast<unsigned>(index_) >= count_(container_); }
    // The current item, null when done; valid until the container changes.
    const T* Current() const { return AtEnd() ? nullptr : &get_(container_, static_cast<unsigned>(index_)); }
    T* Current() { return AtEnd() ? nullptr : &get_(container_, static_cast<unsigned>(index_)); }
    // Steps on; true while the new index is within the items.
    bool Next() {
        ++index_;
        return !AtEnd();
    }

private:
    void* container_;
    unsigned (*count_)(void*);
    T& (*get_)(void*, unsigned);
    int index_ = -1;
};
