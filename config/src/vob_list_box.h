#pragma once
// CMXVobListBox: the window that hosts the Morvex installation's VOB-list
// control (control 1015 of the VOB page) and calls its members by number.
// Failures of the calls are the framework's (ui::HostedCallError).
#include <string>

#include "ui/hosted.h"
#include "ui/wnd.h"

namespace tvconfig {

class CMXVobListBox : public ui::CWnd {
public:
    long GetSelectedIndex();            // below 0: nothing selected
    void SetSelectedIndex(long index);  // raises no selection event
    long GetItemCount();
    void FillList();
    std::string GetItemText(long index);

    enum : long { kSelectionChanged = 1 };   // the control's selection event
};

}  // namespace tvconfig
