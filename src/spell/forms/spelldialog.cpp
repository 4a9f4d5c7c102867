/*
 * Shows suspect words to the user and turns the buttons pressed into Decisions, and offers the
 * forms that edit the dictionary directly. The checking loop calls ask() for a suspect; ask()
 * reloads the widgets, blocks in exec(), and returns decision_, which finish() filled before
 * closing the dialog. One dialog object serves a whole check, so nothing may be left over from the
 * previous suspect. The commands registered at the end fetch the shared dictionary when they run
 * and pass it by reference to these dialogs and to the checking functions.
 */
#include "spell/forms/spelldialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "shell/menus.h"
#include "spell/dictionary.h"

namespace spell {

using platform::Buttons;
using platform::Icon;

// Builds the widgets once; ask() fills them for a suspect. The buttons don't touch the text
// themselves: most close the dialog through finish() with an action, while Suggest and Undo add
// leave it open.
SpellDialog::SpellDialog(Dictionary &d, platform::Ui &ui, QWidget *parent) : QDialog(parent), d_(d), ui_(ui)
{
    setWindowTitle(QStringLiteral("Curavel Spell Checker"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Text being checked:"), this));
    view_ = new QTextEdit(this);
    view_->setReadOnly(true);
    // Room for seven lines plus 12 pixels: a line spacing of 16 gives 7 * 16 + 12 = 124.
    view_->setFixedHeight(view_->fontMetrics().lineSpacing() * 7 + 12);
    lay->addWidget(view_);
    auto *grid = new QGridLayout;
    word_ = new QLabel(this);
    word_->setStyleSheet(QStringLiteral("font-weight: bold"));
    kind_ = new QLabel(this);
    kind_->setStyleSheet(QStringLiteral("color: rgb(170,0,0)"));
    grid->addWidget(new QLabel(QStringLiteral("Suspect word:"), this), 0, 0);
    grid->addWidget(word_, 0, 1);
    grid->addWidget(kind_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Replace with:"), this), 1, 0);
    with_ = new QLineEdit(this);
    grid->addWidget(with_, 1, 1, 1, 2);
    lay->addLayout(grid);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    count_ = new QLabel(this);
    suggestions_ = new QListWidget(this);
    left->addWidget(count_);
    left->addWidget(suggestions_, 1);
    body->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    replace_ = new QPushButton(QStringLiteral("Replace"), this);
    auto *ignore = new QPushButton(QStringLiteral("Ignore &Word"), this);
    auto *ignoreAll = new QPushButton(QStringLiteral("Ignore all"), this);
    auto *add = new QPushButton(QStringLiteral("Add word"), this);
    auto *undoAdd = new QPushButton(QStringLiteral("Undo add"), this);
    auto *suggest = new QPushButton(QStringLiteral("Suggest"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *exit = new QPushButton(QStringLiteral("E&xit and save"), this);
    for (auto *b : {replace_, ignore, ignoreAll, add, undoAdd, suggest, cancel, exit}) buttons->addWidget(b);
    repeated_ = new QCheckBox(QStringLiteral("Detect repeated words"), this);
    repeated_->setObjectName(QStringLiteral("repeated"));
    repeated_->setToolTip(
        QStringLiteral("Untick to stop reporting a word written twice in a row, for the rest of this check"));
    repeated_->setChecked(true);
    buttons->addWidget(repeated_);
    buttons->addStretch();
    body->addLayout(buttons);
    lay->addLayout(body, 1);
    // Enter takes the choice that changes nothing: Ignore.
    for (auto *b : {replace_, ignoreAll, add, undoAdd, suggest, cancel, exit}) b->setAutoDefault(false);
    // Push buttons in a dialog are auto-default, so one of them would take Enter on getting the
    // focus. With that switched off above, Ignore keeps Enter wherever the focus is.
    ignore->setDefault(true);

    // Making a row current copies its text into the edit. Clearing a list that has a current row
    // sends an empty text here too, which empties the edit.
    connect(suggestions_, &QListWidget::currentTextChanged, this,
            [this](const QString &t) { with_->setText(t); });
    connect(suggestions_, &QListWidget::itemDoubleClicked, this, [this] { replace(); });
    connect(replace_, &QPushButton::clicked, this, &SpellDialog::replace);
    connect(ignore, &QPushButton::clicked, this, [this] {
        finish({Decision::Action::IgnoreOnce, {}, false});
    });
    connect(ignoreAll, &QPushButton::clicked, this, [this] {
        finish({Decision::Action::IgnoreAll, {}, false});
    });
    connect(add, &QPushButton::clicked, this, [this] { finish({Decision::Action::Add, {}, false}); });
    // Asks for the word to remove instead of recalling the last one added; the dialog then stays
    // on the same suspect.
    connect(undoAdd, &QPushButton::clicked, this, [this] { removeWordForm(d_, ui_, this); });
    connect(exit, &QPushButton::clicked, this, [this] { finish({Decision::Action::ExitSave, {}, false}); });
    // Closes without a question of its own: checkText() asks when there are changes to lose, and
    // calls ask() again if the user thinks better of it.
    connect(cancel, &QPushButton::clicked, this, [this] { finish({Decision::Action::Cancel, {}, false}); });
    connect(suggest, &QPushButton::clicked, this, [this] {
        ui_.notice(QStringLiteral("Looking for suggestions . . ."), 0.3);
        // The qualified name is needed because the local button pointer suggest hides the function
        // here.
        const QStringList s = spell::suggest(d_, suspect_.word, suspect_.sentenceInitial);
        suggestions_->clear();
        suggestions_->addItems(s);
        count_->setText(s.isEmpty()
                            ? QStringLiteral("No suggestions found")
                            : QStringLiteral("%1 suggestion%2").arg(s.size()).arg(s.size() == 1 ? "" : "s"));
        if (s.isEmpty())
            ui_.message({QStringLiteral("No suggestions are available for: ") + suspect_.word, windowTitle(),
                         Icon::Information, Buttons::Ok, 0, 0});
    });
    resize(640, 460);
}

// Blocks until the user has decided about one suspect. The text is loaded anew at each call, since
// an earlier replacement may have changed it and moved the positions in it.
Decision SpellDialog::ask(const Checker &checker, const Suspect &suspect, const QStringList &suggestions)
{
    // Kept as a member because replace() and the Suggest button read it while exec() is running.
    suspect_ = suspect;
    changed_ = checker.changed();
    // Taken from the run, so an untick made at an earlier suspect, or in an earlier field of the
    // same run, still shows.
    repeated_->setChecked(checker.run().detectRepeated);
    // The text, the suspect white on red.
    view_->setPlainText(checker.text());
    // The first setPosition() places both ends of the cursor and KeepAnchor then moves one of
    // them: start 10 and length 4 select from 10 to 14.
    QTextCursor c(view_->document());
    c.setPosition(suspect.start);
    c.setPosition(suspect.start + suspect.length, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = c;
    mark.format.setBackground(QColor(200, 0, 0));
    mark.format.setForeground(Qt::white);
    view_->setExtraSelections({mark});
    // A second cursor without a selection scrolls the view to the suspect; setting the first one
    // would lay the normal selection colours over the red mark.
    QTextCursor at(view_->document());
    at.setPosition(suspect.start);
    view_->setTextCursor(at);
    view_->ensureCursorVisible();

    word_->setText(checker.text().mid(suspect.start, suspect.length));
    kind_->setText(kindText(suspect.kind));
    replace_->setText(suspect.kind == Kind::Repeated ? QStringLiteral("Delete") : QStringLiteral("Replace"));
    // Must come before the proposal is set: clearing a current row empties the edit through
    // currentTextChanged and would wipe the proposal out.
    suggestions_->clear();
    with_->setText(suspect.proposal);
    // Suggestions shown as they would replace the word (case and possessive).
    for (const QString &s : suggestions) {
        auto *item = new QListWidgetItem(matchCase(s, suspect.word) + suspect.possessive, suggestions_);
        // The row shows the word with adjusted case and possessive, so the plain form travels
        // beside it for replace() to hand back.
        item->setData(Qt::UserRole, s);
    }
    // The same condition under which checkText() looks for suggestions. For other suspects an
    // empty list doesn't mean that none were found, so the count stays blank.
    if (suspect.kind == Kind::NotInDictionary && suspect.proposal.isEmpty())
        count_->setText(suggestions.isEmpty() ? QStringLiteral("No suggestions found")
                                              : QStringLiteral("%1 suggestion%2")
                                                    .arg(suggestions.size())
                                                    .arg(suggestions.size() == 1 ? "" : "s"));
    else
        count_->clear();
    // Also puts the first suggestion into the edit, over what was there, so pressing Replace at
    // once takes it.
    if (!suggestions.isEmpty()) suggestions_->setCurrentRow(0);
    // Preset so that a dialog closed without finish() counts as Cancel, with detectRepeated left
    // unset and the run's setting therefore unchanged.
    decision_ = {Decision::Action::Cancel, {}, false};
    exec();
    return decision_;
}

// Records the decision together with the state of the check box, which checkText() copies into the
// run whatever the action was. It closes with accept() even for Cancel, because reject() is
// overridden to ask a question first.
void SpellDialog::finish(Decision d)
{
    decision_ = std::move(d);
    decision_.detectRepeated = repeated_->isChecked();
    accept();
}

void SpellDialog::replace()
{
    // Here the button reads Delete: the edit is ignored and the replacement stays empty, since
    // checkText() calls removeRepeated() for this kind.
    if (suspect_.kind == Kind::Repeated) {
        finish({Decision::Action::Replace, {}, false});
        return;
    }
    QListWidgetItem *item = suggestions_->currentItem();
    const QString typed = with_->text().trimmed();
    // While the edit still equals the current row, the row's stored data goes back marked as a
    // suggestion. Once the user has altered the text, it is sent as typed, without its outer
    // blanks.
    if (item && item->text() == with_->text()) {
        finish({Decision::Action::Replace, item->data(Qt::UserRole).toString(), true});
        return;
    }
    // A blank edit is not taken as a wish to delete the word: the dialog stays open and the hint
    // depends on whether the list has rows.
    if (typed.isEmpty()) {
        ui_.message(
            {QStringLiteral(
                 "To replace the currently highlighted word, you must type it in before pressing the Replace "
                 "button.\n") +
                 (suggestions_->count() > 0
                      ? QStringLiteral("To select one of the suggested replacement words, just "
                                       "double click on it.")
                      : QStringLiteral("To see suggested replacement words, click the Suggest button.")),
             windowTitle(), Icon::Information, Buttons::Ok, 0, 0});
        return;
    }
    finish({Decision::Action::Replace, typed, false});
}

// QDialog sends both Escape and the window's close box here. Answering no calls nothing further,
// so the dialog stays open on the same suspect.
void SpellDialog::reject()
{
    if (ui_.ask(QStringLiteral("Are you sure you want to quit without saving your spelling changes?"),
                QStringLiteral("Confirm"), 1))
        finish({Decision::Action::Cancel, {}, false});
}

// Used by the Undo add button and by the fs_del command. A cancelled prompt and a blank answer are
// treated alike: a short notice and no removal.
void removeWordForm(Dictionary &d, platform::Ui &ui, QWidget *parent)
{
    (void)parent;
    auto typed = ui.input(QStringLiteral("Type in a word to delete from the dictionary"),
                          QStringLiteral("Remove Word from Dictionary"), QString());
    if (!typed || typed->trimmed().isEmpty()) {
        ui.notice(QStringLiteral("Nothing was deleted from the dictionary"), 2);
        return;
    }
    const QString w = typed->trimmed();
    QString found;
    // A failed result is an error of the tables; the four outcomes below are ordinary answers.
    // found receives the stored spelling for the OtherCase message, for example NATO when Nato was
    // typed.
    auto r = d.remove(w, &found);
    if (!r) {
        ui.failure(r.error(), QStringLiteral("Remove Word"));
        return;
    }
    switch (*r) {
        case Dictionary::Removed::NotThere:
            ui.message({QStringLiteral("The word ") + w + QStringLiteral(" is not in the dictionary."),
                        QStringLiteral("Not in Dictionary"), Icon::Information, Buttons::Ok, 0, 0});
            break;
        case Dictionary::Removed::OtherCase:
            ui.message(
                {QStringLiteral(
                     "The dictionary holds this word as \"%1\": type it with the same capitals to remove it.")
                     .arg(found),
                 QStringLiteral("Not in Dictionary"), Icon::Information, Buttons::Ok, 0, 0});
            break;
        case Dictionary::Removed::Locked:
            ui.message({QStringLiteral("Word not deleted because dictionary could not be locked!"),
                        QStringLiteral("Remove Word"), Icon::Exclamation, Buttons::Ok, 0, 0});
            break;
        case Dictionary::Removed::Removed:
            ui.message(
                {QStringLiteral(
                     "The following word has been permanently removed from the spell checking dictionary: ") +
                     w,
                 w + QStringLiteral(" Deleted"), Icon::Information, Buttons::Ok, 0, 0});
            break;
    }
}

// Lists one table at a time, and deletions and imports act on the dictionary at once, with no save
// step. The list is a copy, so it has to be filled again after each of them.
DictionaryForm::DictionaryForm(Dictionary &d, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), d_(d), ui_(ui)
{
    setWindowTitle(QStringLiteral("Edit Dictionary"));
    auto *lay = new QVBoxLayout(this);
    auto *warn = new QLabel(QStringLiteral("Please use caution, you are editing the data directly"), this);
    warn->setStyleSheet(QStringLiteral("color: rgb(180,0,0); font-weight: bold"));
    lay->addWidget(warn);
    auto *top = new QHBoxLayout;
    auto *which = new QComboBox(this);
    // The order matters: the index of the entry is used as the table number, so Dictionary 1 is
    // table 0.
    which->addItems(
        {QStringLiteral("Dictionary 1"), QStringLiteral("Dictionary 2"), QStringLiteral("Dictionary 3")});
    find_ = new QLineEdit(this);
    find_->setPlaceholderText(QStringLiteral("Find a word"));
    top->addWidget(which);
    top->addWidget(find_, 1);
    lay->addLayout(top);
    list_ = new QListWidget(this);
    // Lets the view measure one row instead of each of them, which counts with a whole word table
    // in the list.
    list_->setUniformItemSizes(true);
    lay->addWidget(list_, 1);
    auto *buttons = new QHBoxLayout;
    auto *del = new QPushButton(QStringLiteral("Delete Word"), this);
    auto *import = new QPushButton(QStringLiteral("Import Words From File"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(del);
    buttons->addWidget(import);
    buttons->addStretch();
    buttons->addWidget(close);
    lay->addLayout(buttons);
    // Connected after the entries are added, because adding them selects the first one and would
    // call fill() before find_ and list_ exist.
    connect(which, &QComboBox::currentIndexChanged, this, [this](int i) {
        table_ = i;
        fill();
    });
    connect(find_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(del, &QPushButton::clicked, this, [this] {
        QListWidgetItem *item = list_->currentItem();
        if (!item) return;
        // The row holds the word as stored, so it is found as written. The refill shows what the
        // table holds afterwards, whatever the answer was.
        auto r = d_.remove(item->text());
        if (!r) ui_.failure(r.error(), windowTitle());
        fill();
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import Words From File"));
        if (file.isEmpty()) {
            ui_.message({QStringLiteral("Before you can import a file, you must first enter its name!"),
                         windowTitle(), Icon::Information, Buttons::Ok, 0, 0});
            return;
        }
        static const QStringList kRefused = {"dbf", "exe", "com", "sys", "obj", "dll"};
        // Compares the part after the last dot in lower case, so WORDS.DBF is refused as well; a
        // name without a suffix passes.
        if (kRefused.contains(QFileInfo(file).suffix().toLower())) {
            ui_.message({QStringLiteral("You cannot import this type of file!"), windowTitle(), Icon::Stop,
                         Buttons::Ok, 0, 0});
            return;
        }
        auto n = d_.import(file);
        if (!n)
            ui_.message(
                {QString::fromStdString(n.error().message), windowTitle(), Icon::Stop, Buttons::Ok, 0, 0});
        else
            ui_.notice(QStringLiteral("%1 words added to the dictionary").arg(*n), 2);
        fill();
    });
    resize(420, 560);
    fill();
}

// Shows the words that begin with the filter in either case, keeping the table's order: pa lists
// both pane and Paris. A blank filter shows the whole table.
void DictionaryForm::fill()
{
    list_->clear();
    const QString f = find_->text().trimmed();
    QStringList shown;
    for (const QString &w : d_.words(table_))
        if (f.isEmpty() || w.startsWith(f, Qt::CaseInsensitive)) shown << w;
    list_->addItems(shown);
}

namespace {

// Escape pressed while the all-objects check runs.
class EscapeWatch : public QObject {
public:
    // Set by the filter and cleared by the poll in the command, so one press is reported once.
    bool pressed = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // With a modal dialog open, Escape belongs to that dialog and must not also ask to stop
        // the whole check.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape &&
            !QApplication::activeModalWidget())
            pressed = true;
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

// The commands copy the hooks, as they run long after this call has returned; the objects the
// hooks point to must outlive them. The dictionary is fetched at each run because
// closeSharedDictionary() may have closed it in between.
void addSpellCommands(shell::CommandRegistry &commands, const SpellHooks &h)
{
    auto all = [h] {
        platform::Ui &ui = *h.ui;
        Dictionary *d = sharedDictionary(h.root, ui);
        // The object table is required here because checkAllObjects() dereferences it without a
        // test.
        if (!d || !h.open || !h.open->table("object")) return;
        QDialog form(h.parent ? h.parent() : nullptr);
        form.setWindowTitle(QStringLiteral("Spell Check All Objects"));
        auto *lay = new QVBoxLayout(&form);
        auto *text =
            new QLabel(QStringLiteral("This program will spell check all objects including set details and "
                                      "comparables.  Click continue to proceed or close to cancel"),
                       &form);
        text->setWordWrap(true);
        lay->addWidget(text);
        auto *objects = new QCheckBox(QStringLiteral("Spell Check Objects"), &form);
        auto *comps = new QCheckBox(QStringLiteral("Spell Check Comparables"), &form);
        auto *sets = new QCheckBox(QStringLiteral("Spell Check Set Details"), &form);
        for (auto *c : {objects, comps, sets}) {
            c->setChecked(true);
            lay->addWidget(c);
        }
        auto *row = new QHBoxLayout;
        auto *go = new QPushButton(QStringLiteral("Continue"), &form);
        auto *close = new QPushButton(QStringLiteral("Close"), &form);
        row->addStretch();
        row->addWidget(go);
        row->addWidget(close);
        lay->addLayout(row);
        QObject::connect(go, &QPushButton::clicked, &form, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &form, &QDialog::reject);
        if (form.exec() != QDialog::Accepted) return;
        // Done after the user has confirmed, so closing the form leaves the workspace alone. It is
        // opened again below even when the check was quit, since the result isn't looked at.
        if (h.closeWorkspace) h.closeWorkspace();
        EscapeWatch watch;
        qApp->installEventFilter(&watch);
        SpellDialog dialog(*d, ui, h.parent ? h.parent() : nullptr);
        // The flags go in the order objects, sets, comparables, which differs from the order of
        // the boxes on the form.
        checkAllObjects(*h.open, *d, dialog, ui, *h.clock,
                        {objects->isChecked(), sets->isChecked(), comps->isChecked()}, [&watch] {
                            // The check runs in a plain loop, so key presses reach the filter
                            // between dialogs through this call. The flag is cleared as it is
                            // read: a user who declines to quit isn't asked again for the same
                            // press.
                            QApplication::processEvents();
                            const bool p = watch.pressed;
                            watch.pressed = false;
                            return p;
                        });
        qApp->removeEventFilter(&watch);
        if (h.openWorkspace) h.openWorkspace();
    };
    commands.add(QStringLiteral("closespellmasterall"), all);
    commands.add(QStringLiteral("spellmasterall"), all);
    // A plain text file: chosen, checked, and rewritten when the changes are kept.
    commands.add(QStringLiteral("fs_spellfile"), [h] {
        Dictionary *d = sharedDictionary(h.root, *h.ui);
        if (!d) return;
        const auto file =
            h.ui->openFile(QStringLiteral("Spell Check a Text File"), QString(),
                           {QStringLiteral("Text files (*.txt *.text)"), QStringLiteral("All files (*)")});
        // No value or an empty name means that no file was chosen.
        if (!file || file->isEmpty()) return;
        SpellDialog dialog(*d, *h.ui, h.parent ? h.parent() : nullptr);
        (void)checkFile(*d, *file, dialog, *h.ui);
    });
    commands.add(QStringLiteral("fs_del"), [h] {
        if (Dictionary *d = sharedDictionary(h.root, *h.ui))
            removeWordForm(*d, *h.ui, h.parent ? h.parent() : nullptr);
    });
    commands.add(QStringLiteral("edit_dictionary"), [h] {
        if (Dictionary *d = sharedDictionary(h.root, *h.ui)) {
            DictionaryForm form(*d, *h.ui, h.parent ? h.parent() : nullptr);
            form.exec();
        }
    });
}

}  // namespace spell
