// tvcmd: runs a command file of our simple format (see win/process.h,
// run_command_file) and exits with its status.
//
//   tvcmd <file>
// Exit codes: the file's last status; 2 usage; 127 when the file cannot be
// read or a command cannot be started.
#include <iostream>

#include "win/process.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tvcmd <command file>\n";
        return 2;
    }
    std::error_code ec;
    int status = win::run_command_file(argv[1], {}, ec);
    if (status < 0) {
        std::cerr << "tvcmd: " << argv[1] << ": " << ec.message() << "\n";
        return 127;
    }
    return status;
}
