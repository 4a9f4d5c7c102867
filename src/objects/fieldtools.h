// Tools on the object's texts: autotext (saved phrases per field), the larger
// editor's and the fast-entry grid's one-field writes, and the Replace Field
// Data tools (a value into every object, find and replace, swapping two fields).
//
// Every write goes one way: the appraisal's rights, the record lock (kept when
// the editor already holds it), the index copies, the change log. Bulk tools
// walk the objects the workspace shows (a filter set narrows them), never cut a
// text to fit, never give two objects one own ID, and name the objects they
// could not change.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace xbase {
class Table;
}
namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}

namespace objects {

class ObjectEditor;

// ---- autotext

inline constexpr int kPhraseLimit = 120;

// The autotext list of an object field ("TYP" for type and the name field, "DES"
// for subject and description); empty for fields without one.
QString autotextCode(const QString &field);
// The phrases of a list, ordered by text.
QStringList autotextPhrases(xbase::Table &stdtext, const QString &code);
// A selection as autotext takes it: carriage returns, line feeds and tabs removed.
QString autotextSelection(const QString &selected);
enum class PhraseAdded { Added, TooLong, Failed };
// Files the selection under the list and says so (the over-length and failure
// messages too); nothing is written unless it is added.
PhraseAdded addAutotext(xbase::Table &stdtext, const QString &code, const QString &selection,
                        platform::Ui &ui);

// A phrase put into a field's text at the cursor: the text and where the cursor goes.
struct Inserted {
    QString text;
    int cursor = 0;
};
Inserted insertPhrase(const QString &text, const QString &phrase, int cursor);

// ---- one field of one object

// The object at recno gets the text in one field, as a typed box would give it
// (amounts, numbers, dates and logicals are read from the text). False when
// refused: no right to edit, the record held by another user, a text that does
// not fit; the message was shown and nothing changed.
xbase::Result<bool> setObjectField(ObjectEditor &editor, std::uint32_t recno, const std::string &field,
                                   const QString &text);

// Own IDs changed: every row hanging on those objects (comparables, set lines,
// value lines, picture links) takes the object's new own ID. serial -> own ID.
xbase::Status relinkOwnIds(appraisals::OpenAppraisal &open, const std::map<qint64, QString> &ownIds);

// ---- the Replace Field Data tools

struct FieldChoice {
    QString shown;
    std::string field;
};
// "Replace Object field with a value": own ID (own numbering only), the
// descriptive fields, quantity, acquisition date, weight, flex 1..8.
std::vector<FieldChoice> replaceChoices(xbase::Table *labels, bool ownNumbering);
// "Swap Object Field Values": own ID (own numbering only), descriptive and flex fields.
std::vector<FieldChoice> swapChoices(xbase::Table *labels, bool ownNumbering);
// The field of the first choice shown under that name (case-blind); empty when none.
std::string fieldForShown(const std::vector<FieldChoice> &choices, const QString &shown);

struct BulkResult {
    int changed = 0;
    QStringList failed;     // objects that could not be changed (held by another user, a failed write)
    QStringList tooLong;    // objects whose text would not fit the receiving field: nothing was changed
    QStringList sameOwnId;  // objects that would share an own ID: nothing was changed
    QString refused;        // why nothing was done (no right, an unreadable value), else empty
    bool complete() const
    {
        return refused.isEmpty() && failed.isEmpty() && tooLong.isEmpty() && sameOwnId.isEmpty();
    }
};
// The objects named by a result, for the message that ends a tool.
QString bulkReport(const BulkResult &r);

// Every shown object's field receives the value (quantity: not the objects that
// take theirs from set details).
xbase::Result<BulkResult> replaceWithValue(ObjectEditor &editor, const std::string &field,
                                           const QString &value);
// Every occurrence of find (case-sensitive) in the 21 long texts becomes replacement; each field once.
xbase::Result<BulkResult> findAndReplace(ObjectEditor &editor, const QString &find,
                                         const QString &replacement);
// The two fields' trimmed texts change places on every shown object.
xbase::Result<BulkResult> swapFields(ObjectEditor &editor, const std::string &first,
                                     const std::string &second);

}  // namespace objects
