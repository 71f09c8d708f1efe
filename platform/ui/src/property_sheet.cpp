#include "ui/property_sheet.h"

#include <algorithm>
#include <exception>

#include "src/ui_log.h"
#include "src/window_init.h"
#include "ui/app.h"
#include "ui/backend.h"
#include "ui/message_box.h"

namespace ui {

namespace {
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;
constexpr int kMargin = 7;
constexpr int kTabHeight = 24;

void report_exception(const std::exception& e) {
    AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
}
}  // namespace

// ---- CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), caption_id_(captionId) {
    set_window_type(WindowType::Page);
}

CPropertyPage::CPropertyPage(const DialogTemplate& tmpl, UINT captionId) : CDialog(tmpl), caption_id_(captionId) {
    set_window_type(WindowType::Page);
}

CPropertyPage::~CPropertyPage() {
    if (sheet_) sheet_->forget_page(this);
}

BOOL CPropertyPage::OnSetActive() {
    // make_page raises this flag, so the first activation of a new window leaves its controls as
    // creation set them. Later ones reload them from the members.
    if (first_activation_) {
        first_activation_ = false;
        return TRUE;
    }
    UpdateData(FALSE);
    return TRUE;
}

// Copies the controls into the members. A FALSE result keeps the page active and stops a page
// change, OK or Apply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    // OnOK runs for the Apply button as well as for OK, so it can run several times while the
    // sheet is open.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (sheet_) sheet_->update_apply_button();
}

std::string CPropertyPage::caption() const {
    // The string resource comes first, then the window text, then the template's title, which
    // serves pages whose window does not exist yet.
    if (caption_id_) {
        std::string s = LoadUiString(caption_id_);
        if (!s.empty()) return s;
    }
    if (IsWindow()) return GetWindowText();
    const DialogTemplate* t = GetTemplate();
    return t ? template_title(*t) : std::string();
}

// ---- CPropertySheet

CPropertySheet::CPropertySheet(UINT captionId, CWnd*, UINT selectPage) : caption_id_(captionId) {
    set_window_type(WindowType::Sheet);
    m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(std::string_view caption, CWnd*, UINT selectPage) {
    set_window_type(WindowType::Sheet);
    SetWindowText(caption);
    m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() {
    if (IsWindow()) {
        destroy_pages();
        buttons_.clear();
    }
    // Pages may outlive the sheet; clearing the link keeps their destructors from calling into it.
    for (CPropertyPage* p : pages_) p->sheet_ = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page || GetPageIndex(page) >= 0) return;
    page->sheet_ = this;
    pages_.push_back(page);
    if (IsWindow()) changed(Change::Items);
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = pages_[std::size_t(index)];
    if (index == active_) {
        // The page next to it becomes active, as on the original.
        int other = index + 1 < GetPageCount() ? index + 1 : index - 1;
        // Done while the page still exists, because activate() calls its OnKillActive and hides
        // its window.
        if (other >= 0) activate(other, 0);
    }
    if (page->IsWindow()) page->DestroyWindow();
    pages_.erase(pages_.begin() + index);
    // If page 1 of three is active and removed, page 2 becomes active first; the erase moves it to
    // 1 and active_ follows. Removing the sole page leaves active_ at -1.
    if (active_ > index) --active_;
    if (active_ >= GetPageCount()) active_ = GetPageCount() - 1;
    page->sheet_ = nullptr;
    changed(Change::Items);
}

void CPropertySheet::forget_page(CPropertyPage* page) {
    int index = GetPageIndex(page);
    if (index < 0) return;
    pages_.erase(pages_.begin() + index);
    // This is reached from the page's destructor, so no neighbour is activated and no page
    // callback runs; the sheet is left without an active page.
    if (active_ == index) active_ = -1;
    else if (active_ > index) --active_;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return (index < 0 || index >= GetPageCount()) ? nullptr : pages_[std::size_t(index)];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : int(it - pages_.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(active_); }

BOOL CPropertySheet::SetActivePage(int index) {
    if (!IsWindow()) {
        // Before the sheet runs: the page to start with.
        if (index < 0 || index >= GetPageCount()) return FALSE;
        m_psh.nStartPage = UINT(index);
        return TRUE;
    }
    return activate(index, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

int CPropertySheet::page_index_by_template(UINT id) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->GetTemplateId() == id) return int(i);
    return -1;
}

CRect CPropertySheet::page_area() const {
    int w = 0, h = 0;
    // Templates are measured rather than windows, so pages not yet created count too and the area
    // does not change as they are created.
    for (const CPropertyPage* p : pages_) {
        if (const DialogTemplate* t = p->GetTemplate()) {
            w = std::max(w, dlu_to_px_x(t->cx));
            h = std::max(h, dlu_to_px_y(t->cy));
        }
    }
    // Leaves room for four buttons: 4 * 75 + 3 * 6 = 318 pixels. A tabbed sheet of the smallest
    // size has its page area at (7, 31, 325, 151).
    w = std::max(w, 4 * kButtonWidth + 3 * kGap);
    h = std::max(h, 120);
    int top = IsWizardMode() ? 0 : kMargin + kTabHeight;
    int left = IsWizardMode() ? 0 : kMargin;
    return CRect(left, top, left + w, top + h);
}

bool CPropertySheet::make_page(CPropertyPage* page) {
    page->sheet_ = this;
    page->first_activation_ = true;
    // Hidden before creation, so the page stays out of sight until activate() has accepted it.
    page->ShowWindow(SW_HIDE);
    if (!page->CreateFromTemplate(this)) return false;
    CRect area = page_area();
    page->MoveWindow(CRect(area.left, area.top, area.left + page->rect().Width(), area.top + page->rect().Height()));
    return true;
}

bool CPropertySheet::activate(int index, int) {
    if (index < 0 || index >= GetPageCount()) return false;
    if (index == active_) return true;
    CPropertyPage* old = GetActivePage();
    try {
        // The old page is asked before the new window is made, so a refusal keeps it active and
        // creates nothing.
        if (old && !old->OnKillActive()) return false;
        CPropertyPage* next = pages_[std::size_t(index)];
        if (!next->IsWindow() && !make_page(next)) return false;
        // The calls above run page code that may end the sheet; in that case no further page is
        // shown.
        if (ended_) return false;
        int previous = active_;
        // Set before OnSetActive so that GetActivePage already returns the new page there. A
        // refusal restores the old index, and the old page is still visible because it is hidden
        // later.
        active_ = index;
        if (!next->OnSetActive()) {
            active_ = previous;
            return false;
        }
        if (old && old != next) old->ShowWindow(SW_HIDE);
        next->ShowWindow(SW_SHOW);
        changed(Change::ActivePage);
        // The start page is not logged here, since DoModal logs the sheet itself before setting
        // shown_.
        if (shown_) detail::log_page(*next);
        return true;
    } catch (const std::exception& e) {
        report_exception(e);
        return false;
    }
}

void CPropertySheet::make_buttons() {
    buttons_.clear();
    CRect area = page_area();
    int y = area.bottom + 2 * kGap;
    struct Spec {
        int id;
        const char* text;
        bool shown;
    };
    std::vector<Spec> specs;
    bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
    // A wizard without PSH_WIZARDHASFINISH keeps Finish on Next's place,
    // hidden until a page or the program shows it; a program that wants both
    // moves Next (and Back) aside.
    const bool own_finish_slot = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
    if (IsWizardMode()) {
        specs = {{ID_WIZBACK, "< &Back", true},
                 {ID_WIZNEXT, "&Next >", true},
                 {ID_WIZFINISH, "Finish", own_finish_slot},
                 {IDCANCEL, "Cancel", true},
                 {IDHELP, "&Help", help}};
    } else {
        specs = {{IDOK, "OK", true},
                 {IDCANCEL, "Cancel", true},
                 {ID_APPLY_NOW, "&Apply", (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0},
                 {IDHELP, "&Help", help}};
    }
    int shown = int(std::count_if(specs.begin(), specs.end(), [](const Spec& s) { return s.shown; }));
    // The row is wide enough for Finish beside Next even where it starts on
    // Next, so that a program can move Next and Back aside.
    const int room = shown + (IsWizardMode() && !own_finish_slot ? 1 : 0);
    int width = std::max(area.right + (IsWizardMode() ? 0 : kMargin),
                         room * kButtonWidth + (room + 1) * kGap);
    int x = width - kMargin - shown * kButtonWidth - (shown - 1) * kGap;
    for (const Spec& s : specs) {
        auto b = std::make_unique<CButton>();
        b->set_id(s.id);
        b->SetWindowText(s.text);
        b->set_rect(CRect(x, y, x + kButtonWidth, y + kButtonHeight));
        if (s.id == ID_WIZFINISH && !own_finish_slot) b->set_rect(button(ID_WIZNEXT)->rect());
        b->ShowWindow(s.shown ? SW_SHOW : SW_HIDE);
        if (s.shown) x += kButtonWidth + kGap;
        if (s.id == ID_APPLY_NOW || s.id == ID_WIZBACK || s.id == ID_WIZFINISH) b->EnableWindow(FALSE);
        if (s.id == IDOK || s.id == ID_WIZNEXT) b->set_styles(style::DefaultButton);
        attach_child(b.get());
        buttons_.push_back(std::move(b));
    }
    set_rect(CRect(0, 0, width, y + kButtonHeight + kMargin));
    for (auto& b : buttons_) b->set_created(true);
}

CButton* CPropertySheet::button(int id) const {
    // Gives null before make_buttons and after DoModal's teardown, so SetWizardButtons and
    // SetFinishText do nothing then. A page can call them from OnSetActive, when the buttons
    // exist.
    for (const auto& b : buttons_)
        if (b->GetDlgCtrlID() == id) return b.get();
    return nullptr;
}

void CPropertySheet::update_apply_button() {
    if (CButton* apply = button(ID_APPLY_NOW)) apply->EnableWindow(any_modified());
}

bool CPropertySheet::any_modified() const {
    return std::any_of(pages_.begin(), pages_.end(), [](const CPropertyPage* p) { return p->IsModified(); });
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    if (CButton* back = button(ID_WIZBACK)) back->EnableWindow((flags & PSWIZB_BACK) != 0);
    if (CButton* next = button(ID_WIZNEXT)) next->EnableWindow((flags & PSWIZB_NEXT) != 0);
    if (CButton* finish = button(ID_WIZFINISH)) {
        // Finish is shown on request but not hidden when both flags are absent; it is then just
        // disabled.
        if (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) finish->ShowWindow(SW_SHOW);
        finish->EnableWindow((flags & PSWIZB_FINISH) != 0);
    }
}

void CPropertySheet::SetFinishText(std::string_view text) {
    if (CButton* finish = button(ID_WIZFINISH)) {
        finish->SetWindowText(text);
        finish->ShowWindow(SW_SHOW);
        finish->EnableWindow(TRUE);
    }
}

INT_PTR CPropertySheet::DoModal() {
    if (pages_.empty()) {
        report_failure("the sheet " + describe_window(*this) + " has no pages");
        return -1;
    }
    if (GetWindowText().empty() && caption_id_) SetWindowText(LoadUiString(caption_id_));
    ended_ = false;
    result_ = 0;
    active_ = -1;
    shown_ = false;
    make_buttons();
    set_created(true);
    try {
        detail::WindowInitScope making;
        OnInitDialog();
    } catch (const std::exception& e) {
        report_exception(e);
    }
    int result = -1;
    if (active_ < 0 && !ended_) {
        report_failure("no page of " + describe_window(*this) + " could be activated");
    } else if (!ended_) {
        detail::log_window(*this);
        shown_ = true;
        Backend* b = current_backend();
        if (b && b->run_modal(*this) && ended_) result = result_;
    } else {
        result = result_;
    }
    if (result != -1) detail::log_result(*this, result);
    changed(Change::Destroyed);
    destroy_pages();
    for (auto& b : buttons_) detach_child(b.get());
    buttons_.clear();
    set_created(false);
    active_ = -1;
    return result;
}

BOOL CPropertySheet::OnInitDialog() {
    // A start page out of range, including one so large that it turns negative here, falls back to
    // page 0.
    int start = int(m_psh.nStartPage);
    if (start < 0 || start >= GetPageCount()) start = 0;
    activate(start, 0);
    return TRUE;
}

void CPropertySheet::destroy_pages() {
    for (CPropertyPage* p : pages_) {
        if (p->IsWindow()) p->DestroyWindow();
        p->first_activation_ = true;
    }
}

void CPropertySheet::EndDialog(int result) {
    // Records the outcome and signals it. DoModal destroys the windows after the loop returns, so
    // page code that called this can still finish.
    ended_ = true;
    result_ = result;
    changed(Change::Visible);
}

BOOL CPropertySheet::PressButton(int which) {
    // Indexed by the PSBTN_ values, so the order has to match them: PSBTN_APPLYNOW is 4 and gives
    // ID_APPLY_NOW. A button the current mode lacks, such as OK in a wizard, gives FALSE.
    static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
    if (which < 0 || which > PSBTN_HELP) return FALSE;
    CButton* b = button(ids[which]);
    return b && b->user_click();
}

BOOL CPropertySheet::user_select_tab(int index) {
    if (IsWizardMode() || !IsWindow()) return FALSE;
    return activate(index, 0);
}

bool CPropertySheet::OnChildNotify(NotifyInfo& info) {
    // The sender is compared as well as the id, so a page control that shares an id with a sheet
    // button is not mistaken for it.
    if (info.code != BN_CLICKED || !info.from || !button(info.id) || info.from != button(info.id)) return false;
    if (has_handler(info.id, info.code)) return false;
    return handle_button(info.id);
}

bool CPropertySheet::handle_button(int id) {
    CPropertyPage* page = GetActivePage();
    if (!page) return true;
    switch (id) {
        case ID_WIZNEXT:
        case ID_WIZBACK: {
            LRESULT r = id == ID_WIZNEXT ? page->OnWizardNext() : page->OnWizardBack();
            // The page answers -1 to stay, 0 for the neighbouring page, or the template id of
            // another page. On page 1, Next with 0 leads to 2. Past either end, or with an unknown
            // id, activate() refuses.
            if (r == -1 || ended_) return true;
            int target = r == 0 ? active_ + (id == ID_WIZNEXT ? 1 : -1) : page_index_by_template(UINT(r));
            activate(target, id == ID_WIZNEXT ? 1 : -1);
            return true;
        }
        case ID_WIZFINISH:
            if (page->OnWizardFinish() && !ended_) EndDialog(ID_WIZFINISH);
            return true;
        case IDOK:
        case ID_APPLY_NOW: {
            if (!page->OnKillActive()) return true;
            for (CPropertyPage* p : pages_) {
                // Pages not opened in this run have no controls to apply.
                if (!p->IsWindow()) continue;
                if (!p->OnApply()) {
                    // The page that refused is brought forward and the sheet stays open with its
                    // modified flags kept, although the pages before it have already been applied.
                    activate(GetPageIndex(p), 0);
                    return true;
                }
            }
            for (CPropertyPage* p : pages_) p->modified_ = false;
            update_apply_button();
            if (id == IDOK && !ended_) EndDialog(IDOK);
            return true;
        }
        case IDCANCEL:
            // The active page can veto the cancel before any page is reset.
            if (!page->OnQueryCancel()) return true;
            for (CPropertyPage* p : pages_)
                if (p->IsWindow()) p->OnReset();
            if (!ended_) EndDialog(IDCANCEL);
            return true;
        case IDHELP:
            OnHelp();
            return true;
        default:
            return false;
    }
}

}  // namespace ui
