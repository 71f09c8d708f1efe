// mx mkview / rmview / lsview / setcs / catcs / setload.
#include "command.h"
#include "morvex/store/status.h"
#include "mx_support.h"

namespace {

// Option conflicts throw before create() is reached, so a rejected command line leaves no view
// behind.
int run_mkview(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--spec", "--spec-text"}, .flags = {"--snapshot"}, .multi = {"--load"}});
    o.expect_positional(1, 1);
    if (o.values.count("--spec") && o.values.count("--spec-text"))
        throw mx::UsageError("give --spec or --spec-text, not both");
    // --spec names an input for read_input() to load, while --spec-text is the config spec itself.
    std::string spec = o.values.count("--spec") ? mx::read_input(o.value("--spec")) : o.value("--spec-text");
    // at() throws when the key is missing, so the count() test lets a command without --load end
    // up with an empty list.
    auto loads = o.multi.count("--load") ? o.multi.at("--load") : std::vector<std::string>{};
    if (!loads.empty() && !o.has("--snapshot")) throw mx::UsageError("load rules (--load) need --snapshot");
    auto v = mx::store().views().create(o.positional[0], o.has("--snapshot"), spec, loads, o.value("-c"));
    mx::print("Created " + std::string(v.snapshot ? "snapshot" : "dynamic") + " view " + v.tag + " at " +
              v.root.string());
    return 0;
}

int run_rmview(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    mx::store().views().remove(o.positional[0]);
    mx::print("Removed view " + o.positional[0]);
    return 0;
}

int run_lsview(mx::Args& args) {
    auto o = args.parse({.flags = {"--long"}});
    o.expect_positional(0, 1);
    auto views = mx::store().views().all();
    // The full list is replaced by the one record, so the loop below serves both forms of the
    // command.
    if (!o.positional.empty()) views = {mx::store().views().require(o.positional[0])};
    std::string text;
    for (const auto& v : views) {
        if (o.has("--long")) {
            text += "Tag: " + v.tag + "\n  Kind: " + (v.snapshot ? "snapshot" : "dynamic") + "\n  UUID: " +
                    v.uuid.to_string() + "\n  Root: " + v.root.string() + "\n  Storage: " + v.storage.string() +
                    "\n  Owner: " + v.owner + "\n  Host: " + v.host + "\n  Region: " + v.region + "\n";
            for (const auto& r : v.load_rules) text += "  Load: " + r + "\n";
        } else {
            text += "  " + v.tag + "  " + v.storage.string() + "  " + (v.snapshot ? "snapshot" : "dynamic") + "\n";
        }
    }
    // With no views there is no output at all, not even an empty line.
    if (!text.empty()) mx::print(text);
    return 0;
}

// The new spec is read in full before set_config_spec() runs, so an input that fails to read
// leaves the view's spec as it was.
int run_setcs(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(2, 2);
    mx::store().views().set_config_spec(o.positional[0], mx::read_input(o.positional[1]));
    return 0;
}

int run_catcs(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    mx::print(mx::store().views().require(o.positional[0]).config_spec);
    return 0;
}

// The rules are the positionals after the tag: "setload v2 \proj \tools" passes {"\proj",
// "\tools"}, and a bare "setload v2" passes an empty list. The upper limit of 1000 counts the tag
// too, which leaves room for 999 rules.
int run_setload(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1000);
    mx::store().views().set_load_rules(o.positional[0],
                                       std::vector<std::string>(o.positional.begin() + 1, o.positional.end()));
    return 0;
}

}  // namespace

// The usage text is written by hand, so a change to the options that run_mkview() parses needs the
// same change here.
MX_COMMAND(mkview, "mkview", "make a view (dynamic, or --snapshot with load rules) and its tag",
           "mkview [--snapshot] [--spec FILE|- | --spec-text TEXT] [--load RULE]... [-c COMMENT] TAG", run_mkview);
MX_COMMAND(rmview, "rmview", "remove a view, its tag and its folders", "rmview TAG", run_rmview);
MX_COMMAND(lsview, "lsview", "list view tags", "lsview [--long] [TAG]", run_lsview);
MX_COMMAND(setcs, "setcs", "set a view's config spec", "setcs TAG FILE|-", run_setcs);
MX_COMMAND(catcs, "catcs", "print a view's config spec", "catcs TAG", run_catcs);
MX_COMMAND(setload, "setload", "set a snapshot view's load rules", "setload TAG [RULE]...", run_setload);
