// mx: sets up and inspects a Morvex host. "mx --help" lists the subcommands.
#include <exception>
#include <string>

#include "command.h"
#include "morvex/imsg.h"
#include "morvex/ks.h"
#include "morvex/pfm.h"
#include "morvex/store/status.h"

namespace {

// Names are padded so the summaries line up from one column. A name shorter than 12 characters is
// filled up to 12, so "mkelem" gets six spaces; a name of 12 or more gets one space, so it never
// runs into its summary.
void list_commands() {
    std::string text = "usage: mx <command> [options] [arguments]\n       mx <command> --help\n\ncommands:\n";
    for (const auto& c : mx::all_commands()) {
        std::string name = c.name;
        name.resize(name.size() < 12 ? 12 : name.size() + 1, ' ');
        text += "  " + name + c.summary + "\n";
    }
    mx::print(text);
}

void show_usage(const mx::CommandInfo& c) { mx::print(std::string("usage: mx ") + c.usage + "\n" + c.summary + "\n"); }

}  // namespace

int main(int argc, char** argv) {
    imsg_set_app_name("mx");
    ks_system_init();
    if (argc < 2) {
        mx::error("no command given (mx --help lists them)");
        return 2;
    }
    // "mx help NAME" with an unknown NAME falls through to the full list and still returns 0.
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" || std::string(argv[1]) == "help") {
        if (argc >= 3) {
            if (const auto* c = mx::find_command(argv[2])) {
                show_usage(*c);
                return 0;
            }
        }
        list_commands();
        return 0;
    }
    const mx::CommandInfo* command = mx::find_command(argv[1]);
    if (!command) {
        mx::error(std::string("unknown command \"") + argv[1] + "\" (mx --help lists them)");
        return 2;
    }
    mx::Args args;
    args.command = argv[1];
    for (int i = 2; i < argc; ++i) args.words.emplace_back(argv[i]);
    // The scan runs before the handler, so "--help" or "-h" anywhere, even as the value of "-c",
    // prints the usage and changes nothing.
    for (const auto& w : args.words)
        if (w == "--help" || w == "-h") {
            show_usage(*command);
            return 0;
        }
    // UsageError derives from std::runtime_error, so its handler must stand before the one for
    // std::exception; otherwise a usage mistake would exit 1 without the usage line.
    try {
        return command->run(args);
    } catch (const mx::UsageError& e) {
        mx::error(std::string(command->name) + ": " + e.what());
        mx::error(std::string("usage: mx ") + command->usage);
        return 2;
    } catch (const morvex::Error& e) {
        mx::error(e.what());
        return 1;
    } catch (const pfm_failure& e) {
        mx::error(std::string("platform failure: ") + morvex::status_text(e.status));
        return 1;
    } catch (const std::exception& e) {
        mx::error(e.what());
        return 1;
    }
}
