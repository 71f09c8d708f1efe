#pragma once
// NX_TCollection<T>: the indexed ordered collection interface, and
// NX_TDynamicCollection<T, M>: its realisation over NX_TDynamic<T>.
//
// Elements are held by value, copied with their assignment and compared with
// their operator==. Indexes are 0-based logical positions. Every index must lie
// within the items (Insert and Append positions up to Length()), and
// First/Last/Remove need a non-empty collection; a violation is reported by
// nx::raise_limit (the process ends). Lock and Unlock do nothing: collections
// are used by one thread.
#include <cstddef>

#include "foundation/nx_dynamic.h"

template <class T>
class NX_TCollection {
public:
    virtual ~NX_TCollection() = default;
    // Replaces the items by the other's, in index order.
    virtual NX_TCollection& operator=(const NX_TCollection& other) {
        if (&other == this) return *this;
        Lock();
        RemoveAll();
        for (unsigned i = 0; i < other.Count(); ++i) Add(other.GetAt(i));
        Unlock();
        return *this;
    }
    // Same count and pairwise equal items.
    virtual bool operator==(const NX_TCollection& other) const {
        if (&other == this) return true;
        if (Count() != other.Count()) return false;
        for (unsigned i = 0; i < Count(); ++i)
            if (!(GetAt(i) == other.GetAt(i))) return false;
        return true;
    }
    virtual const T& operator[](unsigned index) const = 0;
    virtual T& operator[](unsigned index) = 0;
    virtual void Clear() = 0;
    virtual void Insert(const T& item, unsigned before) = 0;  // item gets index `before`
    virtual void Insert(const T& item) = 0;                   // item becomes the first
    virtual void Append(const T& item, unsigned after) = 0;   // item gets index `after` + 1
    virtual void Append(const T& item) = 0;                   // item becomes the last
    virtual void Remove(unsigned at) = 0;
    virtual void Replace(unsigned at, const T& item) = 0;
    virtual unsigned Length() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual const T& First() const = 0;
    virtual T& First() = 0;
    virtual const T& Last() const = 0;
    virtual T& Last() = 0;
    // Index of the first item equal to `item`, -1 when none.
    virtual int Location(const T& item) const = 0;
    virtual void RemoveAll() = 0;
    virtual void Add(const T& item) = 0;
    virtual unsigned Count() const = 0;
    virtual const T& GetAt(unsigned index) const = 0;
    virtual void Lock() {}
    virtual void Unlock() {}

    bool operator!=(const NX_TCollection& other) const { return !(*this == other); }

protected:
    NX_TCollection() = default;
    NX_TCollection(const NX_TCollection&) = default;
};

template <class T, class M = NX_CUnmanaged>
class NX_TDynamicCollection : public NX_TCollection<T> {
public:
    // Empty; nothing is allocated until the first item arrives.
    explicit NX_TDynamicCollection(unsigned chunk_size) : storage_(chunk_size) {}
    // Chunk size 0: give it one with SetChunkSize before use (until then the
    // storage counts in chunks of one item).
    NX_TDynamicCollection() : storage_(0) {}
    // The other's chunk size, then its items.
    NX_TDynamicCollection(const NX_TDynamicCollection& other)
        : NX_TCollection<T>(), storage_(other.ChunkSize()) {
        storage_.assign(other.storage_);
    }
    ~NX_TDynamicCollection() override { storage_.Clear(); }

    NX_TDynamicCollection& operator=(const NX_TCollection<T>& other) override {
        NX_TCollection<T>::operator=(other);
        return *this;
    }
    bool operator==(const NX_TCollection<T>& other) const override {
        return NX_TCollection<T>::operator==(other);
    }
    const T& operator[](unsigned i) const override { return storage_.at(i, "NX_TDynamic<>::operator[]"); }
    T& operator[](unsigned i) override { return storage_.at(i, "NX_TDynamic<>::operator[]"); }
    void Clear() override { storage_.Clear(); }
    void Insert(const T& item, unsigned before) override { storage_.insert(before, item, "NX_TDynamic::Insert"); }
    void Insert(const T& item) override { storage_.insert(0, item, "NX_TDynamic::Insert"); }
    void Append(const T& item, unsigned after) override {
        if (storage_.Length() == 0) return Append(item);
        if (after >= storage_.Length()) nx::raise_limit(nx::kRangeError, "NX_TDynamic::Append", nx::kOutOfRange);
        storage_.insert(after + 1, item, "NX_TDynamic::Append");
    }
    void Append(const T& item) override { storage_.insert(storage_.Length(), item, "NX_TDynamic::Append"); }
    void Remove(unsigned at) override { storage_.remove(at, "NX_TDynamic::Remove"); }
    void Replace(unsigned at, const T& item) override { storage_.at(at, "NX_TDynamic::Replace") = item; }
    unsigned Length() const override { return storage_.Length(); }
    bool IsEmpty() const override { return storage_.Length() == 0; }
    const T& First() const override { return storage_.at(0, "NX_TDynamic<>::operator[]"); }
    T& First() override { return storage_.at(0, "NX_TDynamic<>::operator[]"); }
    const T& Last() const override { return storage_.at(storage_.Length() - 1, "NX_TDynamic<>::operator[]"); }
    T& Last() override { return storage_.at(storage_.Length() - 1, "NX_TDynamic<>::operator[]"); }
    int Location(const T& item) const override {
        for (unsigned i = 0; i < storage_.Length(); ++i)
            if (storage_.at(i, "NX_TDynamic::Location") == item) return static_cast<int>(i);
        return -1;
    }
    void RemoveAll() override { storage_.Clear(); }
    void Add(const T& item) override { Append(item); }
    unsigned Count() const override { return storage_.Length(); }
    const T& GetAt(unsigned i) const override { return storage_.at(i, "NX_TDynamic<>::operator[]"); }

    // Storage assignment: the other's items, in whole chunks of the own size.
    virtual NX_TDynamicCollection& operator=(const NX_TDynamicCollection& other) {
        storage_.assign(other.storage_);
        return *this;
    }
    virtual bool operator==(const NX_TDynamicCollection& other) const {
        return NX_TCollection<T>::operator==(other);  // same lengths, pairwise equal items
    }
    virtual void SetChunkSize(unsigned chunk_size) { storage_.SetChunkSize(chunk_size); }
    // Makes room for `n` items (whole chunks) when fewer are held.
    virtual void Resize(unsigned n) { storage_.resize(n); }
    virtual unsigned ChunkSize() const { return storage_.ChunkSize(); }

    bool operator!=(const NX_TDynamicCollection& other) const { return !(*this == other); }
    bool operator!=(const NX_TCollection<T>& other) const { return !(*this == other); }

    // Chunk bookkeeping (whole chunks allocated, chunks x chunk size).
    unsigned Chunks() const { return storage_.Chunks(); }
    unsigned Capacity() const { return storage_.Capacity(); }

    static void* operator new(std::size_t bytes) { return M::allocate(bytes); }
    static void operator delete(void* block) noexcept { M::deallocate(block); }

private:
    NX_TDynamic<T> storage_;
};

// Base of the list classes: a dynamic collection that adds assignment from
// another list of its own class (forwarding to the storage assignment).
template <class T, class Self, class M = NX_CUnmanaged>
class NX_TDynamicList : public NX_TDynamicCollection<T, M> {
public:
    using Base = NX_TDynamicCollection<T, M>;
    explicit NX_TDynamicList(unsigned chunk_size) : Base(chunk_size) {}
    NX_TDynamicList(const NX_TDynamicList& other) : Base(other) {}

    Base& operator=(const NX_TCollection<T>& other) override { return Base::operator=(other); }
    Base& operator=(const Base& other) override { return Base::operator=(other); }
    virtual Self& operator=(const Self& other) {
        Base::operator=(static_cast<const Base&>(other));
        return static_cast<Self&>(*this);
    }
    NX_TDynamicList& operator=(const NX_TDynamicList& other) {
        Base::operator=(static_cast<const Base&>(other));
        return *this;
    }
};
