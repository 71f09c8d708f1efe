/*
 * Gives a property sheet or page, with its direct children, a font 1.1 times the size named in the
 * page template, and leaves Japanese interfaces unchanged.
 */
#include "tvconfig/property_sheet_font.h"

#include "morvex/nt.h"

namespace {
constexpr WORD kJapanese = 0x11;
// The low ten bits are the primary language, so regional variants match too: 0x0411 & 0x3FF is
// 0x11.
bool japanese_interface() { return (nt_get_ui_language() & 0x3FF) == kJapanese; }
}  // namespace

CPropertySheetFont::~CPropertySheetFont() {
    if (!m_font.empty()) m_font.DeleteObject();
}

bool CPropertySheetFont::make_font(UINT template_id) {
    // The first template decides the font; later calls reuse it whatever id they pass.
    if (!m_font.empty()) return true;
    ui::CDialogTemplate tmpl;
    std::string face;
    WORD points = 0;
    if (!tmpl.Load(template_id) || !tmpl.GetFont(face, points)) return false;
    // Tenths of a point: 1.1 times the template's size.
    return m_font.CreatePointFont(points * 11, face) != FALSE;
}

void CPropertySheetFont::send_font(ui::CWnd* window) {
    window->SendMessage(ui::WM_SETFONT, reinterpret_cast<WPARAM>(&m_font), TRUE);
    for (ui::CWnd* child = window->GetWindow(ui::GW_CHILD); child; child = child->GetNextWindow(ui::GW_HWNDNEXT))
        child->SendMessage(ui::WM_SETFONT, reinterpret_cast<WPARAM>(&m_font), TRUE);
}

void CPropertySheetFont::ApplyToPage(ui::CPropertyPage* page) {
    if (!page || japanese_interface()) return;
    if (!make_font(page->GetTemplateId())) return;
    send_font(page);
}

void CPropertySheetFont::ApplyToSheet(ui::CPropertySheet* sheet) {
    if (!sheet) return;
    ui::CPropertyPage* first = sheet->GetPageCount() > 0 ? sheet->GetPage(0) : nullptr;
    // Thrown before the language test, so a sheet without pages fails in every language.
    if (!first) ui::AfxThrowInvalidArgException();
    if (japanese_interface()) return;
    if (!make_font(first->GetTemplateId())) return;
    send_font(sheet);
}
