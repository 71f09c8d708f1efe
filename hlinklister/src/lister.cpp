// The hyperlink listing of one type in one VOB.
#include "lister.h"

#include <ctime>
#include <initializer_list>
#include <string>

#include "morvex/rgy.h"
#include "morvex/tbs.h"
#include "morvex/view.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_utl.h"

namespace strandlist {

namespace {

// This is both the size of the batch array in list_hyperlinks and the limit passed with the cursor
// calls. The two must stay equal, or a call could be told of more room than the array has.
constexpr int kBatch = 32;
constexpr int kRegistryVobObject = 2;
constexpr int kKeyFamilyUuid = 15;
constexpr int kKeyReplicaUuid = 16;
constexpr int kMetaHyperlinkType = 16;
constexpr int kEventCreate = 1;

// Texts from the VOB (hyperlink texts, pathnames) are only ever arguments.
int failed(const char* text) {
    // fputs takes the text literally, so a percent sign in it is not a conversion. The fixed
    // result lets a caller print and leave in one return statement.
    std::fputs(text, stdout);
    return 1;
}

int failed_for(const char* format_with_one_text, const char* text) {
    // The format must hold exactly one %s. The text is its argument, so a type name containing a
    // percent sign is printed as it stands.
    std::printf(format_with_one_text, text);
    return 1;
}

// The fields joined by ", " and ended by a line end, written as they are in
// one piece: the line a format of eight "%s" gives, without reading a format
// per line.
void write_line(std::FILE* file, std::initializer_list<const char*> fields) {
    thread_local std::string line;
    line.clear();
    const char* separator = "";
    for (const char* field : fields) {
        line += separator;
        line += field;
        separator = ", ";
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
}

// One line of the listing for one hyperlink of a batch; 0, or 1 after
// printing the error of the first call that failed.
int write_hyperlink(vob_t vob, vob_hlinkh_t handle, const char* view_tag, std::FILE* file) {
    vob_hlink_info_t info;
    if (vob_hlink_hlinkh_get_info(vob, handle, 1, &info) != 0) return failed("Error: vob_hlink_hlinkh_get_info!\n");
    char pathname[1024];
    if (vob_obj_to_pname(vob, info.from_object, view_tag, 0, 1, sizeof pathname, pathname) != 0)
        return failed("Error: vob_obj_to_pname1!\n");
    char id_string[1024];
    if (vob_hlink_get_idstr(vob, info.hlink, sizeof id_string, id_string) != 0)
        return failed("Error: vob_hlink_get_idstr!\n");
    tbs_oid_t oid;
    if (vob_obj_get_oid(vob, info.from_object, &oid) != 0) return failed("Error: vob_obj_get_oid (new)!\n");
    char oid_text[TBS_ID_STR_SIZE];
    tbs_oid_to_str(&oid, oid_text);
    vob_fstat_t status;
    if (vob_obj_get_stored_fstat_db(vob, info.from_object, &status) != 0)
        return failed("Error: vob_obj_get_stored_fstat1!\n");
    vob_event_t event;
    std::string event_time = vob_obj_find_event(vob, info.hlink, kEventCreate, 1, &event) == 0
                                 ? calendar_text(event.time)
                                 : "unset";
    dbid_t replica = 0;
    if (vob_obj_get_master(vob, handle, 1, &replica) != 0) return failed("Error: vob_obj_get_master!\n");
    char replica_name[256];
    if (vob_obj_get_name(vob, replica, sizeof replica_name, replica_name) != 0)
        return failed("Error: vob_obj_get_name!\n");
    write_line(file, {pathname, oid_text, replica_name, info.from_text, info.to_text,
                      calendar_text(status.stored_time).c_str(), event_time.c_str(), id_string});
    return 0;
}

}  // namespace

std::string calendar_text(long long seconds) {
    // A line's two times are mostly the same second as the line before's, and
    // the conversion to local time is the dearest part of a line: the last
    // two texts made are kept.
    struct Made {
        long long seconds = 0;
        std::string text;
    };
    thread_local Made made[2];
    thread_local int older = 0;
    for (const Made& m : made)
        if (!m.text.empty() && m.seconds == seconds) return m.text;
    std::time_t t = static_cast<std::time_t>(seconds);
    char buffer[64];
    std::string text = ctime_r(&t, buffer) ? buffer : "unset";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    made[older] = {seconds, text};
    older ^= 1;
    return text;
}

// The work has three stages: the storage path is turned into UUIDs and an open VOB, the type and
// the tags are looked up, and then the header and the hyperlinks are written. The file is
// untouched until the header, so a failure in the first two stages leaves it as the caller opened
// it.
int list_hyperlinks(const char* vob_storage, const char* hltype_name, const ListingTarget& target) {
    if (!vob_storage || !hltype_name || !target.file) return failed("Error: Argument is null\n");

    tbs_uuid_t replica, vob_uuid;
    if (vob_ob_stg_pname_to_replica_uuid(vob_storage, &replica) != 0)
        return failed("Error: vob_ob_stg_pname_to_replica_uuid !\n");
    if (vob_ob_stg_pname_to_vob_uuid(vob_storage, &vob_uuid) != 0)
        return failed("Error: vob_ob_stg_pname_to_vob_uuid !\n");

    char host[256], global_path[1024];
    // The replica UUID is the key of both registry lookups. This one gives the host and path, the
    // next the family UUID, and vob_ob_register_replica needs them together.
    if (rgy_getinfo_by_uuid(kRegistryVobObject, 0, nullptr, kKeyReplicaUuid, &replica, sizeof host, host,
                            sizeof global_path, global_path, nullptr, nullptr, nullptr, nullptr) != 0)
        return failed("Error: rgy_getinfo_by_uuid !\n");
    tbs_uuid_t vob_family;
    if (rgy_getuuid_by_uuid(kRegistryVobObject, 0, nullptr, kKeyReplicaUuid, &replica, kKeyFamilyUuid, &vob_family,
                            nullptr) != 0)
        return failed("Error: rgy_getuuid_by_uuid !\n");

    vob_t vob = 0;
    if (vob_ob_register_replica(&replica, &vob_family, host, global_path, 0, &vob) != 0)
        return failed("Error: vob_ob_register_replica !\n");
    dbid_t hltype = 0;
    if (vob_obj_resolve(vob, kMetaHyperlinkType, hltype_name, &hltype) != 0)
        return failed_for("Error: vob_obj_resolve : %s\n", hltype_name);
    char vob_tag[256];
    if (vob_ob_get_tag(vob, 1, sizeof vob_tag, vob_tag) != 0)
        return failed_for("Error: vob_obj_get_tag : %s\n", hltype_name);

    char view_tag[256];
    if (target.view_tag.empty()) {
        if (view_current_view_info(view_tag, sizeof view_tag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr) != 0)
            return failed("Error: view_current_view_info!\n");
    } else {
        // The array needs one byte for the terminator, so 255 characters fit and 256 are refused.
        // std::string::copy adds no terminator, which is why it is set by hand below.
        if (target.view_tag.size() >= sizeof view_tag) return failed(kViewTagTooLong);
        target.view_tag.copy(view_tag, target.view_tag.size());
        view_tag[target.view_tag.size()] = '\0';
    }

    char vob_id[TBS_ID_STR_SIZE];
    tbs_uuid_to_str(&vob_uuid, vob_id);
    // The file gets one line end more than standard output, which leaves an empty line between the
    // header and the first hyperlink.
    std::fprintf(target.file, "\n<VOB_TAG: %s,  VOB_ID: %s>\n\n", vob_tag, vob_id);
    std::printf("\n<VOB_TAG: %s,  VOB_ID: %s>\n", vob_tag, vob_id);

    long long total = 0;
    vob_cursor_t cursor = 0;
    vob_hlinkh_t batch[kBatch];
    int count = 0;
    if (vob_hltype_next_hlinks(vob, hltype, &cursor, kBatch, batch, &count) != 0)
        return failed("Error: vob_hltype_next_hlinks !\n");
    for (;;) {
        for (int i = 0; i < count; ++i) {
            if (write_hyperlink(vob, batch[i], view_tag, target.file) != 0) {
                vob_ob_cursor_close(vob, &cursor);
                return 1;
            }
        }
        // The batch is written and counted before the cursor is tested, so hyperlinks that arrive
        // together with a zero cursor are still listed. With 40 hyperlinks, batches of 32, 8 and 0
        // give a total of 40.
        total += count;
        if (cursor == 0) {
            std::printf("\t--->Found: %lld hyperlinks!\n", total);
            return 0;
        }
        if (vob_hltype_next_hlinks(vob, hltype, &cursor, kBatch, batch, &count) != 0) {
            vob_ob_cursor_close(vob, &cursor);
            return failed("Error: vob_hltype_next_hlinks !\n");
        }
    }
}

}  // namespace strandlist
