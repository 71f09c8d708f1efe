// A child program for the process tests. Appends to the file named by
// WIN_TEST_OUT one line per argument ("arg <length> <text>"), "cwd <folder>",
// and "env <NAME> <value or (unset)>" for each NAME in WIN_TEST_SHOW_ENV
// (comma-separated); exits with WIN_TEST_EXIT (default 0).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const char* out_path = std::getenv("WIN_TEST_OUT");
    if (!out_path) return 99;
    std::ofstream out(out_path, std::ios::app);
    out << "start\n";
    for (int i = 1; i < argc; ++i) out << "arg " << std::string(argv[i]).size() << " " << argv[i] << "\n";
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) out << "cwd " << cwd << "\n";
    if (const char* show = std::getenv("WIN_TEST_SHOW_ENV")) {
        std::stringstream names(show);
        std::string name;
        while (std::getline(names, name, ',')) {
            const char* v = std::getenv(name.c_str());
            out << "env " << name << " " << (v ? v : "(unset)") << "\n";
        }
    }
    const char* code = std::getenv("WIN_TEST_EXIT");
    return code ? std::atoi(code) : 0;
}
