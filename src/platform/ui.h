// The Ui port: every prompt the program shows goes through here. Logic never
// shows a widget; the desktop program answers with Qt dialogs, tests with a
// script, the CLI on the console.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "xbase/error.h"

namespace platform {

enum class Icon { None, Information, Exclamation, Stop, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore, TimedOut };

struct Message {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0;   // 0 = the first button
    int timeoutSeconds = 0;  // 0 = waits for an answer
};

// The answer a box gives when nobody picks one (its default button).
Answer defaultAnswer(const Message &m);

class Ui {
public:
    virtual ~Ui() = default;

    // A short text that closes itself after the given seconds, or at a key press.
    virtual void notice(const QString &text, double seconds) = 0;
    // Where work has got to, shown without stopping it (a status line); nothing by default.
    virtual void status(const QString &text) { (void)text; }
    virtual Answer message(const Message &m) = 0;
    // The same box with its own captions on the buttons, in order (the answers
    // stay those of m.buttons).
    virtual Answer message(const Message &m, const QStringList &buttonTexts)
    {
        (void)buttonTexts;
        return message(m);
    }
    // Nothing when cancelled.
    virtual std::optional<QString> input(const QString &prompt, const QString &title,
                                         const QString &initial) = 0;
    virtual std::optional<QString> openFile(const QString &title, const QString &folder,
                                            const QStringList &filters) = 0;
    // A picture file; by default the file dialog with the picture types. The
    // desktop program shows its picture chooser with thumbnails.
    virtual std::optional<QString> openPicture(const QString &title, const QString &folder,
                                               const QString &button)
    {
        (void)button;
        return openFile(
            title, folder,
            {QStringLiteral(
                "Pictures (*.jpg *.jpeg *.jpe *.jfif *.png *.gif *.bmp *.dib *.tif *.tiff *.webp)")});
    }
    virtual std::optional<QString> saveFile(const QString &title, const QString &suggested,
                                            const QStringList &filters) = 0;
    virtual std::optional<QString> folder(const QString &title, const QString &start) = 0;
    virtual std::optional<QString> printer(const QString &title) = 0;

    // A long operation: started, stepped, ended (also on failure).
    virtual void progressStart(const QString &text, int maximum) = 0;
    virtual void progressStep(int value, const QString &text = {}) = 0;
    virtual void progressEnd() = 0;

    // A failure the user is told of ("Error 9: …", stop icon, OK). The desktop
    // program also writes it to the error log.
    virtual void failure(const xbase::Error &e, const QString &title)
    {
        message({QString::fromStdString(e.text()), title, Icon::Stop, Buttons::Ok, 0, 0});
    }
    // Shorthands
    void info(const QString &text, const QString &title, int timeoutSeconds = 0)
    {
        message({text, title, Icon::Information, Buttons::Ok, 0, timeoutSeconds});
    }
    bool ask(const QString &text, const QString &title, int defaultButton = 0)
    {
        return message({text, title, Icon::Question, Buttons::YesNo, defaultButton, 0}) == Answer::Yes;
    }
};

}  // namespace platform
