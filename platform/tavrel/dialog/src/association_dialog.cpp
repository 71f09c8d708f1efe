/*
 * Fills a modal list from the request and turns the final check marks back into row indexes.
 * DoModal leads to OnInitDialog, which fills the list. OK and the series button then both end in
 * finish(), while Cancel bypasses it. Each list item carries its row index as item data, which
 * ties the controls to the request. The result travels in answer_, which is read after the dialog
 * has closed.
 */
#include "tavrel/dialog/association_dialog.h"

#include <algorithm>
#include <stdexcept>

#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/list_tree.h"

namespace tavrel::dialog {
namespace {

constexpr int kCheckMarkWidth = 24;  // pixels

// The list and the Cancel button share a right edge: 7 + 346 and 303 + 50 both give 353, a margin
// of 7 in a width of 360. Keep them in step when resizing.
const ui::DialogTemplate kTemplate{
    kAssociationDialogId, "Associate Change Requests", 0, "MS Shell Dlg", 8, 360, 220,
    {
        {ui::IDC_STATIC, ui::ControlKind::Static, "Record type:", 7, 7, 50, 8},
        {kRecordTypeText, ui::ControlKind::Static, "", 60, 7, 200, 8},
        {kRecordList, ui::ControlKind::ListView, "", 7, 20, 346, 170,
         ui::style::CheckBoxes | ui::style::ShowSelAlways | ui::style::Border | ui::style::TabStop},
        {ui::IDOK, ui::ControlKind::PushButton, "OK", 7, 198, 50, 14, ui::style::DefaultButton | ui::style::TabStop},
        {kSeriesButton, ui::ControlKind::PushButton, "OK for the Rest of the Series", 62, 198, 120, 14,
         ui::style::TabStop},
        {ui::IDCANCEL, ui::ControlKind::PushButton, "Cancel", 303, 198, 50, 14, ui::style::TabStop},
    }};
TVMX_DIALOG_TEMPLATE(kTemplate);

class AssociationDialog : public ui::CDialog {
public:
    // Keeps only a reference, so the request must outlive the dialog.
    explicit AssociationDialog(const AssociationRequest& request)
        : ui::CDialog(kTemplate), request_(request) {
        On(kSeriesButton, ui::BN_CLICKED, &AssociationDialog::OnSeries);
    }

    BOOL OnInitDialog() override {
        ui::CDialog::OnInitDialog();
        // An empty title leaves the template's caption in place.
        if (!request_.title.empty()) SetWindowText(request_.title);
        SetDlgItemText(kRecordTypeText, request_.record_type);
        list_ = static_cast<ui::CListCtrl*>(GetDlgItem(kRecordList));
        list_->InsertColumn(0, "id");
        // Column 0 holds the id, so headings[0] becomes column 1; the cells below are shifted the
        // same way.
        for (std::size_t i = 0; i < request_.headings.size(); ++i)
            list_->InsertColumn(static_cast<int>(i + 1), request_.headings[i]);
        for (std::size_t r = 0; r < request_.rows.size(); ++r) {
            const AssociationRow& row = request_.rows[r];
            int index = list_->InsertItem(static_cast<int>(r), row.id);
            for (std::size_t c = 0; c < row.cells.size(); ++c)
                list_->SetItemText(index, static_cast<int>(c + 1), row.cells[c]);
            list_->SetItemData(index, r);
            list_->SetCheck(index, row.chosen);
        }
        // The whole id must show, beside its check mark.
        if (!request_.rows.empty() && list_->SetColumnWidth(0, ui::LVSCW_AUTOSIZE))
            list_->SetColumnWidth(0, list_->GetColumnWidth(0) + kCheckMarkWidth);
        if (request_.read_only) list_->EnableWindow(FALSE);
        if (!request_.offer_series) GetDlgItem(kSeriesButton)->ShowWindow(ui::SW_HIDE);
        return TRUE;
    }
    void OnOK() override { finish(AssociationResult::Accepted, ui::IDOK); }
    void OnSeries() { finish(AssociationResult::AcceptedForSeries, kSeriesButton); }
    void OnCancel() override {
        answer_.result = AssociationResult::Cancelled;
        EndDialog(ui::IDCANCEL);
    }

    const AssociationAnswer& answer() const { return answer_; }

private:
    // Collects the marked rows and closes the dialog with the given result. A read-only dialog
    // takes the marks from the request, not from the control. If two rows are marked where one is
    // allowed, it shows a message and returns with the dialog still open and answer_ untouched. No
    // marks at all is accepted.
    void finish(AssociationResult result, int code) {
        std::vector<std::size_t> chosen;
        for (int i = 0; i < list_->GetItemCount(); ++i) {
            std::size_t row = list_->GetItemData(i);
            bool marked = request_.read_only ? request_.rows[row].chosen : list_->GetCheck(i) != FALSE;
            if (marked) chosen.push_back(row);
        }
        // Callers are promised row order, whatever order the list items are in.
        std::sort(chosen.begin(), chosen.end());
        if (!request_.multiple && chosen.size() > 1) {
            MessageBox("Choose only one record.", nullptr, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return;
        }
        answer_.result = result;
        answer_.chosen = std::move(chosen);
        EndDialog(code);
    }

    const AssociationRequest& request_;
    ui::CListCtrl* list_ = nullptr;
    AssociationAnswer answer_;
};

}  // namespace

// Only -1 is looked at in the return code, since answer_ tells the other outcomes apart and starts
// out as Cancelled.
AssociationAnswer run_association_dialog(const AssociationRequest& request) {
    AssociationDialog dialog(request);
    INT_PTR code = dialog.DoModal();
    if (code == -1) throw std::runtime_error("the association dialog could not be shown");
    return dialog.answer();
}

}  // namespace tavrel::dialog
