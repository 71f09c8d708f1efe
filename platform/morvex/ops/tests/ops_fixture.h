#pragma once
// What the operation tests share: a fresh host with the VOB \proj seen in the
// view "dev", and the log the probe program writes (one block per run).
#include "morvex/api_support.h"
#include "morvex/store/store.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ops_test {

// One run of the probe program: its words and MORVEX_* variables.
struct ProbeRun {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
};

inline std::vector<ProbeRun> read_probe_log(const std::string& path) {
    std::vector<ProbeRun> runs;
    std::istringstream in(tvmx_test::read_file(path));
    std::string line;
    ProbeRun run;
    while (std::getline(in, line)) {
        if (line.rfind("argc=", 0) == 0) run = ProbeRun{};
        else if (line.rfind("arg=", 0) == 0) run.args.push_back(line.substr(4));
        else if (line == "end") runs.push_back(run);
        else if (auto eq = line.find('='); eq != std::string::npos) run.env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return runs;
}

// A fresh host holding VOB \proj and view "dev"; path(leaf) is a pathname
// of the VOB's top folder in that view.
class VobInView : public ::testing::Test {
protected:
    void SetUp() override {
        morvex::Host(host_.root()).init();
        morvex::api::reset_store();
        store().create_vob("\\proj", "");
        root_ = store().views().create("dev", false, "", {}, "").root / "proj";
    }
    void TearDown() override { morvex::api::reset_store(); }
    morvex::Store& store() { return morvex::api::store(); }
    std::string path(const char* leaf) const { return (root_ / leaf).string(); }

    tvmx_test::TempHost host_;
    std::filesystem::path root_;
};

}  // namespace ops_test
