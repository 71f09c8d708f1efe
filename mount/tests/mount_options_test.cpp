// The option parser and the mount record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "morvex/imsg.h"
#include "mount/mount_hodra.h"

namespace {

// Collects what the platform prints while it lives.
class Printed {
public:
    // Reads the procedures in force before replacing them, because the destructor must put back
    // exactly these together with their context.
    Printed() {
        imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_, &saved_context_);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
        // One collector fills each slot, so text holds the lines in the order they were printed
        // and does not tell which slot a line came through.
        for (auto& p : procs) p = &Printed::collect;
        imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, this);
    }
    ~Printed() { imsg_set_redirect_procs(saved_, IMSG_PROC_COUNT, saved_context_); }
    std::string text;

private:
    // Static because the platform takes a plain function pointer. The object comes back as the
    // context registered in the constructor, so it must stay at the same address until the
    // destructor has run.
    static void collect(void* context, const char* line) { static_cast<Printed*>(context)->text += line; }
    imsg_redirect_proc_t saved_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
};

// Only the options vary between the tests. The second value, "\\tag", is what the record tests
// expect back as the mount point.
mntrpc_mntent_t entry_with(const char* options) { return {"/storage", "\\tag", "-t hodra", options}; }

TEST(MountOptions, TokenMatching) {
    // With 1100 characters and a comma ahead of it, "soft" starts at offset 1101, past the 1023
    // characters that are searched.
    std::string long_text(1100, 'x');
    long_text += ",soft";
    struct Case {
        std::string options;
        const char* name;
        const char* token;   // null: no match
    } cases[] = {
        {"softer,soft=3", "soft", "soft=3"},
        {"nosoft", "soft", nullptr},
        {"so", "soft", nullptr},
        {"ro,soft", "soft", "soft"},
        {"rw, soft", "soft", nullptr},   // blanks are part of a token
        {long_text, "soft", nullptr},    // beyond the first 1023 characters
    };
    for (const Case& c : cases) {
        mntrpc_mntent_t entry = entry_with(c.options.c_str());
        // The name has to match a whole token up to its "=". In "softer,soft=3" the first token is
        // passed over and the second comes back with its value.
        const char* token = mntrpc::hasmntopt(&entry, c.name);
        if (c.token)
            EXPECT_STREQ(token, c.token) << c.options;
        else
            EXPECT_EQ(token, nullptr) << c.options.substr(0, 40);
    }
}

TEST(MountOptions, NumericAndStringValues) {
    struct Numeric {
        const char* options;
        int value;
        const char* message;
    } numerics[] = {
        {"timeo=0x10", 16, ""},
        {"timeo=010", 8, ""},
        {"timeo=12abc", 12, ""},
        {"timeo=abc", 0, "bad numeric option 'timeo=abc'\n"},
        {"timeo", 0, "bad numeric option 'timeo'\n"},
        {"retrans=3", 0, ""},
        // The record's fields hold 32 bits: what does not fit is refused, not cut.
        {"timeo=2147483647", 2147483647, ""},
        {"timeo=0x7fffffff", 2147483647, ""},
        {"timeo=-2147483648", -2147483647 - 1, ""},
        {"timeo=2147483648", 0, "bad numeric option 'timeo=2147483648'\n"},
        {"timeo=0x80000000", 0, "bad numeric option 'timeo=0x80000000'\n"},
        {"timeo=-2147483649", 0, "bad numeric option 'timeo=-2147483649'\n"},
        {"timeo=4294967297", 0, "bad numeric option 'timeo=4294967297'\n"},
        {"timeo=99999999999", 0, "bad numeric option 'timeo=99999999999'\n"},
        {"timeo=99999999999999999999999", 0, "bad numeric option 'timeo=99999999999999999999999'\n"},
    };
    for (const Numeric& c : numerics) {
        Printed printed;
        mntrpc_mntent_t entry = entry_with(c.options);
        EXPECT_EQ(mntrpc::numeric_option("timeo", &entry), c.value) << c.options;
        EXPECT_EQ(printed.text, c.message) << c.options;
    }
    struct Text {
        const char* options;
        const char* value;   // null: none
    } texts[] = {
        {"xnsuffix= \t@x\t,ro", "@x"},
        {"xnsuffix=@x y", "@x"},
        {"xnsuffix=", nullptr},
        {"xnsuffix", nullptr},
        {"ro", nullptr},
    };
    for (const Text& c : texts) {
        mntrpc_mntent_t entry = entry_with(c.options);
        char* value = mntrpc::string_option("xnsuffix", &entry);
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.options;
        else
            EXPECT_EQ(value, nullptr) << c.options;
        std::free(value);
    }
}

TEST(MountRecord, ViewRootMounts) {
    // Bit 0x2 is in each row, soft with timeo adds 0x4, and the intr row lacks 0x8. The suffix
    // falls back to "@@" when it is absent or empty. The warning is expected beside soft, timeo or
    // intr, but not beside ro and noac.
    struct Case {
        const char* options;
        std::uint32_t flags;
        const char* suffix;
        bool warned;
    } cases[] = {
        {"viewroot", 0x2 | 0x8, "@@", false},
        {"viewroot,soft,timeo=5", 0x2 | 0x4 | 0x8, "@@", true},
        {"viewroot,intr,xnsuffix=++", 0x2, "++", true},
        {"viewroot,ro,noac,xnsuffix=", 0x2 | 0x8, "@@", false},   // VOB-only flags stay off
    };
    for (const Case& c : cases) {
        Printed printed;
        mntrpc_mntent_t entry = entry_with(c.options);
        hodra_mount_record_t record;
        // The record starts uninitialised, so the checks below make sense only after a successful
        // mount.
        ASSERT_EQ(mount_hodra(&entry, &record, 1, "test"), 0) << c.options << printed.text;
        EXPECT_EQ(record.kind, HODRA_MOUNT_RECORD_KIND);
        EXPECT_EQ(record.size, sizeof record);
        EXPECT_EQ(record.flags, c.flags) << c.options;
        EXPECT_STREQ(record.xnsuffix.text, c.suffix);
        // The size counts the terminating NUL: "@@" has length 2 and size 3.
        EXPECT_EQ(record.xnsuffix.size, record.xnsuffix.length + 1);
        EXPECT_STREQ(record.mount_point.text, "\\tag");
        EXPECT_NE(record.broker_port, 0u);
        EXPECT_EQ(printed.text.find("obsolete use of viewroot") != std::string::npos, c.warned) << c.options;
    }
}

TEST(MountRecord, BadUuidOptionFailsTheVobMount) {
    Printed printed;
    mntrpc_mntent_t entry = entry_with("uuid=nonsense,ro");
    hodra_mount_record_t record;
    EXPECT_EQ(mount_hodra(&entry, &record, 1, "test"), 1);
    EXPECT_EQ(printed.text, "uuid option value is not valid\n");
    // The flags are read although the mount failed, so they must be filled in before the uuid is
    // rejected. Bit 0x1 is set here and in none of the viewroot rows.
    EXPECT_EQ(record.flags & 0x1, 0x1u);
}

TEST(MountTables, RecordsAndIdGaps) {
    const msg_table* main = _mntrpc_mntrpc_msg_table_adr();
    EXPECT_STREQ(main->catalog, "mntrpc_lib");
    EXPECT_STREQ(main->set_name, "mntrpc");
    EXPECT_EQ(main->set, 99);
    // Stops the test on a shorter table, since slots up to 63 are read below.
    ASSERT_EQ(main->count, 64);
    EXPECT_EQ(main->ids[33], 34);
    // Neighbouring slots jump from 34 to 40, so a slot cannot be found by subtracting one from an
    // id: id 40 sits in slot 34, not 39.
    EXPECT_EQ(main->ids[34], 40);
    EXPECT_EQ(main->ids[61], 70);
    EXPECT_EQ(main->ids[63], 73);
    const msg_table* options = _mount_hodra_mntrpc_msg_table_adr();
    EXPECT_STREQ(options->set_name, "mount_hodra");
    EXPECT_EQ(options->set, 2);
    ASSERT_EQ(options->count, 29);
    EXPECT_STREQ(options->texts[17], "bad numeric option '%s'\n");
}

}  // namespace
