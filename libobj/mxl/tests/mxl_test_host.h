#pragma once
// One fresh host for the whole test program, with a few registry helpers
// for the entries that the platform's own tools never write (tags without
// their objects, tags in other regions).
#include <gtest/gtest.h>

#include <string>

#include "foundation/status.h"
#include "morvex/api_support.h"
#include "morvex/rgy.h"
#include "morvex/testing.h"
#include "tvmx_test/temp_host.h"

namespace mxl_test {

class HostEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        host_ = new tvmx_test::TempHost();
        morvex::Host(host_->root()).init();
        morvex::api::reset_store();
    }
    void TearDown() override {
        morvex::api::reset_store();
        delete host_;
        host_ = nullptr;
    }
    static tvmx_test::TempHost* host_;
};

inline morvex::Store& store() { return morvex::api::store(); }

// Makes a region once.
inline void ensure_region(const std::string& name) {
    if (!store().registry().has_region(name)) store().registry().add_region(name);
}

// Writes a tag or object entry with the given text keys; returns the status.
inline int add_entry(int kind, const char* region, std::initializer_list<std::pair<int, std::string>> keys) {
    rgy_entry_t* entry = nullptr;
    int rc = rgy_create_entry(kind, 0, &entry);
    for (const auto& [key, text] : keys)
        if (rc == 0) rc = rgy_setstring_in_entry(entry, key, text.c_str());
    if (rc == 0) rc = rgy_add_entry(entry, region);
    rgy_delete_entry(entry);
    return rc;
}

inline std::string text_of(const GCL_Status& status) { return status.text().c_str(); }

// The text of a fresh UUID.
inline std::string new_uuid_text() {
    tbs_uuid_t id;
    tbs_uuid_gen(&id);
    char text[TBS_ID_STR_SIZE] = {};
    tbs_uuid_to_str(&id, text);
    return text;
}

}  // namespace mxl_test
