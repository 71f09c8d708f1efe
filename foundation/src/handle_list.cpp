/*
 * Gives each list its own heap Collection, copied along with the list and deleted with it.
 */
#include "foundation/handle_list.h"

GCL_HandleList::GCL_HandleList(unsigned chunk_size) : items_(new Collection(chunk_size)) {}

GCL_HandleList::GCL_HandleList(const GCL_HandleList& other) : items_(new Collection(*other.items_)) {}

GCL_HandleList& GCL_HandleList::operator=(const GCL_HandleList& other) {
    if (&other == this) return *this;
    // Copied before the delete, so a copy that throws leaves the old list intact.
    auto* fresh = new Collection(*other.items_);
    delete items_;
    items_ = fresh;
    return *this;
}

GCL_HandleList::~GCL_HandleList() { delete items_; }

const GCL_HandleList gcl_empty_handle_list(32);
