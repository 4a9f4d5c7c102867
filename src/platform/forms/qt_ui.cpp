/*
 * Carries out the program's dealings with the user through Qt widgets: notices, status lines,
 * questions, file and folder dialogs, and progress. Prompts open over parent_ and block until they
 * are closed, and an empty optional stands for a cancelled choice. File dialogs ask dialogStart
 * where to open and record a folder only after something was chosen. Progress keeps its dialog
 * between calls: progressStart makes it, progressStep updates it and progressEnd removes it.
 */
#include "platform/forms/qt_ui.h"

#include "platform/dialog_folders.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {

// A small window with a text that closes after its time or at a key press.
class NoticeDialog : public QDialog {
public:
    NoticeDialog(QWidget *parent, const QString &text, double seconds)
        : QDialog(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setMargin(16);
        layout->addWidget(label);
        setStyleSheet(QStringLiteral("QDialog { background: #fffbe6; border: 1px solid #b0a060; }"));
        // Fractions count: 1.5 seconds become 1500 ms. With the dialog as its context, the timer
        // does nothing once a key or click has closed and destroyed it.
        QTimer::singleShot(int(seconds * 1000), this, &QDialog::accept);
    }

protected:
    void keyPressEvent(QKeyEvent *) override { accept(); }
    void mousePressEvent(QMouseEvent *) override { accept(); }
};

QMessageBox::Icon qtIcon(Icon i)
{
    switch (i) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Stop:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    Answer answer;
};

// The order within each list matters: a message's defaultButton and the button texts are positions
// in it. For YesNoCancel, 2 is Cancel.
std::vector<ButtonSpec> buttonsOf(Buttons b)
{
    switch (b) {
        case Buttons::Ok:
            return {{QMessageBox::Ok, Answer::Ok}};
        case Buttons::OkCancel:
            return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
        case Buttons::YesNo:
            return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
        case Buttons::YesNoCancel:
            return {{QMessageBox::Yes, Answer::Yes},
                    {QMessageBox::No, Answer::No},
                    {QMessageBox::Cancel, Answer::Cancel}};
        case Buttons::RetryCancel:
            return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
        case Buttons::AbortRetryIgnore:
            return {{QMessageBox::Abort, Answer::Abort},
                    {QMessageBox::Retry, Answer::Retry},
                    {QMessageBox::Ignore, Answer::Ignore}};
    }
    // A value that no case names still gets a button to close the box with.
    return {{QMessageBox::Ok, Answer::Ok}};
}

}  // namespace

QtUi::~QtUi()
{
    delete progress_;
}

void QtUi::notice(const QString &text, double seconds)
{
    NoticeDialog d(parent_, text, seconds);
    d.exec();
}

// In the main window's status bar, for a few seconds; the work goes on meanwhile.
void QtUi::status(const QString &text)
{
    // The nearest main window from parent_ upwards is preferred, then a visible one anywhere in
    // the program; with neither, the text is dropped.
    for (QWidget *w = parent_; w; w = w->parentWidget())
        if (auto *main = qobject_cast<QMainWindow *>(w)) {
            main->statusBar()->showMessage(text, 3000);
            return;
        }
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(top); main && main->isVisible()) {
            main->statusBar()->showMessage(text, 3000);
            return;
        }
}

Answer QtUi::message(const Message &m)
{
    return message(m, {});
}

Answer QtUi::message(const Message &m, const QStringList &buttonTexts)
{
    // A message of the start-up takes the splash's place (it would stay on top).
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<QSplashScreen *>(top); splash && splash->isVisible()) splash->hide();
    QMessageBox box(qtIcon(m.icon), m.title, m.text, QMessageBox::NoButton, parent_);
    const auto specs = buttonsOf(m.buttons);
    QMessageBox::StandardButtons all;
    for (const auto &s : specs) all |= s.button;
    box.setStandardButtons(all);
    // A default outside the list falls back to the first button: for YesNo, 1 gives No, while -1
    // or 2 gives Yes.
    const int def = m.defaultButton >= 0 && m.defaultButton < int(specs.size()) ? m.defaultButton : 0;
    box.setDefaultButton(specs[std::size_t(def)].button);
    // Too few texts leave the remaining buttons with their standard words; extra ones are ignored.
    for (std::size_t i = 0; i < specs.size() && i < std::size_t(buttonTexts.size()); ++i)
        if (QAbstractButton *b = box.button(specs[i].button)) b->setText(buttonTexts[qsizetype(i)]);
    bool timedOut = false;
    // The timer is tied to the box, so once an answer has ended this call the lambda cannot run
    // and touch locals that are gone.
    if (m.timeoutSeconds > 0)
        QTimer::singleShot(m.timeoutSeconds * 1000, &box, [&]() {
            // Closing the box this way leaves no clicked button, so the flag is what tells a
            // timeout from other closings.
            timedOut = true;
            box.done(0);
        });
    box.exec();
    if (timedOut) return Answer::TimedOut;
    for (const auto &s : specs)
        if (box.clickedButton() == box.button(s.button)) return s.answer;
    return defaultAnswer(m);
}

std::optional<QString> QtUi::input(const QString &prompt, const QString &title, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &ok);
    // Only ok tells a cancelled prompt from one accepted with empty text.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtUi::openFile(const QString &title, const QString &folder, const QStringList &filters)
{
    QSettings settings;
    const QString f = QFileDialog::getOpenFileName(parent_, title, dialogStart(settings, title, folder),
                                                   filters.join(QStringLiteral(";;")));
    if (f.isEmpty()) return std::nullopt;
    rememberDialogFolder(settings, title, f);
    return f;
}

std::optional<QString> QtUi::openPicture(const QString &title, const QString &folder, const QString &button)
{
    // With no chooser set, the base class handles the request.
    if (!chooser_) return Ui::openPicture(title, folder, button);
    QSettings settings;
    auto chosen = chooser_(parent_, title, dialogStart(settings, title, folder), button);
    if (chosen) rememberDialogFolder(settings, title, *chosen);
    return chosen;
}

std::optional<QString> QtUi::saveFile(const QString &title, const QString &suggested,
                                      const QStringList &filters)
{
    QSettings settings;
    const QString f = QFileDialog::getSaveFileName(
        parent_, title, dialogStart(settings, title, suggested, true), filters.join(QStringLiteral(";;")));
    if (f.isEmpty()) return std::nullopt;
    rememberDialogFolder(settings, title, f);
    return f;
}

std::optional<QString> QtUi::folder(const QString &title, const QString &start)
{
    QSettings settings;
    const QString f = QFileDialog::getExistingDirectory(parent_, title, dialogStart(settings, title, start));
    if (f.isEmpty()) return std::nullopt;
    rememberDialogFolder(settings, title, f);
    return f;
}

std::optional<QString> QtUi::printer(const QString &)
{
    // Printing comes with the report engine; until then there is no printer to choose.
    return std::nullopt;
}

void QtUi::progressStart(const QString &text, int maximum)
{
    // A dialog left from an earlier run is removed first, so at most one exists.
    delete progress_;
    // The null text for the cancel button leaves the dialog without one, so it offers no way to
    // stop the work.
    progress_ = new QProgressDialog(text, QString(), 0, maximum, parent_);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(300);
    progress_->setValue(0);
}

void QtUi::progressStep(int value, const QString &text)
{
    if (!progress_) return;
    if (!text.isEmpty()) progress_->setLabelText(text);
    progress_->setValue(value);
    // Lets the windows repaint during long work. Other pending events are handled here too, so
    // unrelated handlers can run in the middle of a step.
    QApplication::processEvents();
}

void QtUi::progressEnd()
{
    delete progress_;
    // Null makes later steps do nothing, and keeps the next progressStart and the destructor from
    // deleting the dialog twice.
    progress_ = nullptr;
}

void QtUi::failure(const xbase::Error &e, const QString &title)
{
    // The log, when one is set, is called before the base class handles the error.
    if (failureLog_) failureLog_(e, title);
    Ui::failure(e, title);
}

}  // namespace platform
