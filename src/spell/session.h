// A whole check: the suspect words of a text put to the user one by one, and the
// drivers that check the appraisal's fields with it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/ui.h"
#include "spell/checker.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace spell {

class Dictionary;

struct Decision {
    enum class Action { Replace, IgnoreOnce, IgnoreAll, Add, Cancel, ExitSave };
    Decision() = default;
    Decision(Action a, QString with = {}, bool suggested = false)
        : action(a), replacement(std::move(with)), fromSuggestion(suggested)
    {
    }
    Action action = Action::IgnoreOnce;
    QString replacement;          // Replace: the typed text or the chosen suggestion
    bool fromSuggestion = false;  // a suggestion takes the word's case and possessive
    // "Detect repeated words" as the dialog's box stands; none: as it was.
    std::optional<bool> detectRepeated;
};

// The suspect-word dialog, or a script in tests.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual Decision ask(const Checker &checker, const Suspect &suspect, const QStringList &suggestions) = 0;
};

struct Outcome {
    bool completed = true;  // the user did not quit
    bool accepted = true;   // the changes are to be kept
    bool changed = false;
    int suspects = 0;  // suspect words put to the user
    QString text;
};

// Checks a text. stopAtEnd: the end is reported (and changes confirmed).
// run: the whole check the text belongs to (what is ignored or corrected
// holds across its texts); none: the text alone.
Outcome checkText(Dictionary &d, const QString &text, Prompt &prompt, platform::Ui &ui, bool stopAtEnd = true,
                  bool forFile = false, CheckRun *run = nullptr);

// A text file that can be checked: its text (Windows-1252, or UTF-8 when it
// reads as UTF-8). Refused, with the engine's message as the error's: a file
// that cannot be opened ("Cannot open the file named … because it was not
// found!"), one of fewer than two characters, one with a line longer than 255
// characters.
xbase::Result<QString> readCheckableFile(const QString &path);
// The title of those messages.
inline const QString kCannotOpenFile = QStringLiteral("CANNOT OPEN FILE");

// A text file checked and, when changed and accepted, rewritten through a
// temporary file (in the encoding it was read in). False when the file could
// not be checked.
bool checkFile(Dictionary &d, const QString &path, Prompt &prompt, platform::Ui &ui);

// Double blanks made single, as the fields store corrected text.
QString collapseBlanks(QString text);

// One field of the current record: checked and written back (under a record
// lock; a correction that cannot be written is reported, not dropped). Empty
// and one-character fields are refused with the engine's messages. False when
// the user quit.
// run: the whole check the field belongs to (none: the field alone).
bool checkField(xbase::Table &table, const char *field, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                bool stopAtEnd = true, bool quietRefusals = false, CheckRun *run = nullptr);

// "Spell check this object": its descriptive and flex fields, captions, set
// lines and comparables, then last_spell. labels: the field captions shown.
// Where it has got to shows on the status line; "No suspect words were
// found." once at the end when no field had one.
bool checkObject(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                 const platform::Clock &clock, const QString &appraiser);

// The current object's set lines ("Set Details"): each description in turn,
// as one check. False when the user quit.
bool checkSetLines(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                   CheckRun *run = nullptr);

struct AllParts {
    bool objects = true, sets = true, comparables = true;
};
// "Spell Check All Objects". quitAsked: polled between fields (Escape).
bool checkAllObjects(appraisals::OpenAppraisal &open, Dictionary &d, Prompt &prompt, platform::Ui &ui,
                     const platform::Clock &clock, AllParts parts,
                     const std::function<bool()> &quitAsked = {});

}  // namespace spell
