// mx checkout / checkin / uncheckout: the element operations with the VOB's
// trigger types firing around each element.
#include "command.h"
#include "morvex/ops/element_ops.h"
#include "mx_support.h"

namespace {

using morvex::ops::ElementOp;

// Shared body of the three commands. Usage errors are thrown before the store is touched;
// afterwards the outcome of each element is reported on its own.
int run_op(mx::Args& args, ElementOp op) {
    mx::OptionSpec spec{.values = {"-c"}, .flags = {"-nc"}};
    // Only checkout knows this flag. For the other two, Args::parse refuses it as an unknown
    // option.
    if (op == ElementOp::Checkout) spec.flags.insert("--unreserved");
    auto o = args.parse(spec);
    if (o.positional.empty()) throw mx::UsageError("no pathname given");
    if (o.values.count("-c") && o.has("-nc")) throw mx::UsageError("give -c or -nc, not both");
    morvex::ops::ElementOpOptions options;
    options.comment = o.value("-c");
    // Without the flag this is true, so checkin and uncheckout pass true as well.
    options.reserved = !o.has("--unreserved");
    auto outcome = morvex::ops::run_element_op(mx::store(), op, o.positional, options);
    for (const auto& element : outcome.elements) {
        // Messages can accompany a success too. They are shown as warnings if the element's code
        // is 0 and as errors otherwise, and the closing line is printed for successes only.
        for (const std::string& line : element.messages) {
            if (element.code == 0) mx::warn(line + "\n");
            else mx::error(line + "\n");
        }
        if (element.code == 0) mx::print(element.done + "\n");
    }
    // Any nonzero overall code becomes exit status 1.
    return outcome.code() == 0 ? 0 : 1;
}

int run_checkout(mx::Args& args) { return run_op(args, ElementOp::Checkout); }
int run_checkin(mx::Args& args) { return run_op(args, ElementOp::Checkin); }
int run_uncheckout(mx::Args& args) { return run_op(args, ElementOp::Uncheckout); }

}  // namespace

MX_COMMAND(checkout, "checkout", "check out elements in their view (pre- and post-operation triggers fire)",
           "checkout [-c COMMENT|-nc] [--unreserved] PATHNAME...", run_checkout);
MX_COMMAND(checkin, "checkin", "check in the checkouts of this view (a refusing pre-operation trigger cancels)",
           "checkin [-c COMMENT|-nc] PATHNAME...", run_checkin);
MX_COMMAND(uncheckout, "uncheckout", "cancel the checkouts of this view", "uncheckout [-c COMMENT|-nc] PATHNAME...",
           run_uncheckout);
