// A small program for tests of the platform library across processes:
//   morvex_api_probe param N            prints "status S" or "text T"
//   morvex_api_probe list KIND          prints each entry's tag name (key 10), then "status S"
//   morvex_api_probe add-vob-tag TAG    adds a VOB tag entry with a new replica UUID; prints "status S"
#include <cstdio>
#include <cstdlib>
#include <string>

#include "morvex/ks.h"
#include "morvex/nt.h"
#include "morvex/rgy.h"

namespace {

int list(int kind) {
    rgy_cursor_t cursor = 0;
    rgy_entry_t* batch[32];
    int status = 0, count = 0;
    do {
        status = rgy_get_entry(kind, 0, nullptr, &cursor, 32, batch, &count);
        for (int i = 0; status == 0 && i < count; ++i) {
            const char* tag = "";
            rgy_getstring_from_entry_const(batch[i], RGY_KEY_TAG_NAME, &tag);
            std::printf("%s\n", tag);
            rgy_delete_entry(batch[i]);
        }
    } while (status == 0 && cursor != 0);
    return status;
}

int add_vob_tag(const char* tag) {
    rgy_entry_t* entry = nullptr;
    if (int s = rgy_create_entry(RGY_KIND_VOB_TAG, 0, &entry)) return s;
    tbs_uuid_t replica;
    tbs_uuid_gen(&replica);
    rgy_setstring_in_entry(entry, RGY_KEY_TAG_NAME, tag);
    rgy_setuuid_in_entry(entry, RGY_KEY_REPLICA_UUID, &replica);
    rgy_setstring_in_entry(entry, RGY_KEY_GLOBAL_PATH, RGY_NO_GPATH);
    rgy_setstring_in_entry(entry, RGY_KEY_ACCESS, "public");
    rgy_setstring_in_entry(entry, RGY_KEY_MOUNT_OPTIONS, "");
    int status = rgy_add_entry(entry, nullptr);
    rgy_delete_entry(entry);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ks_system_init();
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvex_api_probe param N | list KIND | add-vob-tag TAG\n");
        return 2;
    }
    std::string what = argv[1];
    int status;
    if (what == "param") {
        char buffer[8192];
        status = ntregy_get_param(std::atoi(argv[2]), sizeof buffer, buffer, 0);
        if (status == 0) std::printf("text %s\n", buffer);
    } else if (what == "list") {
        status = list(std::atoi(argv[2]));
    } else if (what == "add-vob-tag") {
        status = add_vob_tag(argv[2]);
    } else {
        std::fprintf(stderr, "morvex_api_probe: unknown request \"%s\"\n", argv[1]);
        return 2;
    }
    if (status != 0 || what != "param") std::printf("status %d\n", status);
    return 0;
}
