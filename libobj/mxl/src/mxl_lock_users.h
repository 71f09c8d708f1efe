#pragma once
// The users excepted from a lock as the temporary array of texts the lock
// call takes (no array when there are none).
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/gcl_string.h"

struct MXL_LockUserTexts {
    explicit MXL_LockUserTexts(const GCL_HandleList& users) {
        for (unsigned i = 0; i < users.Length(); ++i) names.push_back(users.get<GCL_String>(i));
        for (const GCL_String& name : names) texts.push_back(name.c_str());
    }
    const char* const* array() const { return texts.empty() ? nullptr : texts.data(); }
    int count() const { return static_cast<int>(texts.size()); }
    std::vector<GCL_String> names;
    std::vector<const char*> texts;
};
