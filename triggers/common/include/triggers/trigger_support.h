#pragma once
// What both trigger programs share: message texts by number from the
// resources object, message boxes, the error description of a failed
// automation call, the tracker application both log on through, and the
// raw argument text of the process.
#include <string>
#include <string_view>

#include "com/automation_error.h"
#include "triggers/resources.h"

namespace triggers {

// Every multi-line message is built with this line end.
inline constexpr std::u16string_view kLineEnd = u"\r\n";

// Texts of the resources object. str() raises com::AutomationError when
// ResString fails, so the step that wanted the text fails with it.
class TriggerTexts {
public:
    explicit TriggerTexts(com::Ptr<IMXVBResources> resources) : resources_(std::move(resources)) {}
    std::u16string str(LONG id) const;

private:
    com::Ptr<IMXVBResources> resources_;
};

// A message box with an OK button only. A box the window framework cannot
// show ends the process through the framework's failure path.
void show_message(std::u16string_view text, std::u16string_view title);
void show_message(std::string_view text, std::string_view title);

// The description text of the automation error (empty when it has none).
std::u16string description_of(const com::AutomationError& error);

// Builds a message with `compose` and shows it under `title_id`; when a text
// cannot be had from the resources object, shows that failure's description
// under the fixed integration title instead, so no failure goes unreported.
template <class Compose>
void report(const TriggerTexts& texts, LONG title_id, Compose&& compose) {
    try {
        std::u16string text = compose();
        show_message(text, texts.str(title_id));
    } catch (const com::AutomationError& e) {
        show_message(description_of(e), u"Morvex-Tavrel Integration");
    }
}
// The same under a fixed title.
template <class Compose>
void report_titled(std::u16string_view title, Compose&& compose) {
    try {
        std::u16string text = compose();
        show_message(text, title);
    } catch (const com::AutomationError& e) {
        show_message(description_of(e), u"Morvex-Tavrel Integration");
    }
}

// The argument text of the process: the words after the program's name,
// joined by single blanks (Morvex passes an action's words split at blanks
// and tabs, as they stand, without any quoting).
std::string raw_command_line(int argc, char** argv);

// Keeps the memory a trigger program frees for its own later use instead of
// giving it back to the system at once: a run is short, and the stores free
// and take again the same large buffers many times, each time faulting in
// fresh pages. Called first thing in main.
void keep_freed_memory();

// The tracker application both programs log on through: the running one when
// there is one, else a new one (created from the class its ProgID names).
// Raises com::AutomationError when none can be had.
com::Ptr<IDispatch> tracker_application();

// The process exit status for a code: only the low eight bits reach the
// parent on this system (0x80040005 arrives as 5).
int exit_status(unsigned long code);

}  // namespace triggers
