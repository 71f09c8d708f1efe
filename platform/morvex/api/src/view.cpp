// Views as a process sees them.
#include "morvex/view.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "morvex/api_support.h"

namespace {

using namespace morvex;

// size counts the terminator, so a tag of 15 characters needs a buffer of 16. The copy relies on
// fail leaving the function.
void copy_tag(const std::string& text, char* buffer, std::size_t size) {
    if (text.size() >= size) fail(kFailed, "The view tag \"" + text + "\" does not fit");
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" {

int view_cdview_view_info(char* tag, int size, void*, void*, void*, void*, void*, void*, void*) {
    // Emptied before the guarded part, so a failure leaves an empty tag in the buffer instead of
    // old text.
    if (tag && size > 0) tag[0] = '\0';
    return api::guarded_quiet("view_cdview_view_info", [&] {
        if (!tag || size <= 0) fail(kFailed, "view_cdview_view_info: no buffer");
        // With an error code, a current folder that no longer exists does not throw; it is
        // reported as not being in a view.
        std::error_code ec;
        auto here = std::filesystem::current_path(ec);
        auto in_view = ec ? std::nullopt : api::store().views().view_of_path(here);
        if (!in_view) fail(kNoView, "The current folder is not in a view");
        copy_tag(in_view->view.tag, tag, static_cast<std::size_t>(size));
    });
}

int view_current_view_info(char* tag, int size, void*, void*, void*, void*, void*, void*, void*) {
    if (tag && size > 0) tag[0] = '\0';
    return api::guarded_quiet("view_current_view_info", [&] {
        if (!tag || size <= 0) fail(kFailed, "view_current_view_info: no buffer");
        std::string set = Views::set_view_tag();
        // A tag that is set but unknown to the store is reported the same way as no tag at all.
        if (set.empty() || !api::store().views().find(set)) fail(kNoView, "No view is set");
        copy_tag(set, tag, static_cast<std::size_t>(size));
    });
}

int view_set_current_view_chdir(const char* tag) {
    return api::guarded("view_set_current_view_chdir", [&] {
        if (!tag) fail(kFailed, "view_set_current_view_chdir: no tag");
        auto view = api::store().views().find(tag);
        if (!view) fail(kNotFound, std::string("No view tag \"") + tag + "\"");
        std::error_code ec;
        // The folder changes first and the variable follows only on success, so a failed change
        // leaves MORVEX_SET_VIEW as it was. The variable is also inherited by processes started
        // later.
        std::filesystem::current_path(view->root, ec);
        if (ec) fail(kFailed, "Cannot change to " + view->root.string() + ": " + ec.message());
        setenv("MORVEX_SET_VIEW", view->tag.c_str(), 1);
    });
}

int view_ws_is_ws_tag(const char* tag, int* is_snapshot) {
    // Reset before the lookup, so an unknown tag leaves 0 in the flag; callers need the return
    // code to tell that from a view that is not a snapshot.
    if (is_snapshot) *is_snapshot = 0;
    return api::guarded_quiet("view_ws_is_ws_tag", [&] {
        if (!tag || !is_snapshot) fail(kFailed, "view_ws_is_ws_tag: bad arguments");
        auto view = api::store().views().find(tag);
        if (!view) fail(kNotFound, std::string("No view tag \"") + tag + "\"");
        *is_snapshot = view->snapshot ? 1 : 0;
    });
}

int tbs_view_root(char* buffer, const char* tag) {
    if (buffer) buffer[0] = '\0';
    return api::guarded_quiet("tbs_view_root", [&] {
        if (!buffer || !tag) fail(kFailed, "tbs_view_root: bad arguments");
        auto view = api::store().views().find(tag);
        if (!view) fail(kNotFound, std::string("No view tag \"") + tag + "\"");
        std::string root = view->root.string();
        // No size is passed, so callers must provide 1024 bytes: a root of up to 1023 characters
        // plus the terminator.
        if (root.size() >= 1024) fail(kFailed, "The view root does not fit");
        std::memcpy(buffer, root.c_str(), root.size() + 1);
    });
}

// Changes nothing and just confirms that the store knows the tag. A null tag is reported as an
// empty one.
int view_register_view_tag(const char* tag, int) {
    return api::guarded("view_register_view_tag", [&] {
        if (!tag || !api::store().views().find(tag))
            fail(kNotFound, std::string("No view tag \"") + (tag ? tag : "") + "\"");
    });
}

}
