#pragma once
// CPropertySheetFont: gives a property page the font its dialog template
// names, a tenth larger, and hands it to every control of the page (pages
// shown in a sheet do not get their template's font otherwise). Each page
// of the configuration program and of the query wizard owns one and applies
// it while its window is being initialised. On a Japanese user interface
// pages keep the system's font.
//
// The font is made once, from the first page the helper is applied to, and
// deleted with the helper.
#include "ui/app.h"
#include "ui/property_sheet.h"

class CPropertySheetFont {
public:
    CPropertySheetFont() = default;
    virtual ~CPropertySheetFont();
    CPropertySheetFont(const CPropertySheetFont&) = delete;
    CPropertySheetFont& operator=(const CPropertySheetFont&) = delete;

    // Nothing for a null page or a Japanese interface.
    void ApplyToPage(ui::CPropertyPage* page);
    // The same for the sheet's window with its first page's template;
    // throws the framework's invalid-argument exception without a first page.
    void ApplyToSheet(ui::CPropertySheet* sheet);

    // The font made so far (empty before the first application).
    const ui::CFont& font() const { return m_font; }

private:
    bool make_font(UINT template_id);
    void send_font(ui::CWnd* window);

    ui::CFont m_font;
};
