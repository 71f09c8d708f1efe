// strandlist: writes every hyperlink of one type in a VOB to a file.
//
//   strandlist -v <vob_storage> -n <hltype_name> -f <output_file_name> {-t <view_tag>}
//
// Exit codes: 0 listed, 1 bad command line or a failed listing, 2 no network
// start-up, 255 the output file cannot be opened.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>

#include "lister.h"
#include "morvex/fileutl.h"
#include "morvex/imsg.h"
#include "morvex/ks.h"
#include "morvex/pfm.h"
#include "morvex/unix_nt.h"
#include "win/files.h"

namespace {

constexpr const char* kUsage =
    "Usage: strandlist -v <vob_storage> -n <hltype_name> -f <output_file_name> {-t <view_tag>}\n";

[[noreturn]] void usage() {
    std::fputs(kUsage, stdout);
    pfm_exit(1);
}

void set_program_name(const char* argv0) {
    char dir[1024], leaf[1024];
    if (!argv0 || fileutl_strip_leaf(argv0, sizeof dir, dir, sizeof leaf, leaf) != 0) leaf[0] = '\0';
    imsg_set_app_name(leaf);
}

}  // namespace

int main(int argc, char** argv) {
    ks_system_init();
    std::setlocale(LC_ALL, "");
    set_program_name(argc > 0 ? argv[0] : nullptr);

    if (argc < 3) usage();

    WSADATA wsa;
    if (int error = WSAStartup(MAKEWORD(2, 0), &wsa); error != 0) {
        std::fprintf(stderr, "Can't initialize window socket - %d\n", error);
        return 2;
    }

    // "+": stop at the first word that is not an option, so a stray word is
    // seen (and refused) instead of being moved aside; ":": a missing value
    // is told apart, and getopt prints nothing itself.
    opterr = 0;
    const char* storage = nullptr;
    const char* type_name = nullptr;
    const char* output = nullptr;
    strandlist::ListingTarget target;
    for (int c; (c = getopt(argc, argv, "+:v:n:f:t:")) != -1;) {
        switch (c) {
        case 'v': storage = optarg; break;
        case 'n': type_name = optarg; break;
        case 'f': output = optarg; break;
        case 't':
            target.view_tag = optarg;
            if (target.view_tag.size() > strandlist::kMaxViewTag || target.view_tag.empty()) {
                std::fputs(target.view_tag.empty() ? kUsage : strandlist::kViewTagTooLong, stdout);
                pfm_exit(1);
            }
            break;
        default: usage();
        }
    }
    if (optind < argc) usage();
    if (!storage || !type_name || !output) usage();

    std::FILE* file = unix_nt_fopen(output, "w");
    if (!file) {
        std::printf("File open error = %d", errno);
        std::fflush(stdout);
        return -1;
    }
    target.file = file;
    int listed = strandlist::list_hyperlinks(storage, type_name, target);
    bool closed = unix_nt_fclose(file) == 0;
    if (!closed) std::printf("File close error = %d\n", errno);
    std::fflush(stdout);
    // A listing that stopped part-way is a failure, whatever it left in the file.
    return listed == 0 && closed ? 0 : 1;
}
