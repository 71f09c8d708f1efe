#pragma once
// A platform information record (hyperlink, event or lock information)
// kept with the VOB it belongs to; the record's texts are allocated by the
// platform in a storage area that all such records share.
//
// The shared area grows while records come and go. To bound it without
// taking storage from a live record, every 500 releases (while the VOB
// object cache is off) the area in use is retired: later records get a
// fresh one, and a retired area is freed when its last record goes.
#include <cstring>

#include "morvex/stg.h"
#include "mxl/mxl_vob.h"

namespace mxl_info_stg {
struct Generation;
// Adds a user to the current area (making it when needed); gives its generation.
Generation* acquire();
// Removes a user; an area without users is emptied (the current one) or
// freed (a retired one). Counts releases and retires the current area.
void release(Generation* generation);
stg_area_t area_of(const Generation* generation);
// The current area (0 before the first record) and its number of users.
stg_area_t current_area();
int current_users();
// Areas retired and not yet freed.
int retired_areas();
}  // namespace mxl_info_stg

template <class T>
class MXL_InfoStg {
public:
    explicit MXL_InfoStg(const MXL_Vob& vob) : vob_(vob), generation_(mxl_info_stg::acquire()) {
        // 0x01 in every byte marks a record that no platform call has filled.
        std::memset(static_cast<void*>(&info_), 0x01, sizeof(T));
    }
    MXL_InfoStg(const MXL_InfoStg& other)
        : info_(other.info_), vob_(other.vob_), generation_(other.generation_) {
        retain_generation();
    }
    // Copies the record and the VOB. The copied record's texts live in the
    // other record's area, so this record joins that area (and lets go of
    // its own): a retired area then stays until both records are gone.
    MXL_InfoStg& operator=(const MXL_InfoStg& other) {
        if (&other != this) {
            vob_ = other.vob_;
            std::memcpy(static_cast<void*>(&info_), static_cast<const void*>(&other.info_), sizeof(T));
            if (generation_ != other.generation_) {
                mxl_info_stg::Generation* old = generation_;
                generation_ = other.generation_;
                retain_generation();
                mxl_info_stg::release(old);
            }
        }
        return *this;
    }
    virtual ~MXL_InfoStg() { mxl_info_stg::release(generation_); }

    T& info() { return info_; }
    const T& info() const { return info_; }
    MXL_Vob vob() const { return vob_; }
    // The area this record's texts are to be allocated in.
    stg_area_t record_area() const { return mxl_info_stg::area_of(generation_); }
    static stg_area_t area() { return mxl_info_stg::current_area(); }

private:
    void retain_generation();
    alignas(8) T info_;
    MXL_Vob vob_;
    mxl_info_stg::Generation* generation_;
};

namespace mxl_info_stg {
void retain(Generation* generation);
}
template <class T>
void MXL_InfoStg<T>::retain_generation() {
    mxl_info_stg::retain(generation_);
}
