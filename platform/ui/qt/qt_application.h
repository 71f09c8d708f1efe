#pragma once
// The process's one QApplication, shared by the backend and the picture
// drawer of the script backend.

namespace ui::qt {

// Makes the application unless one exists. It lives as long as the process
// (Qt does not restart cleanly). `offscreen`: when it has to be made, it runs
// on Qt's offscreen platform whatever the environment names, so nothing is
// shown on a screen.
void ensure_application(bool offscreen);

}  // namespace ui::qt
