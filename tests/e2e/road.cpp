#include "road.h"

#include "tvmx_test/ui_log.h"

#include "com/bstr_text.h"
#include "com/late_bound.h"
#include "com/runtime.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace {

using tvmx_test::lines_of;

// The text between the first and last double quote of `line` from `from` on.
std::string quoted_after(const std::string& line, std::size_t from) {
    // The last quote of the whole line ends the text, so quotes inside it are kept. With fewer
    // than two quotes from `from` on, the result is empty.
    std::size_t a = line.find('"', from);
    std::size_t b = line.rfind('"');
    if (a == std::string::npos || b <= a) return {};
    return line.substr(a + 1, b - a - 1);
}

}  // namespace

int OpRun::dialogs() const {
    int n = 0;
    for (const std::string& line : lines_of(ui_log))
        if (line.rfind("window ", 0) == 0 && line.find(" dialog 7001") != std::string::npos) ++n;
    return n;
}

std::vector<std::string> OpRun::boxes() const {
    // box "<title>" OK icon=none "<text>"  (\r and \n written as \\r, \\n)
    std::vector<std::string> boxes;
    for (const std::string& line : lines_of(ui_log)) {
        if (line.rfind("box \"", 0) != 0) continue;
        // The title starts at 5, just past the opening quote, and ends at the first quote followed
        // by a space. For box "tvtrigger_coci" OK that quote is at 19, so 14 characters are taken.
        std::size_t title_end = line.find("\" ", 5);
        std::string title = line.substr(5, title_end - 5);
        std::size_t icon = line.find(" icon=", title_end);
        boxes.push_back(title + "|" + quoted_after(line, icon));
    }
    return boxes;
}

tvmx_test::RunResult Road::must(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input) {
    tvmx_test::RunOptions options;
    if (!input.empty()) options.stdin_text = input;
    tvmx_test::RunResult r = tvmx_test::run(program, args, options);
    if (r.exit_code != 0) {
        std::string command = program;
        for (const auto& a : args) command += " " + a;
        throw std::runtime_error(command + " failed (" + std::to_string(r.exit_code) + "): " + r.out + r.err);
    }
    return r;
}

Road::Road() {
    must("mx", {"host", "init"});
    for (const char* module : {"tvmx_morvex_automation.so", "libtvmx_tavrel_automation.so", "TVMXInt.so"})
        must("regsvr", {tvmx_test::lib_path(module)});
    must("mx", {"mkvob", "-c", "project sources", "\\proj"});
    must("mx", {"mount", "\\proj"});
    must("mx", {"mkview", "v1"});
    for (const char* name : {"a.c", "b.c", "c.c"}) must("mx", {"mkelem", "--content", name, element(name)});

    must("tv", {"mkdb", "SAMPL"});
    must("tv", {"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
    must("tv", {"login", "SAMPL", "admin"}, "adminpw\n");
    for (const char* headline : {"Crash on save", "Slow start", "Typo in help"}) add_request(headline);
}

std::string Road::add_request(const std::string& headline) {
    std::string id = must("tv", {"create", "defect", "headline=" + headline}).out;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    requests_.push_back(id);
    return id;
}

std::vector<std::string> Road::policy_lines(const Policy& p, const std::string& vob) {
    const std::string c = "\"Tavrel Integration\"";
    const std::string rt = p.record_type;
    std::vector<std::string> lines;
    if (p.checkout != 0 || p.checkin != 0) {
        lines.push_back("lstype hltype:CrmRequest@" + vob);
        lines.push_back("mkhltype -shared -c " + c + " CrmRequest@" + vob);   // run when lstype failed
    } else {
        lines.push_back("rmtype hltype:CrmRequest@" + vob);
    }
    for (const char* type : {"tv_co_trigger", "tv_ci_trigger", "tv_postci_trigger"})
        lines.push_back(std::string("lstype trtype:") + type + "@" + vob);
    if (p.checkout == 1) {
        lines.push_back("mktrtype -c " + c + " -element -all -postop checkout -execwin \"tvtrigger_coci.exe -entitydef " +
                        rt + "\" -execunix \"tvmx_trigger -entitydef " + rt + "\" tv_co_trigger@" + vob);
        // Bound to the checkout setting alone: a policy that prompts only at checkin gets no
        // uncheckout trigger.
        lines.push_back("mktrtype -c " + c +
                        " -element -all -preop uncheckout -execwin tvtrigger_unco.exe -execunix tvmx_trigger "
                        "tv_unco_trigger@" +
                        vob);
    }
    // Values 1 and 2 differ only in -required: 2 with defect gives tvmx_trigger -required
    // -entitydef defect. As a preop trigger it runs before the checkin and can stop it by failing.
    if (p.checkin == 1 || p.checkin == 2) {
        std::string required = p.checkin == 2 ? " -required" : "";
        lines.push_back("mktrtype -c " + c + " -element -all -preop checkin -execwin \"tvtrigger_coci.exe" + required +
                        " -entitydef " + rt + "\" -execunix \"tvmx_trigger" + required + " -entitydef " + rt +
                        "\" tv_ci_trigger@" + vob);
    }
    return lines;
}

void Road::apply_policy(const Policy& policy) {
    bool have_hltype = false;
    for (const std::string& line : policy_lines(policy, "\\proj")) {
        // Every line is run, mkhltype even when the type is already there; the checks below then
        // pass over its failure in that case.
        tvmx_test::RunResult r = tvmx_test::run("mx", {"cmd", line});
        // The existence tests only decide what follows; a fresh VOB has none of the types.
        if (line.rfind("lstype hltype:", 0) == 0) {
            have_hltype = r.exit_code == 0;
            continue;
        }
        if (line.rfind("lstype ", 0) == 0) continue;
        if (line.rfind("mkhltype ", 0) == 0 && have_hltype) continue;
        if (r.exit_code != 0) throw std::runtime_error("mx cmd '" + line + "' failed: " + r.out + r.err);
    }
}

OpRun Road::op(const std::string& op, const std::vector<std::string>& elements, const std::string& script) {
    return op_with_env(op, elements, script, {});
}

OpRun Road::program(const std::string& name, const std::string& script) { return scripted(name, {}, script); }

OpRun Road::op_with_env(const std::string& op, const std::vector<std::string>& elements, const std::string& script,
                        const std::map<std::string, std::string>& env) {
    std::vector<std::string> args{op, "-nc"};
    for (const std::string& e : elements) args.push_back(view_path(e));
    return scripted("mx", args, script, env);
}

OpRun Road::scripted(const std::string& program, const std::vector<std::string>& args, const std::string& script,
                     const std::map<std::string, std::string>& env) {
    // Runs may come from several threads at once.
    static std::atomic<int> next{0};
    int counter = ++next;
    std::string script_path = (host_.root() / ("answers" + std::to_string(counter) + ".txt")).string();
    std::string log_path = (host_.root() / ("ui" + std::to_string(counter) + ".log")).string();
    tvmx_test::write_file(script_path, script);
    tvmx_test::RunOptions options;
    options.env = env;
    options.env["TVMX_UI_SCRIPT"] = script_path;
    options.env["TVMX_UI_LOG"] = log_path;
    OpRun run;
    run.result = tvmx_test::run(program, args, options);
    if (std::filesystem::exists(log_path)) run.ui_log = tvmx_test::read_file(log_path);
    return run;
}

std::string Road::view_path(const std::string& name) const {
    return (host_.root() / "views" / "v1" / "proj" / name).string();
}

std::vector<std::string> Road::linked_requests(const std::string& version) const {
    tvmx_test::RunResult r = tvmx_test::run("mx", {"lshlink", "--type", "CrmRequest", version});
    std::vector<std::string> ids;
    for (const std::string& line : lines_of(r.out)) {
        std::size_t at = line.find("to text: \"");
        if (at != std::string::npos) ids.push_back(quoted_after(line, at));
    }
    return ids;
}

std::vector<std::string> Road::change_set_names(const std::string& request) const {
    tvmx_test::RunResult r = tvmx_test::run("tv", {"changeset", "defect", request});
    std::vector<std::string> names;
    for (const std::string& line : lines_of(r.out)) {
        // The header, such as change set 33554436, is not a version; the other lines carry the
        // version name after their last tab.
        if (line.rfind("change set", 0) == 0) continue;
        std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos) names.push_back(line.substr(tab + 1));
    }
    return names;
}

void Road::add_elements(const std::vector<std::string>& names) {
    for (const std::string& name : names) must("mx", {"mkelem", "--content", name, element(name)});
}

std::vector<Association> Road::hyperlink_side() const {
    // "CrmRequest@7@\proj", "  from: \proj\a.c@@\main\1", "  from text: ...", "  to text: \"R\""
    tvmx_test::RunResult r = must("mx", {"lshlink", "--type", "CrmRequest", "\\proj"});
    std::vector<std::pair<std::string, std::string>> links;   // from-version, to-text
    for (const std::string& line : lines_of(r.out)) {
        if (line.rfind("CrmRequest@", 0) == 0) links.emplace_back();
        else if (links.empty()) continue;
        else if (line.rfind("  from: ", 0) == 0) links.back().first = line.substr(8);
        else if (line.rfind("  to text: ", 0) == 0) links.back().second = quoted_after(line, 0);
    }
    std::vector<Association> side;
    CoInitialize(nullptr);
    {
        com::Ptr<IDispatch> app = com::create_object(u"Morvex.Application");
        const std::string vob = "\\proj\\";
        for (const auto& [from, request] : links) {
            if (from.rfind(vob, 0) != 0) throw std::runtime_error("a CrmRequest hyperlink from " + from);
            std::string path = (host_.root() / "views" / "v1" / "proj").string() + "/" + from.substr(vob.size());
            com::Ptr<IDispatch> version =
                com::get(app, u"Version", {com::Variant(com::Bstr::from_utf8(path))}).as_object<IDispatch>();
            side.push_back({com::get(version, u"OID").as_bstr().utf8(), request});
        }
    }
    CoUninitialize();
    std::sort(side.begin(), side.end());
    return side;
}

std::vector<Road::ChangeSetEntry> Road::change_set_entries(const std::string& request) {
    // "change set <id>", then "<entry>\t<uuid>\t<oid>\t<name>" per entry
    std::vector<ChangeSetEntry> entries;
    for (const std::string& line : lines_of(must("tv", {"changeset", "defect", request}).out)) {
        if (line.rfind("change set", 0) == 0) continue;
        std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string::npos) throw std::runtime_error("tv changeset wrote '" + line + "'");
        entries.push_back({line.substr(0, a), line.substr(b + 1, c - b - 1)});
    }
    return entries;
}

std::vector<Association> Road::change_set_side() const {
    std::vector<Association> side;
    for (const std::string& request : requests_)
        for (const ChangeSetEntry& entry : change_set_entries(request)) side.push_back({entry.oid, request});
    std::sort(side.begin(), side.end());
    return side;
}

int Road::version_records() const { return int(version_record_ids().size()); }

std::set<std::string> Road::version_record_ids() const {
    std::set<std::string> ids;
    for (const std::string& line : lines_of(must("tv", {"query", "mx_vob_object", "--columns", "id"}).out))
        if (!line.empty()) ids.insert(line);
    return ids;
}

std::set<std::string> Road::version_records_outside_requests() const {
    std::set<std::string> outside = version_record_ids();
    for (const std::string& request : requests_)
        for (const ChangeSetEntry& entry : change_set_entries(request)) outside.erase(entry.record);
    return outside;
}

bool Road::checked_out(const std::string& name) const {
    tvmx_test::RunResult r = tvmx_test::run("mx", {"lsvtree", element(name)});
    return r.out.find("\\main\\CHECKEDOUT") != std::string::npos;
}

// Records in neither list keep the mark the dialog gave them; with both lists empty the script
// just presses the button. A message box shown after the dialog needs an answer line, which the
// caller appends.
std::string dialog_answer(const std::vector<std::string>& check, const std::vector<std::string>& uncheck,
                          const std::string& button) {
    std::string s = "window 7001\n";
    for (const auto& id : check) s += "checkitem 1001 1 \"" + id + "\"\n";
    for (const auto& id : uncheck) s += "checkitem 1001 0 \"" + id + "\"\n";
    s += "press " + button + "\nend\n";
    return s;
}

}  // namespace e2e
