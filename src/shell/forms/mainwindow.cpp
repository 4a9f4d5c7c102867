#include "shell/forms/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "shell/forms/icons.h"

namespace shell {

namespace {

// The main window's background: a soft gradient with the program's mark,
// stretched over the whole client area and following every resize.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
        g.setColorAt(1, QColor(0xd6, 0xe6, 0xf4));
        p.fillRect(rect(), g);
        const int size = qMin(160, qMin(width(), height()) / 3);
        if (size < 32) return;
        p.setOpacity(0.25);
        picture(QStringLiteral("curavellogo"), size)
            .paint(&p, QRect((width() - size) / 2, (height() - size) / 2 - 20, size, size));
        p.setOpacity(0.45);
        QFont f = font();
        f.setPointSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x2f, 0x5f, 0x8f));
        p.drawText(QRect(0, (height() + size) / 2 - 10, width(), 40), Qt::AlignCenter,
                   QStringLiteral("Curavel Appraiser"));
    }
};

}  // namespace

MainWindow::MainWindow(const CommandRegistry &commands, bool multiUser, bool admin, QWidget *parent)
    : QMainWindow(parent), commands_(commands)
{
    setWindowTitle(QStringLiteral("Curavel Appraiser"));
    statusBar();
    buildMenus(multiUser ? multiUserMenu() : singleUserMenu(), admin || !multiUser);
    buildToolbar();
    centre_ = new QStackedWidget(this);
    backdrop_ = new Backdrop(centre_);
    workspacePage_ = new QWidget(centre_);
    auto *lay = new QVBoxLayout(workspacePage_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    workspaceCaption_ = new QLabel(workspacePage_);
    workspaceCaption_->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(214,230,244); padding: 3px 8px; font-weight: bold; }"));
    workspaceArea_ = new QScrollArea(workspacePage_);
    workspaceArea_->setFrameShape(QFrame::NoFrame);
    workspaceArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lay->addWidget(workspaceCaption_);
    lay->addWidget(workspaceArea_, 1);
    centre_->addWidget(backdrop_);
    centre_->addWidget(workspacePage_);
    setCentralWidget(centre_);
    // Ctrl+0 is taken and does nothing, so that no control acts on it.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
    resize(1022, 651);
}

QAction *MainWindow::commandAction(const QString &caption, const QString &command, QObject *parent)
{
    auto *a = new QAction(caption, parent);
    if (command.startsWith(kEditCommandPrefix)) {
        // The focused control's own editing action, when it has one.
        const QByteArray method = command.mid(kEditCommandPrefix.size()).toLatin1();
        connect(a, &QAction::triggered, this, [method] {
            if (QWidget *w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, method.constData());
        });
    } else if (commands_.has(command)) {
        connect(a, &QAction::triggered, this, [this, command] { commands_.run(command); });
    } else {
        // Never pretends to work.
        a->setEnabled(false);
        a->setToolTip(notAvailableText());
    }
    return a;
}

void MainWindow::fillMenu(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    menu->setToolTipsVisible(true);
    for (const auto &e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::Submenu:
                fillMenu(menu->addMenu(e.caption), e.children);
                break;
            case MenuEntry::Kind::Command: {
                QAction *a = commandAction(e.caption, e.command, menu);
                if (!e.picture.isEmpty()) a->setIcon(picture(e.picture));
                if (!e.shortcut.isEmpty()) a->setShortcut(QKeySequence(e.shortcut));
                if (!e.status.isEmpty()) a->setStatusTip(e.status);
                menu->addAction(a);
            }
        }
    }
}

void MainWindow::buildMenus(const std::vector<MenuPad> &pads, bool admin)
{
    menuBar()->clear();
    std::set<QChar> mnemonics;
    for (const auto &pad : pads) {
        // Alt+letter pads get the letter as their access key; when two pads ask
        // for the same one, the first takes it.
        QString title = pad.caption;
        const bool alt = pad.shortcut.startsWith(QLatin1String("Alt+"));
        if (alt) {
            const QChar letter = pad.shortcut.back().toUpper();
            const int at = title.indexOf(letter, 0, Qt::CaseInsensitive);
            if (at >= 0 && !mnemonics.count(letter)) {
                title.insert(at, QLatin1Char('&'));
                mnemonics.insert(letter);
            }
        }
        QMenu *menu = menuBar()->addMenu(title);
        if (!pad.status.isEmpty()) menu->menuAction()->setStatusTip(pad.status);
        if (pad.adminOnly && !admin) menu->menuAction()->setEnabled(false);
        fillMenu(menu, pad.entries);
        if (!alt && !pad.shortcut.isEmpty()) {
            auto *sc = new QShortcut(QKeySequence(pad.shortcut), this);
            connect(sc, &QShortcut::activated, this,
                    [this, menu] { menuBar()->setActiveAction(menu->menuAction()); });
        }
    }
}

void MainWindow::buildToolbar()
{
    auto *bar = new QToolBar(QStringLiteral("toolbar"), this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Twelve buttons fit the default window (1022 wide) and its minimum width
    // without the overflow arrow.
    bar->setIconSize(QSize(40, 40));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setStyleSheet(
        QStringLiteral("QToolBar { background: rgb(73,182,241); spacing: 2px; }"
                       "QToolButton { width: 78px; height: 84px; color: black; }"
                       "QToolButton:disabled { color: rgb(90,110,130); }"));
    for (const auto &b : toolbarButtons()) {
        QString caption = b.caption;
        QAction *a = commandAction(caption.replace(QLatin1Char('&'), QString()), b.command, bar);
        a->setIcon(picture(b.picture));
        if (!b.tooltip.isEmpty() && a->isEnabled()) a->setToolTip(b.tooltip);
        bar->addAction(a);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a))) {
            button->setFixedSize(80, 86);
            // Long captions wrap at spaces to the button's width, at most three
            // lines; a word that will not fit takes a smaller font.
            const QString caption = QString(b.caption).remove(QLatin1Char('&'));
            QFont font = button->font();
            QString text;
            for (double size = font.pointSizeF(); size >= 6.5; size -= 0.5) {
                font.setPointSizeF(size);
                const QFontMetrics fm(font);
                QStringList lines{QString()};
                bool fits = true;
                for (const QString &word : caption.split(QLatin1Char(' '))) {
                    const QString joined =
                        lines.back().isEmpty() ? word : lines.back() + QLatin1Char(' ') + word;
                    if (fm.horizontalAdvance(joined) <= 75)
                        lines.back() = joined;
                    else
                        lines << word;
                    fits &= fm.horizontalAdvance(word) <= 75;
                }
                text = lines.join(QLatin1Char('\n'));
                if (fits && lines.size() <= 3) break;
            }
            button->setFont(font);
            button->setText(text);
        }
    }
    addToolBar(Qt::TopToolBarArea, bar);
    // The window is never narrower than the toolbar: every button stays in view.
    setMinimumWidth(std::max(minimumWidth(), bar->sizeHint().width() + 4));
}

MainWindow::~MainWindow()
{
    // The workspace goes with the window's children: it no longer reports to it.
    if (QWidget *w = workspaceArea_->widget()) {
        w->removeEventFilter(this);
        disconnect(w, nullptr, this, nullptr);
    }
}

void MainWindow::setWorkspace(QWidget *workspace)
{
    if (QWidget *old = workspaceArea_->takeWidget(); old && old != workspace) old->deleteLater();
    if (!workspace) {
        showWorkspaceArea(false);
        return;
    }
    workspaceArea_->setWidget(workspace);  // a child of the window from now on
    workspaceArea_->setWidgetResizable(!workspace->minimumSize().isValid() ||
                                       workspace->minimumSize() != workspace->maximumSize());
    workspace->installEventFilter(this);
    workspaceCaption_->setText(workspace->windowTitle());
    connect(workspace, &QWidget::windowTitleChanged, workspaceCaption_, &QLabel::setText);
    connect(workspace, &QObject::destroyed, this, [this] { showWorkspaceArea(false); });
    workspace->show();
    showWorkspaceArea(true);
}

QWidget *MainWindow::workspace() const
{
    return workspaceArea_->widget();
}

void MainWindow::showWorkspaceArea(bool on)
{
    centre_->setCurrentWidget(on ? workspacePage_ : backdrop_);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The workspace's own Close hides it: the backdrop shows until it opens again.
    if (watched == workspaceArea_->widget()) {
        // (…ToParent: a hidden page of the window sends no plain Show to its children.)
        if (event->type() == QEvent::HideToParent) showWorkspaceArea(false);
        if (event->type() == QEvent::ShowToParent) showWorkspaceArea(true);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeAllowed_) {
        event->accept();
        return;
    }
    // Not closed here: "Close Curavel" saves, offers its backup and ends the program.
    event->ignore();
    QTimer::singleShot(0, this, [this] { (void)commands_.run(QStringLiteral("shutdown")); });
}

}  // namespace shell
