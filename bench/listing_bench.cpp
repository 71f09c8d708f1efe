// The query wizard's search and the hyperlink lister, each timed as a whole
// program against a small program that reads the same rows from the stores
// with the SQLite library, in the same run:
//
//   listing_bench [VERSIONS_PER_ELEMENT...]   (default: 10 100)
//
// For each size a fresh host is made by listing_host_generator (1,000
// elements, that many versions each with a CrmRequest hyperlink, 1,000
// requests, labels BASE and FINAL). Then, in alternation, tvquery searches the
// whole VOB from BASE to FINAL (scripted, from the first page to the results)
// and raw_search_reader reads the same rows; strandlist lists every
// CrmRequest hyperlink and raw_hyperlink_reader reads the same lines. The
// outputs must be the same, or the ratio would mean nothing. Prints the
// medians and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "tvmx_test/ui_log.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kElements = 1000;
constexpr int kRequests = 1000;
constexpr int kRounds = 5;

struct Timed {
    tvmx_test::RunResult result;
    double seconds = 0;
};

Timed timed_run(const std::string& program, const std::vector<std::string>& args,
                const tvmx_test::RunOptions& options = {}) {
    auto start = Clock::now();
    Timed t;
    t.result = tvmx_test::run(program, args, options);
    t.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (t.result.exit_code != 0)
        throw std::runtime_error(program + " failed (" + std::to_string(t.result.exit_code) + "): " + t.result.out +
                                 t.result.err);
    return t;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A pair of programs that must give the same output; the medians of their
// alternating runs.
struct Pair {
    const char* name;
    std::vector<double> program, raw;
    void print() const {
        double p = median(program), r = median(raw);
        std::printf("  %-10s program %8.3f s   raw SQL %8.3f s   ratio %6.1fx\n", name, p, r, p / r);
    }
};

const char* const kSearchScript =
    "window \"Tavrel-Morvex Integration - Query\"\n"
    "press Next\npage 132\nclick 108\npress Next\n"
    "page 133\nclick 1030\nselect 1031 BASE\npress Next\n"
    "page 134\nclick 1024\nselect 1025 FINAL\npress Next\n"
    "page 143\npress Finish\nend\n";

// The results list rows as the raw reader prints them: "id|occurrences|size|headline" lines.
std::string shown_rows(const std::string& log) {
    std::string text;
    for (const std::string& row : tvmx_test::shown_list_rows(log, 143)) text += row + "\n";
    return text;
}

void bench_size(int versions) {
    tvmx_test::TempHost host;
    const std::string root = host.str();
    Timed made = timed_run(tvmx_test::bin_path("bench/listing_host_generator"),
                           {std::to_string(kElements), std::to_string(versions), std::to_string(kRequests)});
    std::printf("%d elements, %d versions with hyperlinks, %d requests: made in %.1f s\n  %s", kElements,
                kElements * versions, kRequests, made.seconds, made.result.out.c_str());

    const std::string vob_db = root + "/vobs/proj.vbs/vob.db", tracker_db = root + "/tavrel/SAMPL.db";
    const std::string script = root + "/search.txt", log = root + "/search.log";
    const std::string listed = root + "/listed.txt", raw_listed = root + "/raw_listed.txt";
    tvmx_test::write_file(script, kSearchScript);
    tvmx_test::RunOptions wizard;
    wizard.env = {{"TVMX_UI_SCRIPT", script}, {"TVMX_UI_LOG", log}};

    Pair search{"tvquery", {}, {}}, lister{"strandlist", {}, {}};
    for (int round = 0; round <= kRounds; ++round) {   // round 0 warms the caches and checks the outputs
        Timed program = timed_run("tvquery", {}, wizard);
        Timed raw = timed_run(tvmx_test::bin_path("bench/raw_search_reader"), {vob_db, tracker_db, "BASE", "FINAL"});
        if (round == 0) {
            std::string rows = shown_rows(tvmx_test::read_file(log));
            if (rows != raw.result.out || rows.empty())
                throw std::runtime_error("tvquery and the raw reader differ:\n" + rows + "--- raw:\n" + raw.result.out);
            std::printf("  tvquery shows %zu requests, as the raw reader reads\n",
                        tvmx_test::lines_of(rows).size());
        } else {
            search.program.push_back(program.seconds);
            search.raw.push_back(raw.seconds);
        }
        program = timed_run("strandlist", {"-v", root + "/vobs/proj.vbs", "-n", "CrmRequest", "-f", listed, "-t", "v1"});
        raw = timed_run(tvmx_test::bin_path("bench/raw_hyperlink_reader"),
                        {vob_db, root + "/views/v1", "CrmRequest", raw_listed});
        if (round == 0) {
            std::string a = tvmx_test::read_file(listed), b = tvmx_test::read_file(raw_listed);
            if (a != b || program.result.out != raw.result.out)
                throw std::runtime_error("strandlist and the raw reader differ: " + program.result.out + " / " +
                                         raw.result.out);
            std::printf("  strandlist lists %zu lines, as the raw reader reads\n", tvmx_test::lines_of(a).size() - 3);
        } else {
            lister.program.push_back(program.seconds);
            lister.raw.push_back(raw.seconds);
        }
    }
    std::printf("  medians of %d paired runs:\n", kRounds);
    search.print();
    lister.print();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10, 100};
    try {
        for (int versions : sizes) {
            if (versions < 1) throw std::runtime_error("versions per element must be above 0");
            bench_size(versions);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "listing_bench: %s\n", e.what());
        return 1;
    }
}
