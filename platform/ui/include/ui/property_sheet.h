#pragma once
// Property sheets in tab mode and wizard mode, and their pages.
//
// Pages are made lazily: a page's window (its controls, then OnInitDialog)
// exists from its first activation until the sheet closes.
//
// Order of callbacks (the framework promises these):
//   start:    sheet OnInitDialog (base: activate the start page: page
//             OnInitDialog on first activation, then OnSetActive)
//   tab change / SetActivePage: old OnKillActive (FALSE: stay), new page
//             made if needed, new OnSetActive (FALSE: the old page stays active)
//   Next:     OnWizardNext (-1 stay, 0 the following page, else the template
//             id of the page to go to), then the page change as above
//   Back:     OnWizardBack, likewise towards the previous page
//   Finish:   OnWizardFinish (FALSE: the sheet stays open; the page may have
//             changed the active page meanwhile); TRUE ends with ID_WIZFINISH
//   OK:       active OnKillActive (FALSE: stay), then OnApply of every made
//             page in order (FALSE: stay, that page becomes active); ends IDOK
//   Apply:    as OK without closing; clears every page's modified flag
//   Cancel:   active OnQueryCancel (FALSE: stay), then OnReset (base: OnCancel)
//             of every made page; ends IDCANCEL
//   Help:     OnHelp of the sheet (base: the application's help, HELP_CONTEXT)
//   end:      OnDestroy of every made page, then of the sheet's pages' windows
//
// Wizard buttons: Back, Next, Finish and Cancel are separate buttons. Finish
// lies on Next and starts hidden (shown, it covers Next), unless the sheet has
// PSH_WIZARDHASFINISH: then it has its own place beside Next and is always
// shown. A program that wants Next and Finish side by side moves Next and
// Back aside. SetWizardButtons enables Back and Next by PSWIZB_BACK and
// PSWIZB_NEXT and enables Finish by PSWIZB_FINISH (PSWIZB_DISABLEDFINISH: shown,
// disabled). SetFinishText only sets the Finish button's text (shown and
// enabled); Back and Next stay as they are.
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"

namespace ui {

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    explicit CPropertyPage(const DialogTemplate& tmpl, UINT captionId = 0);
    // Leaves its sheet: pages are often members of the sheet's class and end before it.
    ~CPropertyPage() override;

    virtual BOOL OnSetActive();      // base: UpdateData(FALSE) except on the first activation; TRUE
    virtual BOOL OnKillActive();     // base: UpdateData(TRUE)
    virtual BOOL OnApply();          // base: OnOK(), TRUE
    virtual void OnReset();          // base: OnCancel()
    virtual BOOL OnQueryCancel() { return TRUE; }
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    // Marks the page changed (enables the sheet's Apply button) or unchanged.
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return modified_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    // The page's caption (its tab text): the caption string or the template's title.
    std::string caption() const;

    // PROPSHEETPAGE of the original, for code that sets flags on it.
    struct {
        DWORD dwFlags = 0;
    } m_psp;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    UINT caption_id_ = 0;
    bool modified_ = false;
    bool first_activation_ = true;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(std::string_view caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return int(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;   // -1 when not in the sheet
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return active_; }
    // Activates another page with the change order above. FALSE when a
    // kill-activation or activation refused it, or for a bad page.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    bool IsWizardMode() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD flags);
    void SetFinishText(std::string_view text);
    void SetTitle(std::string_view title) { SetWindowText(title); }

    // Runs the sheet: IDOK or IDCANCEL in tab mode, ID_WIZFINISH or IDCANCEL
    // in wizard mode, -1 when it could not be shown (see ui/backend.h).
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    // Presses a sheet button (PSBTN_*) as a person would: ignored (FALSE)
    // when the button is disabled or hidden.
    BOOL PressButton(int button);
    // Selects a tab as a person would (tab mode).
    BOOL user_select_tab(int index);
    void EndDialog(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }
    // Any page modified (the Apply button's state).
    bool any_modified() const;
    // The sheet's button with this id (IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP,
    // ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH), or nullptr in the other mode.
    CButton* button(int id) const;
    // Size of the page area in pixels (the largest page template).
    CRect page_area() const;

    // PROPSHEETHEADER of the original: PSH_WIZARD, PSH_NOAPPLYNOW, PSH_HASHELP.
    struct {
        DWORD dwFlags = PSH_HASHELP;
        UINT nStartPage = 0;
    } m_psh;

private:
    friend class CPropertyPage;
    void make_buttons();
    void update_apply_button();
    bool activate(int index, int direction);
    bool make_page(CPropertyPage* page);
    int page_index_by_template(UINT id) const;
    void destroy_pages();
    void forget_page(CPropertyPage* page);
    bool handle_button(int id);
    bool OnChildNotify(NotifyInfo& info) override;

    std::vector<CPropertyPage*> pages_;
    std::vector<std::unique_ptr<CButton>> buttons_;
    UINT caption_id_ = 0;
    bool shown_ = false;   // the sheet's header is in the log
    int active_ = -1;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace ui
