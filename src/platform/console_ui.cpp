/*
 * Answers Ui requests at once and reads nothing from the keyboard. Texts go through say() to
 * standard error, and replies come from the arguments and the assumeYes_ flag.
 */
#include "platform/console_ui.h"

#include <cstdio>

namespace platform {

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

}  // namespace

void ConsoleUi::notice(const QString &text, double)
{
    say(text);
}

Answer ConsoleUi::message(const Message &m)
{
    say(m.title.isEmpty() ? m.text : m.title + QStringLiteral(": ") + m.text);
    // Only these two button sets are answered Yes; with others, defaultAnswer() decides even when
    // assumeYes_ is set.
    if (assumeYes_ && (m.buttons == Buttons::YesNo || m.buttons == Buttons::YesNoCancel)) return Answer::Yes;
    return defaultAnswer(m);
}

std::optional<QString> ConsoleUi::input(const QString &prompt, const QString &, const QString &initial)
{
    say(prompt);
    // The initial text is taken as the typed one; when it is empty there is nothing to accept.
    return initial.isEmpty() ? std::nullopt : std::optional<QString>(initial);
}

std::optional<QString> ConsoleUi::openFile(const QString &, const QString &, const QStringList &)
{
    return std::nullopt;
}
std::optional<QString> ConsoleUi::saveFile(const QString &, const QString &, const QStringList &)
{
    return std::nullopt;
}
std::optional<QString> ConsoleUi::folder(const QString &, const QString &)
{
    return std::nullopt;
}
std::optional<QString> ConsoleUi::printer(const QString &)
{
    return std::nullopt;
}

void ConsoleUi::progressStart(const QString &text, int maximum)
{
    maximum_ = maximum;
    say(text);
}

void ConsoleUi::progressStep(int value, const QString &text)
{
    // A step without text prints nothing; value 3 after progressStart() with 10 prints "3/10" and
    // the text.
    if (!text.isEmpty()) say(QStringLiteral("%1/%2 %3").arg(value).arg(maximum_).arg(text));
}

void ConsoleUi::progressEnd() {}

}  // namespace platform
