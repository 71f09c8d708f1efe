#pragma once
// Cursors: walk a sequence of handles that a source hands out in chunks,
// holding at most one chunk. Each item comes with a status of its own; the
// cursor's own status is the result of the last fetch.
//
// Every user walks a cursor the same way:
//   for (; !cursor.is_done(); cursor.next()) use(*cursor.current(), *cursor.current_status());
// The first is_done starts the cursor. current() and current_status() point
// into the chunk and stay valid until the next next(), first() or the end of
// the cursor.
#include "foundation/nx_collection.h"
#include "foundation/status.h"

template <class T>
class GCL_Cursor {
public:
    explicit GCL_Cursor(unsigned chunk) : chunk_(chunk) {}
    virtual ~GCL_Cursor() = default;
    GCL_Cursor(const GCL_Cursor&) = delete;
    GCL_Cursor& operator=(const GCL_Cursor&) = delete;

    // Starts (or restarts) the walk.
    virtual void first() = 0;
    // Steps on; true while an item is current.
    virtual bool next() = 0;
    virtual bool is_done() = 0;
    // The current item, null when done.
    virtual T* current() = 0;
    virtual const T* current() const = 0;
    // The current item's status, null when done.
    virtual const GCL_Status* current_status() = 0;
    virtual const GCL_Status& status() const = 0;

    unsigned chunk() const { return chunk_; }
    void set_chunk(unsigned chunk) { chunk_ = chunk; }

private:
    unsigned chunk_;
};

template <class T>
class GCL_SimpleCursor : public GCL_Cursor<T> {
public:
    explicit GCL_SimpleCursor(unsigned chunk) : GCL_Cursor<T>(chunk), items(chunk), item_statuses(chunk) {}

    void first() override {
        reset();
        started_ = true;
        index_ = 0;
        cursor_status.clear();
        items.Clear();
        item_statuses.Clear();
        refill();
    }
    bool is_done() override {
        if (!started_) first();
        return exhausted_ || cursor_status.code() != 0;
    }
    bool next() override {
        if (!is_done()) {
            ++index_;
            if (index_ >= items.Length()) {
                items.Clear();
                item_statuses.Clear();
                index_ = 0;
                refill();
            }
        }
        return !is_done();
    }
    T* current() override { return is_done() ? nullptr : &items[index_]; }
    const T* current() const override { return const_cast<GCL_SimpleCursor*>(this)->current(); }
    const GCL_Status* current_status() override { return is_done() ? nullptr : &item_statuses[index_]; }
    const GCL_Status& status() const override { return cursor_status; }

protected:
    // Called by first() before the walk starts again; the default does nothing.
    virtual void reset() {}
    // Appends the next up to chunk() items with deliver(), sets `status` to
    // the source's result and returns true; returns false (delivering
    // nothing) at the end of the source or when it failed. An empty chunk
    // with true makes the cursor fetch again. The default fails with 1001.
    virtual bool fetch(GCL_Status& status) {
        status.set(1001);
        return false;
    }

    // One item of the chunk being fetched, with its own status.
    void deliver(const T& item, const GCL_Status& item_status) {
        items.Append(item);
        item_statuses.Append(item_status);
    }

    NX_TDynamicCollection<T> items;                // the current chunk
    NX_TDynamicCollection<GCL_Status> item_statuses;  // parallel to items
    GCL_Status cursor_status;                      // result of the last fetch

private:
    // Fetches until a chunk with items arrives or the walk is over.
    void refill() {
        do {
            exhausted_ = !fetch(cursor_status);
        } while (!exhausted_ && cursor_status.code() == 0 && items.Length() == 0);
    }

    bool started_ = false;
    bool exhausted_ = false;
    unsigned index_ = 0;
};

// A cursor over items supplied beforehand with add(): each walk delivers
// them in chunks of 32.
template <class T>
class GCL_ConcreteSimpleCursor : public GCL_SimpleCursor<T> {
public:
    GCL_ConcreteSimpleCursor() : GCL_SimpleCursor<T>(32), supplied_(32), supplied_statuses_(32) {}

    void add(const T& item, const GCL_Status& item_status) {
        supplied_.Append(item);
        supplied_statuses_.Append(item_status);
    }

protected:
    void reset() override { next_supplied_ = 0; }
    bool fetch(GCL_Status&) override {
        if (next_supplied_ >= supplied_.Length()) return false;
        for (unsigned n = 0; n < this->chunk() && next_supplied_ < supplied_.Length(); ++n, ++next_supplied_)
            this->deliver(supplied_[next_supplied_], supplied_statuses_[next_supplied_]);
        return true;
    }

private:
    NX_TDynamicCollection<T> supplied_;
    NX_TDynamicCollection<GCL_Status> supplied_statuses_;
    unsigned next_supplied_ = 0;
};

// Owns one cursor (or none). Without a cursor, is_done is true, next false,
// current and current_status null, and status 1001.
template <class T>
class GCL_CursorPtr {
public:
    GCL_CursorPtr() = default;
    explicit GCL_CursorPtr(GCL_Cursor<T>* cursor) : cursor_(cursor) {}
    ~GCL_CursorPtr() { delete cursor_; }
    GCL_CursorPtr(const GCL_CursorPtr&) = delete;
    GCL_CursorPtr& operator=(const GCL_CursorPtr&) = delete;
    // Deletes the old cursor first, then owns the new one.
    GCL_CursorPtr& operator=(GCL_Cursor<T>* cursor) {
        if (cursor != cursor_) {
            delete cursor_;
            cursor_ = cursor;
        }
        return *this;
    }

    GCL_Cursor<T>* get() const { return cursor_; }
    void first() {
        if (cursor_) cursor_->first();
    }
    bool next() { return cursor_ ? cursor_->next() : false; }
    bool is_done() { return cursor_ ? cursor_->is_done() : true; }
    T* current() { return cursor_ ? cursor_->current() : nullptr; }
    const T* current() const { return cursor_ ? static_cast<const GCL_Cursor<T>*>(cursor_)->current() : nullptr; }
    const GCL_Status* current_status() { return cursor_ ? cursor_->current_status() : nullptr; }
    const GCL_Status& status() const {
        static const GCL_Status no_cursor(1001);
        return cursor_ ? cursor_->status() : no_cursor;
    }

private:
    GCL_Cursor<T>* cursor_ = nullptr;
};
