// The Ui of curavel-cli: texts go to standard error; boxes take their default
// button (or yes, when the command was told to assume it); choices are cancelled.
#pragma once

#include "platform/ui.h"

namespace platform {

class ConsoleUi : public Ui {
public:
    explicit ConsoleUi(bool assumeYes = false) : assumeYes_(assumeYes) {}
    void notice(const QString &text, double seconds) override;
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
    bool assumeYes_;
    int maximum_ = 0;
};

}  // namespace platform
