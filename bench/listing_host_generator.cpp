// Makes the host the listing benchmarks read, in the empty host folder that
// TVMX_HOST names:
//
//   listing_host_generator ELEMENTS VERSIONS REQUESTS
//
// One VOB \proj with ELEMENTS file elements under src/, each with VERSIONS
// checked-in versions after \main\0; every one of those versions has one
// CrmRequest hyperlink to one of REQUESTS tracker requests (version j of
// element i names request (i * VERSIONS + j - 1) mod REQUESTS). Label BASE is
// on every \main\0 and FINAL on every latest version. In the tracker database
// SAMPL each request has a headline and a change set holding one object per
// version that names it, as the trigger programs record them.
//
// The host's set-up (a dozen steps) goes through the tools; the bulk goes
// through the stores' own libraries, the VOB in one transaction. Prints the
// seconds each part took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "morvex/store/sqlite.h"
#include "morvex/store/store.h"
#include "tavrel/store/database.h"
#include "tavrel/store/session.h"
#include "tvmx_test/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

void must(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
    tvmx_test::RunOptions options;
    if (!input.empty()) options.stdin_text = input;
    auto r = tvmx_test::run(program, args, options);
    if (r.exit_code != 0) throw std::runtime_error(program + " " + (args.empty() ? "" : args[0]) + ": " + r.out + r.err);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string element_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "e%05d.c", i);
    return name;
}

struct Shape {
    int elements = 0;
    int versions = 0;
    int requests = 0;
    int request_of(int element, int version) const { return (element * versions + version - 1) % requests; }
};

void set_up_with_tools(const std::string& host) {
    must("mx", {"host", "init"});
    must("regsvr", {tvmx_test::lib_path("libtvmx_tavrel_automation.so")});
    must("mx", {"mkvob", "-c", "benchmark sources", "\\proj"});
    must("mx", {"mount", "\\proj"});
    must("mx", {"mkview", "v1"});
    must("mx", {"setparam", "20", "v1"});
    must("mx", {"mkelem", "--dir", host + "/views/v1/proj/src"});
    must("mx", {"mktype", "hltype", "CrmRequest", "\\proj"});
    for (const char* label : {"BASE", "FINAL"}) must("mx", {"mktype", "lbtype", label, "\\proj"});
    must("mx", {"cmd", "mktrtype -c x -element -all -preop checkin -execwin \"tvtrigger_coci.exe -entitydef "
                       "defect\" -execunix \"tvmx_trigger -entitydef defect\" tv_ci_trigger@\\proj"});
    must("tv", {"mkdb", "SAMPL"});
    must("tv", {"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
    must("tv", {"login", "SAMPL", "admin"}, "adminpw\n");
}

void fail_on(const std::string& reason) {
    if (!reason.empty()) throw std::runtime_error(reason);
}

// The requests with their change sets; returns the request ids.
std::vector<std::string> make_requests(const Shape& shape, const morvex::VobInfo& vob) {
    auto db = std::make_shared<tavrel::Database>("SAMPL");
    // A bulk load checkpoints once at the end rather than every hundred pages.
    if (sqlite3_exec(db->handle(), "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("tracker store: no bulk mode");
    auto user = db->find_user("admin");
    if (!user) throw std::runtime_error("no tracker user admin");
    auto session = tavrel::Session::open(db, *user);
    std::vector<std::vector<std::string>> objects(shape.requests);
    for (int i = 0; i < shape.elements; ++i)
        for (int j = 1; j <= shape.versions; ++j) {
            auto object = session->new_record("mx_vob_object");
            fail_on(object->set_field("name", {false, element_name(i) + "@@\\main\\" + std::to_string(j), {}}));
            fail_on(object->set_field("vob_family_uuid", {false, vob.family.to_string(), {}}));
            fail_on(object->commit());
            objects[shape.request_of(i, j)].push_back(object->display_name());
        }
    std::vector<std::string> ids;
    for (int r = 0; r < shape.requests; ++r) {
        auto set = session->new_record("mx_change_set");
        fail_on(set->set_field("objects", {true, {}, objects[r]}));
        fail_on(set->commit());
        auto request = session->new_record("defect");
        fail_on(request->set_field("headline", {false, "request " + std::to_string(r), {}}));
        fail_on(request->set_field("mx_change_set", {false, set->display_name(), {}}));
        fail_on(request->commit());
        ids.push_back(request->display_name());
    }
    session->end();
    // Readers find the database as the tracker leaves it after ordinary use: its log checkpointed.
    if (sqlite3_exec(db->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("tracker store: checkpoint failed");
    return ids;
}

void make_versions(const Shape& shape, morvex::Vob& vob, const std::vector<std::string>& ids) {
    auto event = morvex::EventInfo::current();
    auto hltype = vob.find_type(morvex::kMtHyperlinkType, "CrmRequest");
    auto base = vob.find_type(morvex::kMtLabelType, "BASE");
    auto final_label = vob.find_type(morvex::kMtLabelType, "FINAL");
    if (!hltype || !base || !final_label) throw std::runtime_error("the VOB lacks its types");
    morvex::sql::Transaction transaction(vob.db());
    for (int i = 0; i < shape.elements; ++i) {
        morvex::Dbid element = vob.create_element("src/" + element_name(i), false, "", "0", event);
        morvex::Dbid branch = vob.element(element)->main_branch;
        vob.add_label(vob.latest(branch)->dbid, base->dbid(), false, event);
        morvex::Dbid version = 0;
        for (int j = 1; j <= shape.versions; ++j) {
            version = vob.create_version(branch, std::to_string(j), event);
            vob.create_hyperlink(hltype->dbid(), {vob.info().replica, version}, {}, "defect",
                                 ids[shape.request_of(i, j)], event);
        }
        vob.add_label(version, final_label->dbid(), false, event);
    }
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: listing_host_generator ELEMENTS VERSIONS REQUESTS\n");
        return 2;
    }
    Shape shape{std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3])};
    const char* host = std::getenv("TVMX_HOST");
    if (!host || shape.elements < 1 || shape.versions < 1 || shape.requests < 1) {
        std::fprintf(stderr, "listing_host_generator: TVMX_HOST and three counts above 0 are needed\n");
        return 2;
    }
    try {
        auto start = Clock::now();
        set_up_with_tools(host);
        double tools = seconds_since(start);
        morvex::Store store;
        morvex::Vob& vob = store.vob("\\proj");
        start = Clock::now();
        std::vector<std::string> ids = make_requests(shape, vob.info());
        double tracker = seconds_since(start);
        start = Clock::now();
        make_versions(shape, vob, ids);
        double versions = seconds_since(start);
        std::printf("host: set-up %.2f s, %d requests %.2f s, %d versions with hyperlinks %.2f s\n", tools,
                    shape.requests, tracker, shape.elements * shape.versions, versions);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listing_host_generator: %s\n", e.what());
        return 1;
    }
}
