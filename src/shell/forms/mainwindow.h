// The program's main window. The shell fills it with menus, toolbar and the
// appraisal workspace.
#pragma once

#include <QMainWindow>

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

}  // namespace shell
