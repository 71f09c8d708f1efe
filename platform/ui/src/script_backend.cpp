// The script backend: every modal window, box and file dialog takes its
// answers from the script, in the order the program shows them.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>

#include "src/list_helpers.h"
#include "src/script.h"
#include "src/ui_log.h"
#include "ui/backend.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/hosted.h"
#include "ui/list_tree.h"
#include "ui/property_sheet.h"

namespace ui {

namespace {

using detail::ScriptLine;

// An action the script asks for that a person could not do.
struct ActionError {
    // Follows the script path and line number in the failure message; run_modal catches the error
    // and appends the window.
    std::string why;
};

// The window type decides which cast is valid: whatever is not a sheet is taken to be a CDialog.
bool window_ended(CWnd& w) {
    if (w.window_type() == WindowType::Sheet) return static_cast<CPropertySheet&>(w).ended();
    return static_cast<CDialog&>(w).ended();
}

// Matches a script key against a window. "*" accepts any window, and a key made only of digits is
// compared with the template id of a dialog or page, as text, so "0123" does not match id 123. Any
// other key must equal the window text exactly, case included. A sheet skips the id test, so even
// a numeric key is compared with its title.
bool key_matches(const std::string& key, const CWnd& w) {
    if (key == "*") return true;
    if (w.window_type() != WindowType::Sheet) {
        bool digits = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if (digits) return std::to_string(static_cast<const CDialog&>(w).GetTemplateId()) == key;
    }
    return w.GetWindowText() == key;
}

// Empty parts are dropped, so "/A//B/" gives A and B, and a path of slashes alone gives no parts.
// An item whose own text holds a slash cannot be named by such a path.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Exact text first, then ignoring case.
template <class Texts>
int find_text(const Texts& texts, const std::string& wanted) {
    // The exact pass runs over the whole list before case is ignored. With the items "abc" and
    // "ABC", the wanted text "ABC" therefore gives index 1, not 0. Among equal texts the first one
    // wins.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == wanted) return int(i);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (compare_texts(texts[i], wanted) == 0) return int(i);
    return -1;
}

// Builds the item list for error messages, so that the writer of a script sees what could have
// been named.
std::string list_texts(const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts) s += (s.empty() ? "" : ", ") + detail::quote(t);
    return s.empty() ? "none" : s;
}

class ScriptBackend : public Backend {
public:
    explicit ScriptBackend(detail::Script script) : script_(std::move(script)) {}
    const char* name() const override { return "script"; }

    // A run that draws pictures measures texts as the pictures draw them, so
    // that the widths a program gives its columns fit the drawn texts.
    int text_width(const CWnd& window, std::string_view text) override {
        const char* folder = std::getenv("TVMX_UI_PICTURES");
        if (!folder || !*folder) return -1;
        return measure_text_as_drawn(window, text);
    }

    bool run_modal(CWnd& window) override {
        // After a failure the position no longer fits what the program shows, so nothing more is
        // read from the script.
        if (failed_) return false;
        const ScriptLine* head = next();
        // Taken once, before any action runs, so later messages name the window as it was when it
        // was shown even if an action changes its title.
        std::string who = describe_window(window);
        if (!head) return fail("the script has no answer for window " + who + " (it ends after line " +
                               std::to_string(last_line()) + ")");
        if (head->verb != "window")
            return fail("window " + who + " was shown, but line " + std::to_string(head->number) + " (" +
                        head->source + ") does not answer a window");
        if (!key_matches(head->value, window))
            return fail("window " + who + " was shown, but line " + std::to_string(head->number) +
                        " expects window \"" + head->value + "\"");
        // The head line is consumed only after its key has matched.
        ++pos_;
        // The test comes before the first read, so a window that has already ended takes no action
        // lines. An action that ends the window also stops the loop before the next line, which
        // may belong to another window.
        while (!window_ended(window)) {
            const ScriptLine* line = next();
            if (!line) return fail("the script ran out of answers while window " + who + " was open");
            // An "end" read here came too early, because the window has not ended yet. The regular
            // one is consumed after the loop.
            if (line->verb == "end")
                return fail("window " + who + " is still open at the end of its answers (line " +
                            std::to_string(line->number) + ")");
            if (line->verb == "window" || line->verb == "answer" || line->verb == "file" || line->verb == "nofile")
                return fail("line " + std::to_string(line->number) + " (" + line->source + ") answers a window " +
                            "or box that was not shown; window " + who + " is waiting for an action");
            // The position must move on before the action runs. A click can show a box or a nested
            // window, which reads its answer at pos_ during perform; without this step it would
            // find the click line itself.
            ++pos_;
            // Logged before it is carried out, so the log names the action ahead of whatever it
            // sets off, and a failing action is in the log too.
            detail::log_line("action " + logged_action(*line, window));
            try {
                perform(*line, window);
            } catch (const ActionError& e) {
                return fail(script_.path + ":" + std::to_string(line->number) + ": " + e.why + " (window " + who + ")");
            }
            // A box or window shown by the action may have failed inside perform, which throws
            // nothing here. The outer window then has to stop as well.
            if (failed_) return false;
        }
        // The closing "end" may be left out; if another line follows, it stays in place for the
        // next window or box.
        if (const ScriptLine* end = next(); end && end->verb == "end") ++pos_;
        return true;
    }

    // Returns the id of the chosen button, or 0 when the script does not fit the box. The answer
    // has to pass two tests: its text must occur in the message, and the box must have the button.
    int message_box(const MessageBoxRequest& request) override {
        if (failed_) return 0;
        const ScriptLine* line = next();
        std::string who = "message box " + detail::quote(request.text);
        if (!line || line->verb != "answer") {
            fail(line ? "a " + who + " was shown, but line " + std::to_string(line->number) + " (" + line->source +
                            ") does not answer it"
                      : "the script has no answer for the " + who);
            return 0;
        }
        ++pos_;
        // The text is optional and may be any part of the message: "delete" fits "Do you want to
        // delete it?". An empty value fits every box.
        if (!line->value.empty() && request.text.find(line->value) == std::string::npos) {
            fail("line " + std::to_string(line->number) + " answers a box saying \"" + line->value +
                 "\", but the " + who + " was shown");
            return 0;
        }
        int answer = answer_id(line->id);
        if (!box_offers(request.type, answer)) {
            fail("line " + std::to_string(line->number) + " answers " + line->id + ", which the " + who +
                 " does not offer");
            return 0;
        }
        return answer;
    }

    // An empty optional means the script failed, while "nofile" gives a returned answer with no
    // path filled in. Callers must keep the two apart.
    std::optional<FileDialogAnswer> file_dialog(const FileDialogRequest& request) override {
        if (failed_) return std::nullopt;
        const ScriptLine* line = next();
        if (!line || (line->verb != "file" && line->verb != "nofile")) {
            fail(line ? "a file dialog (" + request.title + ") was shown, but line " + std::to_string(line->number) +
                            " (" + line->source + ") does not answer it"
                      : "the script has no answer for the file dialog (" + request.title + ")");
            return std::nullopt;
        }
        ++pos_;
        FileDialogAnswer a;
        if (line->verb == "nofile") return a;
        std::error_code ec;
        // Only an open dialog with OFN_FILEMUSTEXIST checks the path; a save dialog may name a new
        // file. With the error code, exists() does not throw on a file system error but gives
        // false, which fails here like a missing file.
        if (request.open && (request.flags & OFN_FILEMUSTEXIST) && !std::filesystem::exists(line->value, ec)) {
            fail("line " + std::to_string(line->number) + " names " + line->value +
                 ", which does not exist, for an open dialog that needs an existing file");
            return std::nullopt;
        }
        a.result = IDOK;
        a.path = line->value;
        return a;
    }

private:
    // Looks at the next line without consuming it; callers advance pos_ themselves once they
    // accept the line. The pointer stays valid while pos_ moves, because the lines are not changed
    // after construction.
    const ScriptLine* next() const { return pos_ < script_.lines.size() ? &script_.lines[pos_] : nullptr; }
    int last_line() const { return script_.lines.empty() ? 0 : script_.lines.back().number; }

    // Returns false in every case, so that run_modal can report and leave in one statement. The
    // failed state is not reset anywhere.
    bool fail(const std::string& message) {
        failed_ = true;
        report_failure(message);
        return false;
    }

    // A name other than the first three counts as IDNO, which box_offers accepts only for the two
    // box types with a No button.
    static int answer_id(const std::string& name) {
        if (name == "OK") return IDOK;
        if (name == "CANCEL") return IDCANCEL;
        if (name == "YES") return IDYES;
        return IDNO;
    }

    static bool box_offers(UINT type, int answer) {
        // The mask removes the icon and default button bits. MB_YESNO with MB_ICONQUESTION is
        // 0x24, and masked with 0x0F it gives 4, which is MB_YESNO again. A type without its own
        // case accepts OK alone.
        switch (type & MB_TYPEMASK) {
            case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
            case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
            case MB_YESNO: return answer == IDYES || answer == IDNO;
            default: return answer == IDOK;
        }
    }

    // The action as the log shows it: a text typed into a password edit
    // never appears in the clear.
    static std::string logged_action(const ScriptLine& line, CWnd& window) {
        if (line.verb != "set") return line.source;
        // Looked up through container(), as perform does, so the password test looks at the same
        // edit that will receive the text.
        CWnd* c = container(window).GetDlgItem(std::stoi(line.id));
        auto* edit = dynamic_cast<CEdit*>(c);
        if (!edit || !edit->IsPassword()) return line.source;
        // One asterisk stands for each byte of the value. The source line is not used here because
        // it holds the typed text.
        return "set " + line.id + " " + std::string(line.value.size(), '*');
    }

    // Where control ids are looked up: a sheet's active page.
    static CWnd& container(CWnd& window) {
        // A sheet without an active page is searched itself.
        if (window.window_type() == WindowType::Sheet) {
            if (CPropertyPage* p = static_cast<CPropertySheet&>(window).GetActivePage()) return *p;
        }
        return window;
    }

    // Finds a control by the id in the script or throws. std::stoi throws on text that is no
    // number and on values beyond int; both become the same ActionError as an id that is not
    // there, so run_modal can report them with the line.
    static CWnd& control(CWnd& window, const std::string& id_text) {
        int id = 0;
        try {
            id = std::stoi(id_text);
        } catch (const std::exception&) {
            throw ActionError{"there is no control " + id_text};
        }
        CWnd* c = container(window).GetDlgItem(id);
        if (!c) throw ActionError{"there is no control " + id_text};
        return *c;
    }

    // Adds a type check to control(). The text in `what` only completes the message, so it should
    // describe T.
    template <class T>
    static T& control_as(CWnd& window, const ScriptLine& line, const char* what) {
        CWnd& c = control(window, line.id);
        T* t = dynamic_cast<T*>(&c);
        if (!t)
            throw ActionError{"control " + line.id + " is of kind " + std::string(detail::kind_name(c.control_kind())) + ", not " + what};
        return *t;
    }

    // Turns the false result of a user action into an ActionError. The reason is worked out
    // afterwards from the control: disabled is named before hidden, and if neither holds the
    // message just says it is not able to.
    static void must(bool done, const CWnd& c, const std::string& what) {
        if (done) return;
        std::string state = !c.IsWindowEnabled() ? "disabled" : !c.IsWindowVisible() ? "hidden" : "not able to";
        throw ActionError{"cannot " + what + ": control " + std::to_string(c.GetDlgCtrlID()) + " is " + state};
    }

    // Goes down a path such as "A/B/C" as a user would, opening A and B on the way, and C only
    // with expand_last. It returns the last item, and throws when a part is not found or an item
    // cannot be expanded.
    static HTREEITEM tree_walk(CTreeCtrl& tree, const std::string& path, bool expand_last) {
        std::vector<std::string> parts = split_path(path);
        if (parts.empty()) throw ActionError{"an empty tree path"};
        std::vector<std::string> done;
        HTREEITEM item = nullptr;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            done.push_back(parts[i]);
            // Searched again from the root at each level, because expanding the level above
            // notifies the program, which may add, replace or delete items. A handle kept from
            // before could be gone.
            item = tree.find_path(done);
            if (!item) throw ActionError{"tree " + std::to_string(tree.GetDlgCtrlID()) + " has no item " + path};
            if (i + 1 < parts.size() || expand_last) {
                // An item that is already open is left alone, so its handlers do not run again.
                if (!(tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
                    must(tree.user_expand(item, true), tree, "expand " + path);
            }
        }
        return item;
    }

    void perform(const ScriptLine& line, CWnd& window) {
        const std::string& v = line.verb;
        if (v == "page") {
            if (window.window_type() != WindowType::Sheet) throw ActionError{"page is for sheets"};
            CPropertyPage* page = static_cast<CPropertySheet&>(window).GetActivePage();
            if (!page || (!key_matches(line.value, *page) && page->caption() != line.value))
                throw ActionError{"the active page is " + (page ? describe_window(*page) : std::string("none")) +
                                  ", not \"" + line.value + "\""};
        } else if (v == "set") {
            CWnd& c = control(window, line.id);
            if (auto* e = dynamic_cast<CEdit*>(&c)) must(e->user_set_text(line.value), c, "type into it");
            else if (auto* cb = dynamic_cast<CComboBox*>(&c)) must(cb->user_set_text(line.value), c, "type into it");
            else throw ActionError{"control " + line.id + " is of kind " + std::string(detail::kind_name(c.control_kind())) +
                                   "; set needs an edit or a combo box"};
        } else if (v == "check") {
            auto& b = control_as<CButton>(window, line, "a check box or radio button");
            if (b.control_kind() == ControlKind::RadioButton) {
                if (line.flag == 0) throw ActionError{"a radio button is cleared by checking another one"};
                must(b.user_click(), b, "click it");
            } else if (b.control_kind() == ControlKind::CheckBox) {
                if (b.GetCheck() != line.flag) must(b.user_click(), b, "click it");
            } else {
                throw ActionError{"control " + line.id + " is not a check box or radio button"};
            }
        } else if (v == "checkitem") {
            CWnd& c = control(window, line.id);
            if (auto* cl = dynamic_cast<CCheckListBox*>(&c)) {
                std::vector<std::string> texts;
                for (const auto& i : cl->items()) texts.push_back(i.text);
                int index = find_text(texts, line.value);
                if (index < 0) throw ActionError{"check list " + line.id + " has no item \"" + line.value +
                                                 "\" (items: " + list_texts(texts) + ")"};
                must(cl->user_set_check(index, line.flag), c, "check an item");
            } else if (auto* lv = dynamic_cast<CListCtrl*>(&c); lv && lv->has_checkboxes()) {
                std::vector<std::string> texts;
                for (const auto& i : lv->items()) texts.push_back(i.texts[0]);
                int index = find_text(texts, line.value);
                if (index < 0) throw ActionError{"list " + line.id + " has no item \"" + line.value +
                                                 "\" (items: " + list_texts(texts) + ")"};
                must(lv->user_set_check(index, line.flag != 0), c, "check an item");
            } else {
                throw ActionError{"control " + line.id + " has no check marks"};
            }
        } else if (v == "select" || v == "addselect") {
            bool add = v == "addselect";
            CWnd& c = control(window, line.id);
            if (auto* cb = dynamic_cast<CComboBox*>(&c)) {
                if (add) throw ActionError{"a combo box selects one item"};
                cb->user_dropdown();
                std::vector<std::string> texts;
                for (const auto& i : cb->items()) texts.push_back(i.text);
                int index = find_text(texts, line.value);
                if (index < 0) throw ActionError{"combo box " + line.id + " has no item \"" + line.value +
                                                 "\" (items: " + list_texts(texts) + ")"};
                must(cb->user_select(index), c, "select an item");
            } else if (auto* lb = dynamic_cast<CListBox*>(&c)) {
                std::vector<std::string> texts;
                for (const auto& i : lb->items()) texts.push_back(i.text);
                int index = line.value.empty() ? -1 : find_text(texts, line.value);
                if (index < 0 && !line.value.empty())
                    throw ActionError{"list " + line.id + " has no item \"" + line.value + "\" (items: " +
                                      list_texts(texts) + ")"};
                must(lb->user_select(index, add), c, "select an item");
            } else if (auto* lv = dynamic_cast<CListCtrl*>(&c)) {
                std::vector<std::string> texts;
                for (const auto& i : lv->items()) texts.push_back(i.texts[0]);
                int index = line.value.empty() ? -1 : find_text(texts, line.value);
                if (index < 0 && !line.value.empty())
                    throw ActionError{"list " + line.id + " has no item \"" + line.value + "\" (items: " +
                                      list_texts(texts) + ")"};
                must(lv->user_select(index, add), c, "select an item");
            } else if (auto* tree = dynamic_cast<CTreeCtrl*>(&c)) {
                if (add) throw ActionError{"a tree selects one item"};
                HTREEITEM item = line.value.empty() ? nullptr : tree_walk(*tree, line.value, false);
                must(tree->user_select(item), c, "select an item");
            } else if (HostedControl* hosted = c.GetHostedControl(); hosted && hosted->list_texts()) {
                if (add) throw ActionError{"a hosted list selects one item"};
                const std::vector<std::string>& texts = *hosted->list_texts();
                int index = find_text(texts, line.value);
                if (index < 0) throw ActionError{"hosted list " + line.id + " has no item \"" + line.value +
                                                 "\" (items: " + list_texts(texts) + ")"};
                must(c.IsWindowEnabled() && c.IsWindowVisible() && hosted->user_select(index), c, "select an item");
            } else {
                throw ActionError{"control " + line.id + " is of kind " + std::string(detail::kind_name(c.control_kind())) +
                                  "; select needs a combo box, list, tree or hosted list"};
            }
        } else if (v == "expand") {
            auto& tree = control_as<CTreeCtrl>(window, line, "a tree");
            tree_walk(tree, line.value, true);
        } else if (v == "dropdown") {
            auto& cb = control_as<CComboBox>(window, line, "a combo box");
            cb.user_dropdown();
        } else if (v == "focus") {
            CWnd& c = control(window, line.id);
            must(c.IsWindowEnabled() && c.IsWindowVisible(), c, "give it the focus");
            c.SetFocus();
        } else if (v == "click") {
            auto& b = control_as<CButton>(window, line, "a button");
            must(b.user_click(), b, "click it");
        } else if (v == "tab") {
            if (window.window_type() != WindowType::Sheet) throw ActionError{"tab is for sheets"};
            auto& sheet = static_cast<CPropertySheet&>(window);
            if (sheet.IsWizardMode()) throw ActionError{"a wizard has no tabs"};
            int index = -1;
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                if (sheet.GetPage(i)->caption() == line.value) index = i;
            if (index < 0 && line.value.size() < 9 && line.value.find_first_not_of("0123456789") == std::string::npos)
                index = std::stoi(line.value);
            if (index < 0 || index >= sheet.GetPageCount()) throw ActionError{"the sheet has no tab " + line.value};
            sheet.user_select_tab(index);
        } else if (v == "press") {
            press(line, window);
        } else if (v == "picture") {
            picture(line, window);
        }
    }

    // Without TVMX_UI_PICTURES a picture is only the action line in the log,
    // so a script with pictures runs anywhere.
    static void picture(const ScriptLine& line, CWnd& window) {
        const char* folder = std::getenv("TVMX_UI_PICTURES");
        if (!folder || !*folder) return;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw ActionError{"cannot make the picture folder " + std::string(folder) + " (TVMX_UI_PICTURES): " +
                                  ec.message()};
        std::string why;
        std::string path = (std::filesystem::path(folder) / (line.value + ".png")).string();
        if (!draw_window_picture(window, path, &why)) throw ActionError{why};
    }

    // Resolves a button by name first, in any case, and then by control id. Sheets know seven
    // names, dialogs only OK, Cancel and Help. The dialog commands for Cancel and Help work even
    // when the dialog has no such button.
    void press(const ScriptLine& line, CWnd& window) {
        std::string name = line.id;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (window.window_type() == WindowType::Sheet) {
            auto& sheet = static_cast<CPropertySheet&>(window);
            static const std::pair<const char*, int> buttons[] = {
                {"back", ID_WIZBACK}, {"next", ID_WIZNEXT}, {"finish", ID_WIZFINISH}, {"ok", IDOK},
                {"apply", ID_APPLY_NOW}, {"cancel", IDCANCEL}, {"help", IDHELP}};
            for (const auto& [n, id] : buttons) {
                if (name != n) continue;
                CButton* b = sheet.button(id);
                if (!b) throw ActionError{"the sheet has no " + line.id + " button"};
                must(b->user_click(), *b, "press " + line.id);
                return;
            }
        } else {
            // 0 means that the name is none of the three, and leads on to the numeric lookup
            // below.
            int id = name == "ok" ? IDOK : name == "cancel" ? IDCANCEL : name == "help" ? IDHELP : 0;
            if (id) {
                CWnd* c = window.GetDlgItem(id);
                auto* b = dynamic_cast<CButton*>(c);
                if (b) {
                    must(b->user_click(), *b, "press " + line.id);
                } else if (id == IDCANCEL) {
                    static_cast<CDialog&>(window).OnCancel();   // Escape closes any dialog
                } else if (id == IDHELP) {
                    window.OnHelp();
                } else {
                    throw ActionError{"the dialog has no OK button"};
                }
                return;
            }
        }
        // What is left must be a control id. On a sheet it is looked up in the active page.
        if (line.id.find_first_not_of("0123456789") != std::string::npos)
            throw ActionError{"unknown button " + line.id};
        auto& b = control_as<CButton>(window, line, "a button");
        must(b.user_click(), b, "press it");
    }

    detail::Script script_;
    // Index of the next unread line, shared by nested windows and boxes; it only moves forward.
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

// Returns null when the script cannot be loaded. `error` may be null; the reason is then dropped.
std::unique_ptr<Backend> make_script_backend(const std::string& script_path, std::string* error) {
    detail::Script script;
    std::string why;
    if (!detail::load_script(script_path, script, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return std::make_unique<ScriptBackend>(std::move(script));
}

}  // namespace ui
