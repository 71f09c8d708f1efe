/*
 * Shows the records found by the search in a table and writes a query that selects the same
 * records to a file. The records belong to the sheet; this page reads them anew on each
 * activation, filling the rows and fitting the column widths. Export turns the same records into
 * text through the two BuildExportText functions, the first of which reduces them to a table name
 * and ids for the second.
 */
#include "results_page.h"

#include <algorithm>
#include <cstdio>

#include "messages.h"
#include "resource_ids.h"
#include "ui/message_box.h"
#include "wiz_sheet.h"

namespace tvquery {

std::string BuildExportText(const std::vector<std::unique_ptr<CTavrelRecord>>& records) {
    if (records.empty()) return {};
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record->id());
    // The first record's type stands for the whole list, so the records must share one type.
    return BuildExportText(records.front()->record_type(), ids);
}

// The table name is written as it stands and must already be a plain name, as GetRecordType
// ensures.
std::string BuildExportText(const std::string& table, const std::vector<std::string>& ids) {
    if (ids.empty()) return {};
    std::string text = "select T1.dbid,T1.id from " + table + " T1 where (";
    bool first = true;
    for (const std::string& id : ids) {
        if (!first) text += " or ";
        first = false;
        text += "T1.id = '";
        for (char c : id) {
            // A doubled quote is a literal quote in SQL: the id O'B gives T1.id = 'O''B'.
            if (c == '\'') text += '\'';
            text += c;
        }
        text += "'";
    }
    text += ")";
    return text;
}

CWizPage6::CWizPage6() : ui::CPropertyPage(IDD_RESULTS_PAGE) {}

BOOL CWizPage6::OnInitDialog() {
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    m_sheet = static_cast<CWizPropSheet*>(GetSheet());
    auto* list = ui::GetDlgItemAs<ui::CListCtrl>(*this, IDC_RESULT_LIST);
    list->InsertColumn(0, load_text(IDS_COL_RECORD_ID), ui::LVCFMT_LEFT);
    list->InsertColumn(1, load_text(IDS_COL_OCCURRENCES), ui::LVCFMT_CENTER);
    list->InsertColumn(2, load_text(IDS_COL_CHANGE_SET), ui::LVCFMT_CENTER);
    list->InsertColumn(3, load_text(IDS_COL_HEADLINE), ui::LVCFMT_LEFT);
    On(IDC_EXPORT, ui::BN_CLICKED, &CWizPage6::OnExport);
    return TRUE;
}

BOOL CWizPage6::OnSetActive() {
    m_sheet->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    m_sheet->SetFinishText(load_text(IDS_CLOSE));
    auto* list = ui::GetDlgItemAs<ui::CListCtrl>(*this, IDC_RESULT_LIST);
    // The page can be entered again after Back, so old rows must go first.
    list->DeleteAllItems();
    for (const auto& record : m_sheet->results()) {
        int row = list->InsertItem(list->GetItemCount(), record->id());
        if (row < 0) continue;
        char number[32];
        std::snprintf(number, sizeof number, "%i", record->occurrences);
        list->SetItemText(row, 1, number);
        if (record->change_set_size == -1) {
            list->SetItemText(row, 2, load_text(IDS_UNAVAILABLE));
        } else {
            std::snprintf(number, sizeof number, "%i", record->change_set_size);
            list->SetItemText(row, 2, number);
        }
        // This asks the tracker once per row, so filling a long list takes time.
        list->SetItemText(row, 3, record->GetFieldText("headline"));
    }
    for (int column = 0; column < 4; ++column) {
        // The width starts from the heading and grows to the widest cell: with a heading of 60 and
        // a cell of 85 the column becomes 85 + 20 = 105.
        int width = list->GetStringWidth(list->columns()[column].heading);
        for (int row = 0; row < list->GetItemCount(); ++row)
            width = std::max(width, list->GetStringWidth(list->GetItemText(row, column)));
        list->SetColumnWidth(column, width + 20);
    }
    GetDlgItem(IDC_EXPORT)->EnableWindow(list->GetItemCount() > 0);
    return TRUE;
}

void CWizPage6::OnExport() {
    const auto& records = m_sheet->results();
    if (records.empty()) return;
    std::string text = BuildExportText(records);
    ui::CFileDialog dialog(FALSE, nullptr, nullptr, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, nullptr, this);
    if (dialog.DoModal() != ui::IDOK) return;
    FILE* file = std::fopen(dialog.GetPathName().c_str(), "w");
    if (!file) {
        show_message(IDS_CANT_OPEN_FILE);
        return;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed even after a failed write.
    if (std::fclose(file) != 0 || !written) show_message(IDS_CANT_OPEN_FILE);
}

BOOL CWizPage6::OnWizardFinish() {
    m_sheet->FinishCleanup();
    return TRUE;
}

}  // namespace tvquery
