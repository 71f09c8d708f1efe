/*
 * Keeps a process-wide list of dialog templates and looks them up by id for the module that asks.
 * Templates are registered by address, and the module owning that address tells equal ids apart.
 * One mutex guards the list, but not the templates, which must outlive their entries.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "ui/app.h"
#include "ui/dialog_template.h"
#include "win/module.h"

namespace ui {

namespace {

struct Entry {
    HMODULE module;
    const DialogTemplate* tmpl;
};

// Created on first use, so registration also works from static constructors.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}

std::vector<Entry>& registry() {
    static std::vector<Entry> r;
    return r;
}

}  // namespace

void register_dialog_template(const DialogTemplate& tmpl) {
    HMODULE module = win::module_of_address(&tmpl);
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto& r = registry();
    for (auto& e : r) {
        // The same id in the same module replaces the earlier template.
        if (e.module == module && e.tmpl->id == tmpl.id) {
            e.tmpl = &tmpl;
            return;
        }
    }
    r.push_back({module, &tmpl});
}

void unregister_dialog_template(const DialogTemplate& tmpl) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [&](const Entry& e) { return e.tmpl == &tmpl; }), r.end());
}

const DialogTemplate* find_dialog_template(UINT id) {
    HMODULE preferred = AfxGetResourceHandle();
    HMODULE program = AfxGetInstanceHandle();
    std::lock_guard<std::mutex> lock(registry_mutex());
    const DialogTemplate* of_program = nullptr;
    const DialogTemplate* any = nullptr;
    for (const auto& e : registry()) {
        if (e.tmpl->id != id) continue;
        // The resource module wins at once; otherwise the program's template, then the first
        // registered.
        if (e.module == preferred) return e.tmpl;
        if (e.module == program && !of_program) of_program = e.tmpl;
        if (!any) any = e.tmpl;
    }
    return of_program ? of_program : any;
}

std::string template_title(const DialogTemplate& tmpl) {
    // A string that fails to load falls back to the literal text.
    if (tmpl.title_id) {
        std::string s;
        if (LoadUiString(tmpl.title_id, s)) return s;
    }
    return tmpl.title ? tmpl.title : "";
}

std::string template_text(const ControlTemplate& ctl) {
    if (ctl.text_id) {
        std::string s;
        if (LoadUiString(ctl.text_id, s)) return s;
    }
    return ctl.text ? ctl.text : "";
}

// Rounds to the nearest pixel: 7 units give 44 / 4 = 11.
int dlu_to_px_x(int dlu) { return (dlu * 6 + 2) / 4; }
int dlu_to_px_y(int dlu) { return (dlu * 13 + 4) / 8; }

}  // namespace ui
