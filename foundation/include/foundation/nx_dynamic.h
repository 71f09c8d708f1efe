#pragma once
// NX_TDynamic<T>: the array storage of the indexed collections.
//
// Elements live in a circular buffer so that adding and removing at both ends
// is constant time. The storage keeps two sizes:
//  - its chunk bookkeeping (Chunks(), Capacity() = chunks x chunk size), which
//    follows the collection's chunk rule exactly: a full storage grows by one
//    chunk, a removal gives back a chunk as soon as the items fit into one
//    chunk fewer, an assignment fits the other's items into whole own chunks;
//  - its physical buffer, which grows and shrinks geometrically (doubling,
//    halving below a quarter full), so that long runs of appends or removals
//    stay linear instead of copying every item at each chunk boundary.
// Only live elements are constructed; element moves use move assignment.
// Limits (index in range, non-empty for removal) are checked and reported
// through nx::raise_limit.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <new>
#include <utility>

#include "foundation/nx_error.h"

// Storage manager of the containers: plain new and delete, nothing pooled.
struct NX_CUnmanaged {
    static void* allocate(std::size_t bytes) { return ::operator new(bytes); }
    static void deallocate(void* block) noexcept { ::operator delete(block); }
};

template <class T>
class NX_TDynamic {
public:
    explicit NX_TDynamic(unsigned chunk_size = 0) : chunk_size_(chunk_size) {}
    NX_TDynamic(const NX_TDynamic&) = delete;
    NX_TDynamic& operator=(const NX_TDynamic&) = delete;
    ~NX_TDynamic() { Clear(); }

    unsigned Length() const { return length_; }
    unsigned Chunks() const { return chunks_; }
    unsigned Capacity() const { return capacity_; }
    unsigned ChunkSize() const { return chunk_size_; }
    // Later growth uses the new size; the present chunk count stays.
    void SetChunkSize(unsigned chunk_size) { chunk_size_ = chunk_size; }

    const T& at(unsigned i, const char* who) const {
        if (i >= length_) nx::raise_limit(nx::kRangeError, who, nx::kOutOfRange);
        return slot(i);
    }
    T& at(unsigned i, const char* who) {
        if (i >= length_) nx::raise_limit(nx::kRangeError, who, nx::kOutOfRange);
        return slot(i);
    }

    // Destroys every element and frees the buffer.
    void Clear() {
        destroy_all();
        release_buffer();
        set_chunks(0);
    }

    // Inserts `item` so that it becomes logical index `pos` (0..Length()).
    void insert(unsigned pos, const T& item, const char* who) {
        if (pos > length_) nx::raise_limit(nx::kRangeError, who, nx::kOutOfRange);
        T copy(item);  // `item` may be an element of this very storage
        grow_for(length_ + 1);
        const unsigned mask = physical_ - 1;
        if (pos == length_) {
            std::construct_at(&slots_[(head_ + length_) & mask], std::move(copy));
        } else if (pos == 0) {
            head_ = (head_ + mask) & mask;
            std::construct_at(&slots_[head_], std::move(copy));
        } else if (pos < length_ - pos) {
            // The front part is shorter: move it one slot towards the front.
            unsigned new_head = (head_ + mask) & mask;
            std::construct_at(&slots_[new_head], std::move(slots_[head_]));
            head_ = new_head;
            for (unsigned i = 1; i < pos; ++i) slot(i) = std::move(slot(i + 1));
            slot(pos) = std::move(copy);
        } else {
            // The back part is shorter: move it one slot towards the end.
            std::construct_at(&slots_[(head_ + length_) & mask], std::move(slot(length_ - 1)));
            for (unsigned i = length_ - 1; i > pos; --i) slot(i) = std::move(slot(i - 1));
            slot(pos) = std::move(copy);
        }
        ++length_;
        if (length_ > capacity_) add_chunk();  // a full storage grows by one chunk
    }

    // Removes the element at logical index `pos`.
    void remove(unsigned pos, const char* who) {
        if (length_ == 0) nx::raise_limit(nx::kUnderflow, who, nx::kEmpty);
        if (pos >= length_) nx::raise_limit(nx::kRangeError, who, nx::kOutOfRange);
        const unsigned mask = physical_ - 1;
        if (pos < length_ - 1 - pos) {
            for (unsigned i = pos; i > 0; --i) slot(i) = std::move(slot(i - 1));
            std::destroy_at(&slots_[head_]);
            head_ = (head_ + 1) & mask;
        } else {
            for (unsigned i = pos; i + 1 < length_; ++i) slot(i) = std::move(slot(i + 1));
            std::destroy_at(&slot(length_ - 1));
        }
        --length_;
        // The storage is fitted to the remaining items: a chunk goes as soon
        // as they fit into one chunk fewer (several after a generous Resize).
        if (length_ == 0) {
            set_chunks(0);
            head_ = 0;
        } else if (capacity_ - length_ >= effective_chunk()) {
            if (capacity_ == chunks_ * effective_chunk() && capacity_ - length_ < 2 * effective_chunk()) drop_chunk();
            else fit_chunks(length_);
        } else if (capacity_ != chunks_ * effective_chunk()) {
            fit_chunks(length_);  // counted in an earlier chunk size
        }
        shrink_if_sparse();
    }

    // When fewer than `n` items are held: exactly the whole chunks that `n`
    // items need (more or fewer than now), keeping the items.
    void resize(unsigned n) {
        if (length_ >= n) return;
        fit_chunks(n);
        reserve_physical(n);
    }

    // Storage assignment: the other's items in order, fitted into whole chunks
    // of this storage's own chunk size.
    void assign(const NX_TDynamic& other) {
        if (&other == this) return;
        destroy_all();
        set_chunks(chunks_for(other.length_));
        if (other.length_ == 0) {
            release_buffer();
            return;
        }
        if (physical_ < other.length_) {
            release_buffer();
            reserve_physical(other.length_);
        }
        head_ = 0;
        for (unsigned i = 0; i < other.length_; ++i) std::construct_at(&slots_[i], other.slot(i));
        length_ = other.length_;
    }

private:
    T& slot(unsigned i) { return slots_[(head_ + i) & (physical_ - 1)]; }
    const T& slot(unsigned i) const { return slots_[(head_ + i) & (physical_ - 1)]; }

    // Whole chunks needed for `n` items; a collection without a chunk size
    // (default-constructed, not yet given one) counts in chunks of one item.
    unsigned effective_chunk() const { return chunk_size_ == 0 ? 1 : chunk_size_; }
    unsigned chunks_for(unsigned n) const { return n == 0 ? 0 : (n - 1) / effective_chunk() + 1; }
    // Single steps without a division: the common case of every add and removal.
    void add_chunk() {
        if (capacity_ != chunks_ * effective_chunk()) return set_chunks(chunks_for(length_));
        ++chunks_;
        capacity_ += effective_chunk();
    }
    void drop_chunk() {
        if (capacity_ != chunks_ * effective_chunk()) return set_chunks(chunks_for(length_));
        --chunks_;
        capacity_ -= effective_chunk();
    }

    // The chunks `n` items need, when that differs from the present count
    // (an equal count keeps the allocation as it is).
    void fit_chunks(unsigned n) {
        const unsigned chunks = chunks_for(n);
        if (chunks != chunks_) set_chunks(chunks);
    }

    void set_chunks(unsigned chunks) {
        chunks_ = chunks;
        capacity_ = chunks * effective_chunk();
    }

    void grow_for(unsigned needed) {
        if (needed <= physical_) return;
        unsigned target = physical_ == 0 ? 8 : physical_ * 2;
        while (target < needed) target *= 2;
        move_to_buffer(target);
    }

    void reserve_physical(unsigned n) {
        if (n <= physical_) return;
        unsigned target = 8;
        while (target < n) target *= 2;
        move_to_buffer(target);
    }

    void shrink_if_sparse() {
        if (physical_ > 16 && length_ < physical_ / 4) move_to_buffer(physical_ / 2);
    }

    // Moves the elements, straightened, into a new buffer of `target` slots.
    void move_to_buffer(unsigned target) {
        T* fresh = static_cast<T*>(NX_CUnmanaged::allocate(sizeof(T) * target));
        if constexpr (std::is_trivially_copyable_v<T>) {
            // The two runs of the ring (head to the buffer's end, then its start).
            const unsigned first_run = std::min(length_, physical_ - head_);
            if (length_) std::memcpy(fresh, slots_ + head_, sizeof(T) * first_run);
            if (length_ > first_run) std::memcpy(fresh + first_run, slots_, sizeof(T) * (length_ - first_run));
        } else {
            for (unsigned i = 0; i < length_; ++i) {
                std::construct_at(&fresh[i], std::move(slot(i)));
                std::destroy_at(&slot(i));
            }
        }
        if (slots_) NX_CUnmanaged::deallocate(slots_);
        slots_ = fresh;
        physical_ = target;
        head_ = 0;
    }

    void destroy_all() {
        for (unsigned i = 0; i < length_; ++i) std::destroy_at(&slot(i));
        length_ = 0;
        head_ = 0;
    }

    void release_buffer() {
        if (slots_) NX_CUnmanaged::deallocate(slots_);
        slots_ = nullptr;
        physical_ = 0;
        head_ = 0;
    }

    T* slots_ = nullptr;
    unsigned physical_ = 0;  // buffer slots: 0 or a power of two
    unsigned head_ = 0;      // buffer index of logical index 0
    unsigned length_ = 0;
    unsigned chunks_ = 0;
    unsigned capacity_ = 0;  // chunks_ x the chunk size they were counted in
    unsigned chunk_size_ = 0;
};
