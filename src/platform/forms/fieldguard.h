// Boxes bound to a table field take only what the field can store: no more
// characters than it holds and no character its code page lacks. What is
// refused is said as it happens (typed or pasted), naming the character or
// the limit and the field, so nothing typed is dropped without a word.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;
class QAbstractItemView;

namespace xbase {
class Table;
}

namespace platform {

struct FieldLimit {
    int width = 0;                 // characters; 0 for no limit (memo fields)
    std::uint8_t codePage = 0x03;  // the table's
    QString caption;               // the field as the user knows it ("City")
};

// The limit of a field of a table (a memo field has no width). A field the
// table lacks gives no width and the table's code page.
FieldLimit fieldLimit(const xbase::Table &table, std::string_view field, const QString &caption);

// The limit of a field of one of the program's own tables, by the catalogue
// (tables the program makes hold Windows-1252 text).
FieldLimit catalogueLimit(std::string_view table, std::string_view field, const QString &caption);

// Holds the box to the limit: QLineEdit (an editable QComboBox through its line
// edit), QPlainTextEdit, QTextEdit. Another kind of widget is left alone. A
// validator the line edit already has still decides after the limit is applied.
void guardText(QWidget *box, const FieldLimit &limit);
inline void guardText(QWidget *box, const xbase::Table &table, std::string_view field, const QString &caption)
{
    guardText(box, fieldLimit(table, field, caption));
}
// Every editor a grid's cells open in this column is held to the limit.
void guardColumn(QAbstractItemView *grid, int column, const FieldLimit &limit);

// The refusal's words: "“Ł” cannot be stored in City: …", "City holds at most 25 characters …".
QString refusedCharacters(const QString &characters, const FieldLimit &limit);
QString cutToWidth(int kept, int offered, const FieldLimit &limit);

// A box's value that could not be written (the record held by another user, a
// file that refuses the write): "City was not saved: …". Never dropped unsaid.
void tellNotSaved(QWidget *box, const QString &caption, const QString &why);

// Where refusals and unsaved values are told. By default a refusal is a tool
// tip at the box and a beep, an unsaved value a message box; tests set their
// own. Returns the one it replaces.
struct Refusal {
    QWidget *box = nullptr;
    QString message;
    bool notSaved = false;
};
using RefusalReporter = std::function<void(const Refusal &)>;
RefusalReporter setRefusalReporter(RefusalReporter reporter);

// A drop-down that shows exactly what its field holds: the stored text selected,
// added when the list lacks it; nothing selected (the placeholder shown) when
// the field is empty and the list has no empty entry.
void showStored(QComboBox *box, const QString &stored, const QString &placeholder = {});

}  // namespace platform
