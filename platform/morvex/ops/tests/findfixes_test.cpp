// Find-fixes between two labels (and other selectors) on a small fixture:
//   a.c  \main\1 REL1, \main\2, \main\3 REL2; branch dev from \main\1 with \main\dev\1
//   b.c  \main\1 REL1, \main\2 REL2
//   c.c  made after REL1: \main\1 REL2
#include "morvex/ops/findfixes.h"

#include "morvex/imsg.h"
#include "morvex/vob_utl.h"
#include "morvex/store/status.h"
#include "ops_fixture.h"

using namespace morvex;

namespace {

// Collects the lines printed through the error procedure while it lives.
class ErrorCapture {
public:
    explicit ErrorCapture(std::vector<std::string>& lines) {
        imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_, &saved_context_);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT] = {};
        procs[IMSG_CLASS_ERROR] = [](void* context, const char* line) {
            static_cast<std::vector<std::string>*>(context)->push_back(line);
        };
        imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, &lines);
    }
    ~ErrorCapture() { imsg_set_redirect_procs(saved_, IMSG_PROC_COUNT, saved_context_); }

private:
    imsg_redirect_proc_t saved_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
};

// Filled by the two procedures below during a search. The same object is passed as the data of
// both, so one search yields the elements and the versions together.
struct Found {
    std::vector<std::string> elements;   // pathnames given to the element procedure
    std::vector<std::string> versions;   // "<element path>@@<version id>"
    int stop_after = 0;                  // non-zero: the version procedure answers 7 after that many
};

int on_element(vob_t, dbid_t, const char* pathname, void* data) {
    static_cast<Found*>(data)->elements.push_back(pathname);
    // Zero lets the search go on to the versions of this element.
    return 0;
}

int on_version(vob_t vob, dbid_t version, void*, void* data) {
    auto* found = static_cast<Found*>(data);
    Vob& v = cmd::vob_of(vob);
    auto record = v.version(version);
    // The version id alone would not tell the elements apart in a search over several, so the
    // element's path goes in front, as in "a.c@@\main\2".
    found->versions.push_back(v.element(record->element)->path + "@@" + record->id_string());
    // With stop_after 1 the first call already makes the size 1 and answers 7. With 0 the search
    // is never stopped. The version is recorded before the answer, so the stopping one is in the
    // list too.
    return found->stop_after != 0 && static_cast<int>(found->versions.size()) >= found->stop_after ? 7 : 0;
}

class FindFixes : public ops_test::VobInView {
protected:
    void SetUp() override {
        VobInView::SetUp();
        Vob& vob = store().vob("\\proj");
        EventInfo e = EventInfo::current();
        Dbid rel1 = make_type(vob, kMtLabelType, "REL1");
        Dbid rel2 = make_type(vob, kMtLabelType, "REL2");
        Dbid dev = make_type(vob, kMtBranchType, "dev");
        Dbid a = vob.create_element("a.c", false, "text_file", "", e);
        Dbid b = vob.create_element("b.c", false, "text_file", "", e);
        // A new element already has version 0 on its main branch, so the first version created
        // here is \main\1.
        Dbid a1 = vob.create_version(vob.element(a)->main_branch, "1", e);
        Dbid b1 = vob.create_version(vob.element(b)->main_branch, "1", e);
        vob.add_label(a1, rel1, false, e);
        vob.add_label(b1, rel1, false, e);
        // The id is not kept because this version gets no label. It can show up in a search only
        // by lying between two others.
        vob.create_version(vob.element(a)->main_branch, "2", e);
        Dbid a3 = vob.create_version(vob.element(a)->main_branch, "3", e);
        Dbid b2 = vob.create_version(vob.element(b)->main_branch, "2", e);
        // c.c carries REL2 but never REL1, which makes it the element that has no version in the
        // base configuration.
        Dbid c = vob.create_element("c.c", false, "text_file", "", e);
        Dbid c1 = vob.create_version(vob.element(c)->main_branch, "1", e);
        for (Dbid v : {a3, b2, c1}) vob.add_label(v, rel2, false, e);
        // The branch starts with a version 0 of its own, so the version created next is
        // \main\dev\1.
        Dbid dev_branch = vob.create_branch(a, dev, a1, e);
        vob.create_version(dev_branch, "dev 1", e);
    }
    static Dbid make_type(Vob& vob, int mtype, const char* name) {
        TypeRecord t;
        t.object.mtype = mtype;
        t.object.name = name;
        return vob.create_type(t, EventInfo::current());
    }

    // Takes the paths by value because the argument block wants writable char pointers. They point
    // into this copy, which lives until the search returns. Procedures run during the call, so
    // found is complete afterwards.
    int search(std::vector<std::string> paths, const char* base, const char* final_selector, Found& found,
               int whole_vob = 0) {
        std::vector<char*> pointers;
        for (std::string& p : paths) pointers.push_back(p.data());
        // Zeroing the block leaves the members that are not set here at null or 0.
        cmd_findfixes_args_t args{};
        args.pathnames = pointers.data();
        args.pathname_count = static_cast<int>(pointers.size());
        args.whole_vob = whole_vob;
        // Makes the final version itself part of the result: REL1 to REL2 on a.c gives \main\2 and
        // \main\3, not just \main\2.
        args.include_final = 1;
        args.descend = 1;
        args.base_selector = base;
        args.final_selector = final_selector;
        args.element_proc = on_element;
        args.element_data = &found;
        args.version_proc = on_version;
        args.version_data = &found;
        return cmd_findfixes(&args);
    }
};

}  // namespace

TEST_F(FindFixes, VersionsBetweenTwoConfigurations) {
    struct Case {
        std::vector<std::string> paths;
        const char* base;
        const char* final_selector;
        int whole_vob;
        std::vector<std::string> versions;
    } cases[] = {
        {{path("a.c")}, "REL1", "REL2", 0, {"a.c@@\\main\\2", "a.c@@\\main\\3"}},
        {{path("b.c")}, "REL1", "REL2", 0, {"b.c@@\\main\\2"}},
        {{path("c.c")}, "REL1", "REL2", 0, {"c.c@@\\main\\1"}},              // made after the base
        {{path("a.c")}, "\\main\\0", "\\main\\LATEST", 0, {"a.c@@\\main\\1", "a.c@@\\main\\2", "a.c@@\\main\\3"}},
        {{path("a.c")}, "REL2", "REL2", 0, {}},
        {{path("a.c")}, ".../dev/0", "...\\dev\\LATEST", 0, {"a.c@@\\main\\dev\\1"}},
        {{path("a.c")}, "REL2", ".../dev/LATEST", 0, {"a.c@@\\main\\dev\\0", "a.c@@\\main\\dev\\1"}},
        // b.c has no dev branch: nothing lies between, rather than all of it.
        {{path("b.c")}, "...\\dev\\0", "REL2", 0, {}},
        {{path("b.c")}, "\\main\\dev\\0", "\\main\\LATEST", 0, {}},
        {{path("a.c")}, "\\main\\7", "\\main\\LATEST", 0, {}},
        {{path("a.c")}, "REL1", nullptr, 0, {"a.c@@\\main\\2", "a.c@@\\main\\3"}},   // the view's version
        {{path("a.c")}, "REL1", "REL2", 1, {"a.c@@\\main\\2", "a.c@@\\main\\3", "b.c@@\\main\\2", "c.c@@\\main\\1"}},
        {{root_.string()}, "REL1", "REL2", 0, {"a.c@@\\main\\2", "a.c@@\\main\\3", "b.c@@\\main\\2", "c.c@@\\main\\1"}},
    };
    for (const Case& c : cases) {
        Found found;
        EXPECT_EQ(search(c.paths, c.base, c.final_selector, found, c.whole_vob), 0) << c.base;
        EXPECT_EQ(found.versions, c.versions) << c.paths[0] << " " << c.base << " .. "
                                              << (c.final_selector ? c.final_selector : "(view)");
    }
}

TEST_F(FindFixes, SelectorsThatNameNothingFailThePathnameWithAMessage) {
    struct Case {
        const char* base;
        const char* final_selector;
        int code;
        const char* message;
    } cases[] = {
        {"NOPE", "REL2", kNotFound, "Label type not found: \"NOPE\"."},
        {"REL1", "NOPE", kNotFound, "Label type not found: \"NOPE\"."},
        {"...\\nobranch\\0", "REL2", kNotFound, "Branch type not found: \"nobranch\"."},
        {"\\main\\nobranch\\0", nullptr, kNotFound, "Branch type not found: \"nobranch\"."},
        {"\\main\\", "REL2", kBadName, "\"\\main\\\" is not a version selector."},
        {"\\main\\x", "REL2", kBadName, "\"\\main\\x\" is not a version selector."},
        {"...\\dev", "REL2", kBadName, "\"...\\dev\" is not a version selector."},
        {"RE L1", "REL2", kBadName, "\"RE L1\" is not a version selector."},
        {"REL1", "", kBadName, "An empty version selector."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        std::vector<std::string> lines;
        ErrorCapture capture(lines);
        Found found;
        EXPECT_EQ(search({path("a.c"), path("b.c")}, c.base, c.final_selector, found, 0), c.code);
        EXPECT_TRUE(found.versions.empty());
        EXPECT_EQ(lines, std::vector<std::string>(2, std::string(c.message) + "\n"));
    }
}

TEST_F(FindFixes, ProceduresSeeEachElementAndCanStopTheSearch) {
    Found found;
    EXPECT_EQ(search({path("a.c"), path("b.c")}, "REL1", "REL2", found), 0);
    // The element procedure gets the pathnames as the caller wrote them, in the same order, and
    // not the paths inside the VOB.
    EXPECT_EQ(found.elements, (std::vector<std::string>{path("a.c"), path("b.c")}));

    Found stopping;
    stopping.stop_after = 1;
    // The procedure's non-zero answer comes back as the result of the whole search.
    EXPECT_EQ(search({path("a.c"), path("b.c")}, "REL1", "REL2", stopping), 7);
    // Neither a.c's \main\3 nor anything of b.c follows, so the stop takes effect at once and
    // across the remaining pathnames.
    EXPECT_EQ(stopping.versions, std::vector<std::string>{"a.c@@\\main\\2"});
}

TEST_F(FindFixes, BadPathnamesAreReportedAndTheRestIsSearched) {
    Found found;
    // The bad pathname comes first on purpose. Its error is the result of the call, yet b.c after
    // it is still searched.
    EXPECT_EQ(search({(host_.root() / "nowhere.c").string(), path("b.c")}, "REL1", "REL2", found), kNotFound);
    EXPECT_EQ(found.versions, std::vector<std::string>{"b.c@@\\main\\2"});
    // An unusable request answers kFailed, which a caller can tell from the kNotFound of a bad
    // pathname.
    EXPECT_EQ(cmd_findfixes(nullptr), kFailed);
    Found none;
    EXPECT_EQ(search({path("b.c")}, "", "REL2", none), kFailed);
}

namespace {

// The query wizard's search, as it makes it: one pathname per call, the block
// filled in its order, a first procedure that ignores everything, and a
// per-version procedure that lists the version's CrmRequest hyperlinks and
// keeps their to-texts.
struct Wizard {
    // One area holds the pathnames and the entry lists of the searches. What is allocated in it is
    // released with the Wizard, so entries must not be used after that.
    stg_area_t area = stg_create_area(4096);
    ~Wizard() { stg_delete_area(&area); }

    static int ignore(vob_t, dbid_t, const char*, void*) { return 0; }
    static int collect_request_links(vob_t vob, dbid_t version, void*, void* data) {
        // The opaque pointer has to be exactly the pair that request_ids builds: the first part
        // gives the area, the second the list to append to.
        auto* wizard = static_cast<std::pair<Wizard*, std::vector<std::string>*>*>(data);
        dbid_t type = 0;
        // 10 is the length of "CrmRequest". A version whose VOB has no such type adds nothing, and
        // the 0 returned lets the search continue.
        if (vob_resolve_general("CrmRequest", 10, vob, 1, nullptr, &type, nullptr, nullptr, nullptr, nullptr,
                                nullptr) != 0)
            return 0;
        cmd_strand_entry_t* entries = nullptr;
        int count = 0;
        // Type 0 asks for links of every type, so the type is compared in the loop below.
        if (cmd_utl_strandlist(vob, version, 0, 1, wizard->first->area, &entries, &count) != 0 || count < 1) return 0;
        // A link may have no to-text, in which case the pointer is null and must not be turned
        // into a string. The text is copied, so it does not depend on the area.
        for (int i = 0; i < count; ++i)
            if (entries[i].hltype == type && entries[i].to_text) wizard->second->push_back(entries[i].to_text);
        return 0;
    }
    std::vector<std::string> request_ids(const std::string& pathname, const char* base, const char* final_selector) {
        std::vector<std::string> ids;
        // Both data and ids are locals. That works because the procedures run only while
        // cmd_findfixes is executing.
        std::pair<Wizard*, std::vector<std::string>*> data{this, &ids};
        // The array has room for 32 pathnames but only the first slot is filled, and
        // pathname_count keeps the search to that one.
        auto** paths = static_cast<char**>(stg_alloc(area, 32 * sizeof(char*)));
        paths[0] = stg_area_strdup(area, pathname.c_str());
        cmd_findfixes_args_t block{};
        block.area = area;
        block.pathnames = paths;
        block.pathname_count = 1;
        block.include_final = 1;
        block.base_selector = base;
        block.final_selector = final_selector;
        block.descend = 1;
        // This procedure reads no data, so element_data stays null from the zeroed block.
        block.element_proc = ignore;
        block.version_proc = collect_request_links;
        block.version_data = &data;
        cmd_findfixes(&block);
        return ids;
    }
};

}  // namespace

TEST_F(FindFixes, TheQueryWizardsSearchCollectsTheRequestsOfTheVersionsBetween) {
    Vob& vob = store().vob("\\proj");
    EventInfo e = EventInfo::current();
    Dbid crm = make_type(vob, kMtHyperlinkType, "CrmRequest");
    Dbid other = make_type(vob, kMtHyperlinkType, "DependsOn");
    // Looks the version up by its written id. Both lookups are dereferenced unchecked, so the
    // element and the version must exist.
    auto version = [&](const char* element, const char* id) {
        return vob.find_version(vob.find_element(element)->dbid, id)->dbid;
    };
    vob.create_hyperlink(crm, {{}, version("a.c", "\\main\\1")}, {}, "defect", "SAMPL0", e);   // the base itself
    vob.create_hyperlink(crm, {{}, version("a.c", "\\main\\2")}, {}, "defect", "SAMPL1", e);
    vob.create_hyperlink(crm, {{}, version("a.c", "\\main\\2")}, {}, "defect", "SAMPL2", e);
    vob.create_hyperlink(other, {{}, version("a.c", "\\main\\3")}, {}, "", "not a request", e);
    vob.create_hyperlink(crm, {{}, version("a.c", "\\main\\3")}, {}, "defect", "SAMPL1", e);
    // A link between two versions, without texts. It belongs to b.c at one end and to a.c's
    // \main\3 at the other, which the listing checks below make use of.
    vob.create_hyperlink(crm, {{}, version("b.c", "\\main\\2")}, {{}, version("a.c", "\\main\\3")}, "", "", e);

    Wizard wizard;
    // \main\2 gives SAMPL1 and SAMPL2. \main\3 gives SAMPL1 again, its DependsOn link being
    // skipped. Repeats are kept, and SAMPL0 is absent because it hangs on the base.
    EXPECT_EQ(wizard.request_ids(path("a.c"), "REL1", "REL2"), (std::vector<std::string>{"SAMPL1", "SAMPL2", "SAMPL1"}));
    // Without a final selector the view's version is taken, which is \main\3 here, so the result
    // is the same as for REL2.
    EXPECT_EQ(wizard.request_ids(path("a.c"), "REL1", nullptr), (std::vector<std::string>{"SAMPL1", "SAMPL2", "SAMPL1"}));
    EXPECT_TRUE(wizard.request_ids(path("b.c"), "REL1", "REL2").empty());   // its link has no to-text

    // The listing itself: both sides, a type filter, and the refusals.
    cmd_strand_entry_t* entries = nullptr;
    int count = -1;
    vob_t handle = cmd::vob_handle("\\proj");
    // 3 asks for both sides. \main\3 has two links starting at it and one ending at it, and they
    // are expected in the order they were created.
    ASSERT_EQ(cmd_utl_strandlist(handle, version("a.c", "\\main\\3"), 0, 3, wizard.area, &entries, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(entries[0].hltype, other);
    EXPECT_STREQ(entries[0].to_text, "not a request");
    EXPECT_EQ(entries[0].from_text, nullptr);
    EXPECT_STREQ(entries[1].type_name, "CrmRequest");
    EXPECT_EQ(entries[2].from_object, version("b.c", "\\main\\2"));
    EXPECT_EQ(entries[2].to_object, version("a.c", "\\main\\3"));
    // The type filter removes the DependsOn link. Of the two CrmRequest links at \main\3, side 2
    // leaves the single one that comes from b.c.
    ASSERT_EQ(cmd_utl_strandlist(handle, version("a.c", "\\main\\3"), crm, 2, wizard.area, &entries, &count), 0);
    EXPECT_EQ(count, 1);
    // The refusals in turn: no area to allocate from, an object id that does not exist, and a VOB
    // handle of 0.
    EXPECT_EQ(cmd_utl_strandlist(handle, version("a.c", "\\main\\3"), 0, 1, 0, &entries, &count), kFailed);
    EXPECT_EQ(cmd_utl_strandlist(handle, 999999, 0, 1, wizard.area, &entries, &count), kNotFound);
    EXPECT_EQ(cmd_utl_strandlist(0, 1, 0, 1, wizard.area, &entries, &count), kNotFound);
    // count was 1 after the last listing that worked, so 0 here shows that a refused call does not
    // leave an old count behind.
    EXPECT_EQ(count, 0);
}
