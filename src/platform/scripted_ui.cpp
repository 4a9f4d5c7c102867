/*
 * Each prompt is appended to events_ and answered at once, so code that talks to a Ui can run
 * without a person. Calls that return a value then look at the front of answers_. An entry is
 * taken when its kind suits the prompt; otherwise it stays queued and the prompt falls back to its
 * own default.
 */
#include "platform/scripted_ui.h"

namespace platform {

QStringList ScriptedUi::texts() const
{
    QStringList out;
    // File, folder and printer prompts store just a title, so they add nothing here.
    for (const auto &e : events_)
        if (!e.text.isEmpty()) out << e.text;
    return out;
}

void ScriptedUi::notice(const QString &text, double seconds)
{
    events_.push_back({Event::Kind::Notice, text, {}, Icon::None, Buttons::Ok, seconds});
}

void ScriptedUi::status(const QString &text)
{
    events_.push_back({Event::Kind::Status, text, {}, Icon::None, Buttons::Ok, 0});
}

Answer ScriptedUi::message(const Message &m)
{
    events_.push_back({Event::Kind::Message, m.text, m.title, m.icon, m.buttons, double(m.timeoutSeconds)});
    // A queued text at the front is left in place and does not answer a box. Without an Answer
    // there, a box with a timeout of 5 gives TimedOut, and one with 0 gives its default button.
    if (!answers_.empty() && std::holds_alternative<Answer>(answers_.front())) {
        const Answer a = std::get<Answer>(answers_.front());
        answers_.pop_front();
        return a;
    }
    return m.timeoutSeconds > 0 ? Answer::TimedOut : defaultAnswer(m);
}

std::optional<QString> ScriptedUi::nextText()
{
    if (!answers_.empty() && std::holds_alternative<std::optional<QString>>(answers_.front())) {
        const auto &front = std::get<std::optional<QString>>(answers_.front());
        // The text is copied out before pop_front, which destroys the entry front refers to. A
        // queued cancel is used up too.
        const bool given = front.has_value();
        const QString text = given ? *front : QString();
        answers_.pop_front();
        if (given) return text;
    }
    return std::nullopt;
}

std::optional<QString> ScriptedUi::input(const QString &prompt, const QString &title, const QString &)
{
    events_.push_back({Event::Kind::Input, prompt, title});
    return nextText();
}

std::optional<QString> ScriptedUi::openFile(const QString &title, const QString &, const QStringList &)
{
    events_.push_back({Event::Kind::OpenFile, {}, title});
    return nextText();
}

std::optional<QString> ScriptedUi::saveFile(const QString &title, const QString &, const QStringList &)
{
    events_.push_back({Event::Kind::SaveFile, {}, title});
    return nextText();
}

std::optional<QString> ScriptedUi::folder(const QString &title, const QString &)
{
    events_.push_back({Event::Kind::Folder, {}, title});
    return nextText();
}

std::optional<QString> ScriptedUi::printer(const QString &title)
{
    events_.push_back({Event::Kind::Printer, {}, title});
    return nextText();
}

void ScriptedUi::progressStart(const QString &text, int)
{
    events_.push_back({Event::Kind::Progress, text, {}});
}
void ScriptedUi::progressStep(int, const QString &text)
{
    if (!text.isEmpty()) events_.push_back({Event::Kind::Progress, text, {}});
}
void ScriptedUi::progressEnd() {}

}  // namespace platform
