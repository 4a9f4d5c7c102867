// The desktop program from start to the end of its event loop: the
// single-instance test, the session's start, the splash, the login, the main
// window and the loop. main() runs it; the two-desktop test runs it too, with
// its own hand on the program once the window is up.
#pragma once

#include <functional>

class QApplication;

namespace shell {
class MainWindow;
}

namespace app {

class DesktopSession;

// Called once the main window is shown, before the loop runs.
using Ready = std::function<void(DesktopSession &session, shell::MainWindow &window)>;

// The program's exit status.
int runDesktop(QApplication &app, const Ready &ready = {});

}  // namespace app
