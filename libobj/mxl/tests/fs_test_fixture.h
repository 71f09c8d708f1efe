/*
 * Builds a small VOB in the shared test store on the first call of fixture() and gives later
 * callers the same object. The element comes first, its main branch and initial version are read
 * back from the store, and the further versions and the dev branch are hung on the ids obtained
 * that way. Tests in one program share this state, so a change made by one is seen by those that
 * run after it.
 */
#pragma once
// One VOB with a directory, a file with three versions on \main and a
// branch \main\dev sprouting from \main\1, seen through a dynamic view.
#include <string>

#include "morvex/store/store.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace fs_test {

inline const char* const kVobTag = "\\fs-proj";
inline const char* const kView = "fs-view";

struct Fixture {
    MXL_Vob vob;
    morvex::Dbid directory = 0;
    morvex::Dbid file = 0;
    morvex::Dbid main_branch = 0;
    morvex::Dbid dev_branch = 0;
    morvex::Dbid dev_type = 0;
    morvex::Dbid versions[3] = {};   // \main\0 .. \main\2
    morvex::Dbid dev_version = 0;    // \main\dev\1
    std::string vob_root;            // the VOB's folder in the view
};

// The static local runs the lambda once per process, and because the function is inline all source
// files that include it share that one instance.
inline Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        auto& s = mxl_test::store();
        s.create_vob(kVobTag, "file-system objects");
        s.views().create(kView, false, "element * CHECKEDOUT\nelement * /main/LATEST\n", {}, "view for tests");
        morvex::Vob& v = s.vob(kVobTag);
        auto event = morvex::EventInfo::current("made for tests");
        f->directory = v.create_element("src", true, "directory", "", event);
        f->file = v.create_element("src/a.c", false, "text_file", "zero", event);
        f->main_branch = v.element(f->file)->main_branch;
        // The main branch already has a version once the element exists, so this one is looked up
        // and only the next two are created.
        f->versions[0] = v.versions_on_branch(f->main_branch).front().dbid;
        f->versions[1] = v.create_version(f->main_branch, "one", event);
        f->versions[2] = v.create_version(f->main_branch, "two", event);
        morvex::TypeRecord dev;
        dev.object.mtype = morvex::kMtBranchType;
        dev.object.name = "dev";
        f->dev_type = v.create_type(dev, event);
        // Needs both the branch type and the version it sprouts from, so they are made before it.
        f->dev_branch = v.create_branch(f->file, f->dev_type, f->versions[1], event);
        f->dev_version = v.create_version(f->dev_branch, "dev one", event);
        // "fs-proj" repeats kVobTag without its leading backslash; the two must change together.
        f->vob_root = (s.views().find(kView)->root / "fs-proj").string();
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kVobTag)));
        return f;
    }();
    return *made;
}

inline std::string file_path() { return fixture().vob_root + "/src/a.c"; }

}  // namespace fs_test
