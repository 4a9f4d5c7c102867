// The Ui of the desktop program: Qt dialogs.
#pragma once

#include <QPointer>
#include <functional>

#include "platform/ui.h"

class QProgressDialog;
class QWidget;

namespace platform {

// Puts the Ui interface on screen with Qt dialogs. Two steps can be replaced from outside: the
// picture chooser and the failure log, both empty functions until their setters are called, so
// they belong in the start-up of the program, before the first dialog that needs them.
class QtUi : public Ui {
public:
    explicit QtUi(QWidget *parent = nullptr) : parent_(parent) {}
    ~QtUi() override;
    void notice(const QString &text, double seconds) override;
    void status(const QString &text) override;
    Answer message(const Message &m) override;
    Answer message(const Message &m, const QStringList &buttonTexts) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &initial) override;
    std::optional<QString> openFile(const QString &title, const QString &folder,
                                    const QStringList &filters) override;
    std::optional<QString> saveFile(const QString &title, const QString &suggested,
                                    const QStringList &filters) override;
    std::optional<QString> folder(const QString &title, const QString &start) override;
    std::optional<QString> printer(const QString &title) override;
    void progressStart(const QString &text, int maximum) override;
    void progressStep(int value, const QString &text) override;
    void progressEnd() override;
    // Shown as every Ui shows it, and handed to the failure log first.
    void failure(const xbase::Error &e, const QString &title) override;
    using FailureLog = std::function<void(const xbase::Error &e, const QString &title)>;
    // Takes the place of the log set before; there is one log at a time, not a list.
    void setFailureLog(FailureLog log) { failureLog_ = std::move(log); }
    std::optional<QString> openPicture(const QString &title, const QString &folder,
                                       const QString &button) override;
    // The picture chooser the program shows instead of the plain file dialog.
    using PictureChooser = std::function<std::optional<QString>(
        QWidget *parent, const QString &title, const QString &folder, const QString &button)>;
    void setPictureChooser(PictureChooser c) { chooser_ = std::move(c); }

private:
    PictureChooser chooser_;
    FailureLog failureLog_;
    // A QPointer turns null by itself when the widget is destroyed, so a QtUi that outlives its
    // window does not keep a dangling parent.
    QPointer<QWidget> parent_;
    // A plain pointer, unlike parent_: it does not clear itself, so code that deletes the dialog
    // must also reset it to null.
    QProgressDialog *progress_ = nullptr;
};

}  // namespace platform
