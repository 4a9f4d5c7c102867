// The suspect-word dialog ("Curavel Spell Checker") and the dictionary forms.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>

#include "platform/ui.h"
#include "shell/appraisalhooks.h"
#include "spell/session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}

namespace spell {

class Dictionary;

class SpellDialog : public QDialog, public Prompt {
    Q_OBJECT
public:
    SpellDialog(Dictionary &d, platform::Ui &ui, QWidget *parent = nullptr);
    Decision ask(const Checker &checker, const Suspect &suspect, const QStringList &suggestions) override;
    QTextEdit *view() const { return view_; }

protected:
    void reject() override;  // Escape: asks before quitting

private:
    void finish(Decision d);
    void replace();
    Dictionary &d_;
    platform::Ui &ui_;
    Suspect suspect_;
    Decision decision_;
    QTextEdit *view_;
    QLabel *word_;
    QLabel *kind_;
    QLineEdit *with_;
    QLabel *count_;
    QListWidget *suggestions_;
    QPushButton *replace_;
    QCheckBox *repeated_;
    bool changed_ = false;
};

// "Remove Word from Dictionary".
void removeWordForm(Dictionary &d, platform::Ui &ui, QWidget *parent);
// "Edit Dictionary": the words of one table, with Delete Word and Import Words From File.
class DictionaryForm : public QDialog {
    Q_OBJECT
public:
    DictionaryForm(Dictionary &d, platform::Ui &ui, QWidget *parent = nullptr);

private:
    void fill();
    Dictionary &d_;
    platform::Ui &ui_;
    int table_ = 0;
    QListWidget *list_;
    QLineEdit *find_;
};

// The spell checker's commands need nothing beyond the program's context.
using SpellHooks = shell::AppraisalHooks;
// spellmasterall / closespellmasterall, fs_del, edit_dictionary.
void addSpellCommands(shell::CommandRegistry &commands, const SpellHooks &hooks);

}  // namespace spell
