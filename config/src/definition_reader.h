#pragma once
// Reading a VOB's policy back from the action texts of its trigger types,
// the only place the policy is kept.
#include <cstdint>
#include <string>
#include <vector>

namespace tvconfig {

enum ActionKind : std::uint32_t { kUnixAction = 5, kWindowsAction = 6 };

struct Action {
    std::uint32_t kind = 0;
    std::string text;
};

// The checkin policy that the first action of tv_ci_trigger stands for:
// 2 with -required, else 0 with -silent (made only for a checkout-only
// launcher), else 1.
int checkin_policy_of(const std::string& first_action);

// The record type: the text after "-entitydef " to the end, taken from the
// first action that has one (the checkin type of a checkout-only VOB with
// Windows V1 starts with the no-op action, which has none). Empty when no
// action has one.
std::string record_type_of(const std::vector<Action>& actions);

// One platform's flavour and script path as its actions say.
struct FlavourRead {
    bool seen = false;        // an action of the platform's kind was there
    int flavour = 1;          // 0 V1, 1 V2
    std::string path;         // the script path (directory joined in when central)
    bool central = false;
};
// kind: kWindowsAction (directory joined with '\') or kUnixAction ('/').
// The last action of that kind decides, as each one overwrites the reading.
FlavourRead flavour_of(const std::vector<Action>& actions, std::uint32_t kind);

}  // namespace tvconfig
