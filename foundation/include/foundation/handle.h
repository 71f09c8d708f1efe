#pragma once
// Reference-counted bodies and the handles that share them.
//
// Every value of the foundation and object libraries that is passed around
// is a small handle over a body. A body counts the handles that hold it and
// deletes itself when the last one lets go; a handle retains the body it
// takes and releases it when it lets go, and never deletes a body itself.
// Counts are plain integers: handles and bodies are used by one thread.
#include <ostream>
#include <utility>

class GCL_Body {
public:
    GCL_Body() = default;
    GCL_Body(const GCL_Body&) = delete;
    GCL_Body& operator=(const GCL_Body&) = delete;
    virtual ~GCL_Body() = default;

    virtual void retain() { ++refcount_; }
    // Count - 1; the release that takes the count from 1 to 0 deletes the body.
    virtual void release() {
        if (--refcount_ <= 0) delete this;
    }
    virtual int refcount() const { return refcount_; }
    virtual bool is_null() const { return true; }
    // Value equality with another body; false for a body of another class.
    virtual bool is_equal(const GCL_Body* other) const = 0;
    // Writes the indentation and "Reference Count: <n>\n".
    virtual std::ostream& print(std::ostream& out) const;

private:
    int refcount_ = 0;
};

class GCL_HandleBase {
public:
    GCL_HandleBase() = default;
    // Takes and retains `body` (null allowed).
    GCL_HandleBase(GCL_Body* body) : body_(body) {
        if (body_) body_->retain();
    }
    GCL_HandleBase(const GCL_HandleBase& other) : body_(other.body_) {
        if (body_) body_->retain();
    }
    GCL_HandleBase(GCL_HandleBase&& other) noexcept : body_(std::exchange(other.body_, nullptr)) {}
    // Releases the body; the one release of every handle class.
    ~GCL_HandleBase() {
        if (body_) body_->release();
    }
    // Shares the other's body; retains before releasing, so self-assignment is safe.
    GCL_HandleBase& operator=(const GCL_HandleBase& other) {
        set_body(other.body_);
        return *this;
    }
    GCL_HandleBase& operator=(GCL_HandleBase&& other) noexcept {
        if (&other != this) {
            GCL_Body* old = std::exchange(body_, std::exchange(other.body_, nullptr));
            if (old) old->release();
        }
        return *this;
    }

    // Same body, or bodies of equal value. A handle without body equals a
    // handle whose body holds the null value (an empty string with or
    // without body, for instance).
    bool operator==(const GCL_HandleBase& other) const {
        if (body_ == other.body_) return true;
        if (!body_) return other.body_->is_null();
        if (!other.body_) return body_->is_null();
        return body_->is_equal(other.body_);
    }
    bool operator!=(const GCL_HandleBase& other) const { return !(*this == other); }

    // True without body, else the body's answer.
    bool is_null() const { return !body_ || body_->is_null(); }
    // Releases the body and holds none.
    void clear() { set_body(nullptr); }
    // The body (not retained for the caller), null when none.
    GCL_Body* body() const { return body_; }

    // The one virtual slot of every handle class (it gives each its type record).
    virtual void handle_type_record() const {}

protected:
    // Retains `body`, releases the old body, stores the new one.
    void set_body(GCL_Body* body) {
        if (body) body->retain();
        GCL_Body* old = body_;
        body_ = body;
        if (old) old->release();
    }

    GCL_Body* body_ = nullptr;
};

// Calls the body's print; writes nothing without body.
std::ostream& operator<<(std::ostream& out, const GCL_HandleBase& handle);

template <class T>
class GCL_Handle : public GCL_HandleBase {
public:
    using rep_type = T;
    GCL_Handle() = default;
    GCL_Handle(T* rep) : GCL_HandleBase(rep) {}
    GCL_Handle(const GCL_Handle&) = default;
    GCL_Handle(GCL_Handle&&) noexcept = default;
    GCL_Handle& operator=(const GCL_Handle&) = default;
    GCL_Handle& operator=(GCL_Handle&&) noexcept = default;
    // Nothing of its own to release: the base's destructor releases once.
    ~GCL_Handle() = default;

    // The body as T, null allowed.
    T* rep() const { return static_cast<T*>(body_); }
    // Retains the new body, releases the old one, stores the new one.
    void set_rep(T* rep) { set_body(rep); }
};

// Reads a handle kept as GCL_HandleBase (in a handle list, say) back as the
// handle class H: the result shares the body when the body is of H's body
// class, and holds no body otherwise (or when `handle` holds none).
template <class H>
H gcl_handle_cast(const GCL_HandleBase& handle) {
    H result;
    result.set_rep(dynamic_cast<typename H::rep_type*>(handle.body()));
    return result;
}
