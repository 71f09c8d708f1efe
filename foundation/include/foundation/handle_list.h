#pragma once
// GCL_HandleList: an owning list of handles (strings or any handle class of
// the libraries), kept as GCL_HandleBase values in a dynamic collection.
// Items share their bodies with the handles they were copied from; read one
// back as its own class with get<H>() (or gcl_handle_cast), never by casting
// the stored GCL_HandleBase.
#include "foundation/handle.h"
#include "foundation/nx_collection.h"

class GCL_HandleList {
public:
    using Collection = NX_TDynamicCollection<GCL_HandleBase, NX_CUnmanaged>;

    explicit GCL_HandleList(unsigned chunk_size = 32);
    // A new collection with the other's chunk size and handle copies of its items.
    GCL_HandleList(const GCL_HandleList& other);
    GCL_HandleList& operator=(const GCL_HandleList& other);
    ~GCL_HandleList();

    void clear() { items_->Clear(); }
    void append(const GCL_HandleBase& item) { items_->Append(item); }

    // The collection, for the indexed operations (Length, GetAt, Insert, ...).
    Collection& items() { return *items_; }
    const Collection& items() const { return *items_; }
    Collection* operator->() { return items_; }
    const Collection* operator->() const { return items_; }

    unsigned Length() const { return items_->Length(); }
    bool IsEmpty() const { return items_->IsEmpty(); }
    const GCL_HandleBase& GetAt(unsigned index) const { return items_->GetAt(index); }
    // The item at `index` as handle class H (no body when it is of another class).
    template <class H>
    H get(unsigned index) const {
        return gcl_handle_cast<H>(items_->GetAt(index));
    }

private:
    Collection* items_;
};

// The empty list (chunk size 32) that stands where a record has no list of its own.
extern const GCL_HandleList gcl_empty_handle_list;
