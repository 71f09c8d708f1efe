#pragma once
// A small Morvex fixture built with `mx` on the current host (TVMX_HOST, so
// make a TempHost first):
//
//   VOBs      \proj, \tools (\proj mounted)
//   views     v1   dynamic, default config spec (CHECKEDOUT, \main\LATEST)
//             v2   snapshot, load rule \proj, selecting .../dev/LATEST first
//   types     \proj: branch type dev, label type REL1, hyperlink type DependsOn
//   elements  \proj\src            directory
//             \proj\src\a.c        \main\0 "", \main\1 "a1" (REL1), \main\2 "a2",
//                                  \main\dev from \main\1 with \main\dev\1 "a-dev1"
//             \proj\src\b.c        \main\1 "b1" (REL1)
//             \tools\t.sh          \main\1 "echo t"
//   hyperlink DependsOn from \proj\src\a.c@@\main\2 to \tools\t.sh
//
// Header-only, so any test can use it without further linking.
#include <stdexcept>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"

namespace tvmx_test {

struct MorvexFixture {
    std::string proj = "\\proj";
    std::string tools = "\\tools";
    std::string dynamic_view = "v1";
    std::string snapshot_view = "v2";
    std::string a = "\\proj\\src\\a.c";
    std::string b = "\\proj\\src\\b.c";
    std::string t = "\\tools\\t.sh";
    std::string branch_type = "dev";
    std::string label = "REL1";
    std::string hyperlink_type = "DependsOn";
};

inline std::vector<std::vector<std::string>> morvex_fixture_commands() {
    return {
        {"host", "init"},
        {"mkvob", "-c", "project sources", "\\proj"},
        {"mkvob", "-c", "tools", "\\tools"},
        {"mount", "\\proj"},
        {"mkview", "v1"},
        {"mkview", "--snapshot", "--load", "\\proj", "--spec-text",
         "element * CHECKEDOUT\nelement * .../dev/LATEST\nelement * \\main\\LATEST\n", "v2"},
        {"mktype", "brtype", "dev", "\\proj"},
        {"mktype", "lbtype", "REL1", "\\proj"},
        {"mktype", "hltype", "DependsOn", "\\proj"},
        {"mkelem", "--dir", "\\proj\\src"},
        {"mkelem", "\\proj\\src\\a.c"},
        {"mkver", "--content", "a1", "\\proj\\src\\a.c"},
        {"mkver", "--content", "a2", "\\proj\\src\\a.c"},
        {"mkbranch", "dev", "\\proj\\src\\a.c@@\\main\\1"},
        {"mkver", "--content", "a-dev1", "\\proj\\src\\a.c@@\\main\\dev"},
        {"mkelem", "\\proj\\src\\b.c"},
        {"mkver", "--content", "b1", "\\proj\\src\\b.c"},
        {"mklabel", "REL1", "\\proj\\src\\a.c@@\\main\\1"},
        {"mklabel", "REL1", "\\proj\\src\\b.c@@\\main\\1"},
        {"mkelem", "--content", "", "\\tools\\t.sh"},
        {"mkver", "--content", "echo t", "\\tools\\t.sh"},
        {"mkhlink", "DependsOn", "\\proj\\src\\a.c@@\\main\\2", "\\tools\\t.sh"},
    };
}

// Runs the commands; throws std::runtime_error naming the first that fails.
inline MorvexFixture build_morvex_fixture() {
    for (const auto& args : morvex_fixture_commands()) {
        RunResult r = run("mx", args);
        if (r.exit_code != 0) {
            std::string command = "mx";
            for (const auto& a : args) command += " " + a;
            throw std::runtime_error(command + " failed (" + std::to_string(r.exit_code) + "): " + r.err);
        }
    }
    return MorvexFixture{};
}

}  // namespace tvmx_test
