#pragma once
// Per-parameter storage of one late-bound call: inline for the few
// parameters members have, on the heap only for longer lists, so a call
// allocates nothing on its way to the member.
#include <cstddef>
#include <memory>

namespace com::detail {

template <class T, std::size_t Inline = 8>
class CallBuffer {
public:
    explicit CallBuffer(std::size_t size) : size_(size) {
        if (size > Inline) heap_ = std::make_unique<T[]>(size);
    }
    CallBuffer(std::size_t size, const T& fill) : CallBuffer(size) {
        for (std::size_t k = 0; k < size; ++k) data()[k] = fill;
    }
    CallBuffer(const CallBuffer&) = delete;
    CallBuffer& operator=(const CallBuffer&) = delete;

    T* data() { return heap_ ? heap_.get() : inline_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t k) { return data()[k]; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }

private:
    std::size_t size_;
    T inline_[Inline]{};
    std::unique_ptr<T[]> heap_;
};

}  // namespace com::detail
