#pragma once
// CDialog: a dialog made from a template, and data exchange between its
// controls and the members of the class that owns it.
//
// Order of events of a modal dialog: DoModal makes the window and its
// controls, calls OnInitDialog (base: UpdateData(FALSE)), then shows it
// through the backend until EndDialog; then the window is destroyed
// (OnDestroy first) and DoModal returns EndDialog's result, or -1 when the
// dialog could not be shown (no template; or no backend could answer: see
// ui/backend.h).
//
// The buttons IDOK and IDCANCEL of a template call OnOK and OnCancel unless
// a handler is registered for their BN_CLICKED.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/list_tree.h"
#include "ui/wnd.h"

namespace ui {

class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const DialogTemplate& tmpl, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();       // base: UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();   // base: EndDialog(IDCANCEL)
    virtual void OnDestroy() {}
    virtual void DoDataExchange(CDataExchange* pDX) {}

    // save TRUE: controls -> members (validating; FALSE when a check failed
    // and told the user so); save FALSE: members -> controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);
    bool ended() const { return ended_; }
    int result() const { return result_; }

    // Makes the window and its controls without showing it, then OnInitDialog.
    // Used for pages; a dialog's DoModal calls it. FALSE without a template.
    BOOL CreateFromTemplate(CWnd* parent);
    void DestroyWindow();

    // Control helpers by id (no-ops, empty texts and 0 for a missing control).
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;
    int GetDlgItemText(int id, std::string& out) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Checks `check` and clears every other radio button whose id lies in
    // [first, last].
    void CheckRadioButton(int first, int last, int check);
    int GetCheckedRadioButton(int first, int last) const;   // 0 when none
    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl() {}

    // The template (looked up by id when first needed), or nullptr.
    const DialogTemplate* GetTemplate() const;
    UINT GetTemplateId() const { return tmpl_ ? tmpl_->id : template_id_; }
    // The title shown: the template's unless SetWindowText changed it.
    std::string title() const { return GetWindowText(); }

    bool OnChildNotify(NotifyInfo& info) override;

    // DDX_Control: `member` takes over the control with this id (same kind).
    // Returns false when there is no such control or the kinds differ.
    bool bind_control(int id, CWnd& member);

protected:
    void set_template(const DialogTemplate* tmpl) { tmpl_ = tmpl; }

private:
    friend class CPropertySheet;
    void create_controls();

    UINT template_id_ = 0;
    mutable const DialogTemplate* tmpl_ = nullptr;
    std::vector<std::unique_ptr<CWnd>> owned_controls_;
    std::vector<CWnd*> bound_;   // members bound by DDX_Control (not owned)
    bool ended_ = false;
    int result_ = 0;
};

// Carries the direction of an exchange. Fail() tells the user nothing; the
// DDX function that fails shows its message, then calls Fail(), which ends
// the exchange (UpdateData returns FALSE).
class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
    CWnd* PrepareCtrl(int id);
    [[noreturn]] void Fail();
};

// A failed exchange (thrown by CDataExchange::Fail, caught by UpdateData).
struct DataExchangeFailure {};

void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);      // "Please enter an integer." on bad input
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);      // BST_* values
// `id` is the first radio button of a group; value: index of the checked
// one in the group, -1 for none. Saving -1 clears the whole group.
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, std::string& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
void DDX_LBString(CDataExchange* pDX, int id, std::string& value);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

}  // namespace ui
