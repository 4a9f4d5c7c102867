#include "shell/forms/mainwindow.h"

#include <QLabel>

namespace shell {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Curavel Appraiser"));
    auto *label = new QLabel(QStringLiteral("Curavel Appraiser"), this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(f.pointSize() * 2);
    label->setFont(f);
    setCentralWidget(label);
    resize(1024, 700);
}

}  // namespace shell
