// The Ui of tests: records every text shown and answers from a queue; it never waits.
#pragma once

#include <deque>
#include <variant>
#include <vector>

#include "platform/ui.h"

namespace platform {

class ScriptedUi : public Ui {
public:
    struct Event {
        enum class Kind { Notice, Message, Input, OpenFile, SaveFile, Folder, Printer, Progress, Status };
        Kind kind;
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        double seconds = 0;
    };

    // Queued answers, taken in order: an Answer for message boxes, a text (or
    // nothing, for cancel) for inputs and choices. When the queue is empty a box
    // takes its default button and a choice is cancelled.
    void answer(Answer a) { answers_.push_back(a); }
    void answer(std::optional<QString> text) { answers_.push_back(std::move(text)); }

    const std::vector<Event> &events() const { return events_; }
    // Every text shown, in order (notices, messages, prompts).
    QStringList texts() const;
    bool shown(const QString &text) const { return texts().contains(text); }
    void clear() { events_.clear(); }

    void notice(const QString &text, double seconds) override;
    void status(const QString &text) override;
    using Ui::message;
    using Ui::openPicture;
    Answer message(const Message &m) override;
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

private:
    std::optional<QString> nextText();
    std::vector<Event> events_;
    std::deque<std::variant<Answer, std::optional<QString>>> answers_;
};

}  // namespace platform
