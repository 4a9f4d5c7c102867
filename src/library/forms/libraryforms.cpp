/*
 * Puts dialogs over the library tables (glossary, its types, makers, bibliography, documents) and
 * over an appraisal's own glossary and maker lists, and registers menu commands that open the
 * libraries. Each editor hands its table, order, fields and texts to RecordForm and adds its own
 * behaviour in overrides such as appended, stateChanged and shown. A form and its side list share
 * one table, so the current record is common state: code that walks the table for a list or a
 * search goes back to where it stood. The editors' constructors dereference their tables, which
 * must therefore be open beforehand.
 */
#include "library/forms/libraryforms.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/forms/picturedialogs.h"
#include "images/images.h"
#include "images/pictures.h"
#include "library/glossary.h"
#include "library/makers.h"
#include "reportengine/forms/previewwindow.h"
#include "reports/builtin.h"
#include "reports/forms/documentpages.h"
#include "shell/menus.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "spell/session.h"
#include "store/record.h"
#include "xbase/table.h"

namespace library {

using Field = RecordForm::Field;
using Kind = RecordForm::Field::Kind;
using xbase::Table;

namespace {

// Returns nothing, so a void method can report an error and leave in one statement: return
// failed(...).
void failed(platform::Ui &ui, const xbase::Error &e, const QString &title)
{
    ui.failure(e, title);
}

// A field that cannot be read comes back as an empty text, the same as a blank one. Callers can
// compare the result or test it for emptiness without handling an error.
QString text(Table &t, const char *field)
{
    return store::RecordReader(t).text(field).value_or({}).trimmed();
}

// Deleted records stay in the table with a mark until it is packed, so the table can stand on one.
// That counts as no record here, like standing before the first or past the last.
bool onRecord(Table &t)
{
    return !t.eof() && !t.bof() && !t.deleted();
}

// Rows are selected whole, one at a time, and cannot be typed into: a row stands for a record, and
// changes go through the form.
QTableWidget *listWidget(QWidget *parent, const QStringList &headers)
{
    auto *list = new QTableWidget(0, int(headers.size()), parent);
    list->setHorizontalHeaderLabels(headers);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(20);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// The rows of a table in its current order, each with its record number.
void fillRows(QTableWidget *list, Table &t, const std::vector<const char *> &fields,
              const std::function<bool(Table &)> &keep = {})
{
    // Clearing and selecting rows would send selection signals as if the user had clicked, so they
    // are held back until the function returns.
    const QSignalBlocker quiet(list);
    list->setRowCount(0);
    // The walk below moves the table the form is showing, so its place is kept here and restored
    // at the end.
    const std::uint32_t at = t.recno();
    int current = -1;
    if (t.goTop()) {
        while (!t.eof()) {
            if (!keep || keep(t)) {
                const int row = list->rowCount();
                list->insertRow(row);
                for (std::size_t c = 0; c < fields.size(); ++c) {
                    // Long or multi-line texts are reduced to a single line of at most 100
                    // characters.
                    auto *item = new QTableWidgetItem(text(t, fields[c]).simplified().left(100));
                    // The record number goes into each cell, so a row can be traced back to its
                    // record whatever the order or filter of the list.
                    item->setData(Qt::UserRole, t.recno());
                    list->setItem(row, int(c), item);
                }
                if (t.recno() == at) current = row;
            }
            // A skip that fails would leave the table where it is and the loop without an end.
            if (!t.skip(1)) break;
        }
    }
    // The old place is restored only if it is a real record. An empty table or one that stood past
    // its end has no record to go back to, and no row is selected then.
    if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
    if (current >= 0) list->selectRow(current);
}

void selectRecord(QTableWidget *list, std::uint32_t recno)
{
    // Selecting from code must not look like a click, which is why the list's signals are blocked
    // here as well.
    const QSignalBlocker quiet(list);
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0) && list->item(r, 0)->data(Qt::UserRole).toUInt() == recno) {
            list->selectRow(r);
            return;
        }
    // A record that is not in the list, for instance one hidden by a filter, leaves no row
    // selected instead of a wrong one.
    list->clearSelection();
}

}  // namespace

void spellRecordField(RecordForm &form, platform::Ui &ui, const std::filesystem::path &root,
                      const char *field, const QString &done, const QString &doneTitle)
{
    Table &t = form.table();
    if (!onRecord(t)) return;
    // The check works on the field in the table, not on what is typed in the form, so pending
    // changes are saved first. If that fails, nothing is checked.
    if (form.editing() && !form.save()) return;
    spell::Dictionary *d = spell::sharedDictionary(root, ui);
    if (!d) return;
    spell::SpellDialog dialog(*d, ui, &form);
    // The time stamp and the closing message depend on the result of checkField; a caller that
    // passes an empty `done` gets the stamp without a message.
    if (spell::checkField(t, field, *d, dialog, ui)) {
        (void)store::RecordWriter(t).dateTime("last_spell", QDateTime::currentDateTime()).replace();
        if (!done.isEmpty())
            ui.message({done, doneTitle, platform::Icon::Information, platform::Buttons::Ok, 0, 3});
    }
    // The form is refreshed whatever the result, because the check may have changed the field or
    // the stamp in the table behind it.
    form.showCurrent();
}

// ---- glossary library

GlossaryLibraryForm::GlossaryLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : RecordForm(*open.table("glossarylib"), "typeterm",
                 {{"type", QStringLiteral("Type of Glossary"), Kind::Choice},
                  {"term", QStringLiteral("Glossary Term"), Kind::Line, 100},
                  {"define", QStringLiteral("Term Definition"), Kind::Text},
                  {"last_spell", QStringLiteral("Last Spell Check:"), Kind::Stamp}},
                 {QStringLiteral("Edit Glossary Library Entries"),
                  QString(),
                  true,
                  {},
                  {},
                  QStringLiteral("Are you sure you want to delete glossary entry?"),
                  QStringLiteral("Delete Glossary Confirmation"),
                  QString(),
                  QStringLiteral("Browse Glossary Library"),
                  {{"type", QStringLiteral("Type")},
                   {"term", QStringLiteral("Term")},
                   {"define", QStringLiteral("Definition")}}},
                 ui, parent),
      open_(open)
{
    lock_ = new QCheckBox(QStringLiteral("Lock"), this);
    lock_->setToolTip(QStringLiteral("Keep this type for every new entry"));
    fieldsGrid()->addWidget(lock_, 0, 2);
    // The type can be changed while a record is being edited and the lock is off. stateChanged
    // applies the same condition when editing starts or ends, and the two must stay in step.
    connect(lock_, &QCheckBox::toggled, this, [this](bool on) {
        if (QWidget *c = control("type")) c->setEnabled(editing() && !on);
    });
    // The types can be edited while a term is added or edited too: a type the
    // term needs is made on the way, and offered at once.
    auto *types = new QPushButton(QStringLiteral("Edit Types"), this);
    types->setObjectName(QStringLiteral("edittypes"));
    connect(types, &QPushButton::clicked, this, [this] {
        GlossaryTypesForm f(open_, ui_, this);
        f.exec();
        // The types may have been added to, renamed or removed in that dialog, so the choices are
        // read again once it closes.
        refreshTypes();
    });
    extraButtons()->addWidget(types);
    import_ = addBrowseButton(QStringLiteral("Import Terms"), [this] {
        ImportGlossaryForm f(open_, ui_, this);
        f.exec();
        // An import is handed the table of types as well as the terms, so the choices are renewed
        // before the first entry is shown.
        refreshTypes();
        first();
    });
    // The filter lets eventFilter see a right click on the button, which a push button's clicked
    // signal does not report.
    import_->installEventFilter(this);
    extraButtons()->addWidget(import_);
    deleteAll_ = new QPushButton(QStringLiteral("Delete All Terms"), this);
    deleteAll_->setVisible(false);
    deleteAll_->installEventFilter(this);
    connect(deleteAll_, &QPushButton::clicked, this, &GlossaryLibraryForm::deleteAllTerms);
    extraButtons()->addWidget(deleteAll_);
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Print Library"), [this] {
        GlossaryPrintForm f(open_, ui_, this);
        f.exec();
    }));
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Spell Check"), [this] {
        spellRecordField(*this, ui_, open_.root, "define", QString(), QString());
    }));
    extraButtons()->addStretch();
    // The choices are filled before the first record is displayed, so that its type is already
    // among them.
    refreshTypes();
    showCurrent();
}

void GlossaryLibraryForm::refreshTypes()
{
    if (Table *types = open_.table("glossarylibtype")) setChoices("type", glossaryTypes(*types));
}

// Returning true for the two buttons ends the right click there, so neither they nor the base form
// handle it further. Left clicks pass on to RecordForm and press the buttons as usual.
bool GlossaryLibraryForm::eventFilter(QObject *o, QEvent *e)
{
    // A right click on "Import Terms" shows "Delete All Terms"; one on that hides it again.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton) {
        if (o == import_) deleteAll_->setVisible(true);
        if (o == deleteAll_) deleteAll_->setVisible(false);
        return o == import_ || o == deleteAll_;
    }
    return RecordForm::eventFilter(o, e);
}

void GlossaryLibraryForm::deleteAllTerms()
{
    const auto answer = ui_.message({QStringLiteral("This will delete all the glossary library entries, are "
                                                    "you sure?\n\nThis program will delete ALL "
                                                    "Glossary Library entries.  This is useful if you have "
                                                    "imported glossary terms but want to start "
                                                    "over."),
                                     QStringLiteral("Delete All Glossary Library Entries Confirmation"),
                                     platform::Icon::Question, platform::Buttons::YesNo, 1, 0},
                                    {QStringLiteral("Yes-Delete Them"), QStringLiteral("No")});
    if (answer != platform::Answer::Yes) return;
    Table &t = table();
    // Goes by record number, which starts at 1, so the walk does not depend on the table's order.
    // Marking a record does not renumber the others. The first failure stops the loop, and entries
    // marked before it stay marked.
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
        if (t.go(r) && !t.deleted())
            if (auto st = t.markDeleted(); !st) return failed(ui_, st.error(), windowTitle());
    // Compacted with its memo file when this program holds it alone.
    if (t.mode() == xbase::OpenMode::Exclusive) (void)t.pack();
    // The button goes back into hiding, so another mass deletion takes a right click on "Import
    // Terms" again.
    deleteAll_->setVisible(false);
    first();
}

void GlossaryLibraryForm::moved()
{
    lock_->setChecked(false);
}  // moving releases the lock

void GlossaryLibraryForm::appended()
{
    if (lock_->isChecked()) {
        // The locked type goes to every new entry.
        auto *c = qobject_cast<QComboBox *>(control("type"));
        // The type comes from what the box shows at this moment; no separate copy of the locked
        // type is kept.
        if (c) (void)store::RecordWriter(table()).text("type", c->currentText()).replace();
    }
}

void GlossaryLibraryForm::stateChanged(bool on)
{
    lock_->setEnabled(on);
    if (QWidget *c = control("type")) c->setEnabled(on && !lock_->isChecked());
}

// ---- glossary types

GlossaryTypesForm::GlossaryTypesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : RecordForm(*open.table("glossarylibtype"), "type",
                 {{"type", QStringLiteral("Type of Glossary"), Kind::Line, 30}},
                 {QStringLiteral("Edit Glossary Library Types"),
                  QString(),
                  true,
                  {},
                  {},
                  {},
                  {},
                  {},
                  QStringLiteral("Browse Glossary Types"),
                  {{"type", QStringLiteral("Type of Glossary")}},
                  {QStringLiteral("Top"), QStringLiteral("Previous"), QStringLiteral("Next"),
                   QStringLiteral("Bottom")}},
                 ui, parent),
      open_(open)
{
    // Delete asks, and refuses a type library entries still use.
    QPushButton *del = button(QStringLiteral("Delete"));
    // Drops whatever the button was connected to by the base form. Without this, one click would
    // run both the earlier deletion and removeType, and the check for types in use would be passed
    // by.
    disconnect(del, nullptr, nullptr, nullptr);
    connect(del, &QPushButton::clicked, this, &GlossaryTypesForm::removeType);
    resize(520, 240);
    showCurrent();
}

// Deletes the current type after a question, unless a library entry still carries it. The order is
// question, check, mark, so a refusal leaves the table as it was.
void GlossaryTypesForm::removeType()
{
    Table &t = table();
    // While a record is being edited, or when the form stands on none, there is nothing that may
    // be deleted.
    if (editing() || !onRecord(t)) return;
    if (!ui_.ask(QStringLiteral("Are you sure you want to delete glossary type entry?"),
                 QStringLiteral("Delete Glossary Type"), 1))
        return;
    if (typeInUse(*open_.table("glossarylib"), text(t, "type"))) {
        ui_.message(
            {QStringLiteral("There are glossary library entries with this type assigned, cannot delete.."),
             QStringLiteral("Glossary Type Warning"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
             0});
        return;
    }
    if (auto st = t.markDeleted(); !st) return failed(ui_, st.error(), windowTitle());
    (void)t.skip(1);
    // After the last type is deleted the skip runs off the end; going to the bottom brings the
    // form back to a record if there is one.
    if (t.eof()) (void)t.goBottom();
    ui_.notice(QStringLiteral("Glossary Type Deleted"), 1);
    showCurrent();
}

void GlossaryTypesForm::closeEvent(QCloseEvent *e)
{
    RecordForm::closeEvent(e);
    // The base form may refuse to close, and the clean-up waits until it has agreed: a type still
    // being entered could have an empty name in the table.
    if (!e->isAccepted()) return;
    // Types left without a name go.
    Table &t = table();
    // text() trims, so a name made of blanks counts as empty too. A mark that fails is passed over
    // and does not hold up the closing.
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
        if (t.go(r) && !t.deleted() && text(t, "type").isEmpty()) (void)t.markDeleted();
}

// ---- import

ImportGlossaryForm::ImportGlossaryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    setWindowTitle(QStringLiteral("Import Glossary Entries"));
    auto *lay = new QVBoxLayout(this);
    auto *note = new QLabel(
        QStringLiteral("Glossary entries may be imported into the glossary library.  The format must be "
                       "comma separated values (csv) with three columns, Glossary Entry Type, Glossary "
                       "Term, and the Definition"),
        this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto *choose = new QPushButton(QStringLiteral("Select csv file to import"), this);
    lay->addWidget(choose, 0, Qt::AlignLeft);
    lay->addWidget(new QLabel(QStringLiteral("File to import:"), this));
    file_ = new QLabel(this);
    file_->setStyleSheet(QStringLiteral("font-weight: bold"));
    lay->addWidget(file_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    importButton_ = new QPushButton(QStringLiteral("Import"), this);
    importButton_->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(importButton_);
    row->addWidget(close);
    lay->addLayout(row);
    connect(choose, &QPushButton::clicked, this, [this] {
        const auto f =
            ui_.openFile(QStringLiteral("Locate the file to import"), QString(),
                         {QStringLiteral("CSV files (*.csv *.txt *.tsv)"), QStringLiteral("All files (*)")});
        // Cancelling the file dialog keeps the file chosen before.
        if (f && !f->isEmpty()) setFile(*f);
    });
    connect(importButton_, &QPushButton::clicked, this, &ImportGlossaryForm::import);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 220);
}

// The label is more than display: import() reads the path back from it, so its text must be the
// bare path. The Import button follows whether there is one.
void ImportGlossaryForm::setFile(const QString &file)
{
    file_->setText(file);
    importButton_->setEnabled(!file.isEmpty());
}

// Hands the chosen file to importGlossary and reports both sides of the result. The dialog stays
// open with the file still chosen, so another import can follow, and pressing the button again
// imports the same file once more.
void ImportGlossaryForm::import()
{
    Table *lib = open_.table("glossarylib");
    Table *types = open_.table("glossarylibtype");
    if (!lib || !types || file_->text().isEmpty()) return;
    auto r = importGlossary(*lib, *types, file_->text());
    if (!r) return failed(ui_, r.error(), windowTitle());
    QString t = QString::number(r->appended) + QStringLiteral(" Records Appended ");
    // The message gives the full count but lists at most 20 problems. With 25 of them it says 25
    // rows were not imported, shows the first 20 and ends with "...".
    if (!r->problems.isEmpty())
        t += QStringLiteral("\n\n%1 rows were not imported:\n").arg(r->problems.size()) +
             r->problems.mid(0, 20).join('\n') +
             (r->problems.size() > 20 ? QStringLiteral("\n...") : QString());
    ui_.message({t, windowTitle(),
                 r->problems.isEmpty() ? platform::Icon::Information : platform::Icon::Exclamation,
                 platform::Buttons::Ok, 0, 0});
}

// ---- print

GlossaryPrintForm::GlossaryPrintForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    setWindowTitle(QStringLiteral("Print Glossary Library"));
    auto *form = new QFormLayout(this);
    type_ = new QComboBox(this);
    if (Table *types = open.table("glossarylibtype")) type_->addItems(glossaryTypes(*types));
    // The type of the first library entry.
    if (Table *lib = open.table("glossarylib")) {
        // The library table is shared with the editor this dialog is opened from, so the order is
        // changed just long enough to find the first type and is then put back.
        const std::string was = lib->order();
        if (lib->setOrder("typeterm") && lib->goTop() && !lib->eof())
            type_->setCurrentText(text(*lib, "type"));
        (void)lib->setOrder(was);
    }
    // Set by hand because the connection below is made after setChecked(true) and does not hear
    // that change. From then on the type box is enabled exactly when "All Types" is off.
    type_->setEnabled(false);
    all_ = new QCheckBox(QStringLiteral("All Types"), this);
    all_->setChecked(true);
    connect(all_, &QCheckBox::toggled, type_, [this](bool on) { type_->setEnabled(!on); });
    form->addRow(QStringLiteral("Select Type"), type_);
    form->addRow(QString(), all_);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *previewButton = new QPushButton(QStringLiteral("Preview"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(previewButton);
    row->addWidget(close);
    form->addRow(row);
    connect(previewButton, &QPushButton::clicked, this, &GlossaryPrintForm::preview);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void GlossaryPrintForm::preview()
{
    Table *lib = open_.table("glossarylib");
    if (!lib) return;
    // An empty type asks the report for the whole library. The choice in the disabled box is not
    // passed on while "All Types" is checked.
    reports::showReport(reports::glossaryLibraryReport(open_.root / "reports", *lib,
                                                       all_->isChecked() ? QString() : type_->currentText()),
                        QStringLiteral("Glossary Library"), ui_, this);
}

// ---- the appraisal's glossary

AppraisalListForm::AppraisalListForm(appraisals::OpenAppraisal &open, Table &table, const char *order,
                                     std::vector<Field> fields, Texts texts, const QString &toLibraryText,
                                     platform::Ui &ui, QWidget *parent)
    : RecordForm(table, order, std::move(fields), std::move(texts), ui, parent), open_(open)
{
    // The base of the two lists that belong to an appraisal. The box starts disabled and is opened
    // up by stateChanged for new entries alone.
    toLibrary_ = new QCheckBox(toLibraryText, this);
    toLibrary_->setEnabled(false);
    // rowCount() is the first row after those in use, which puts the box below the form's fields.
    fieldsGrid()->addWidget(toLibrary_, fieldsGrid()->rowCount(), 1);
}

void AppraisalListForm::appended()
{
    // stateChanged reads this flag, so it has to be set before editing is switched on for the new
    // entry; otherwise the library box would stay disabled.
    adding_ = true;
    (void)store::RecordWriter(table()).logical("manual", true).replace();
}

void AppraisalListForm::stateChanged(bool on)
{
    // Only a new entry may go to the library.
    toLibrary_->setEnabled(on && adding_);
    // Both are cleared when editing ends, saved or not. A flag left standing would offer the
    // library copy for the next existing entry that is edited, and a check left standing would
    // make a second copy.
    if (!on) {
        toLibrary_->setChecked(false);
        adding_ = false;
    }
}

// The copy is made from the controls through typed(), so it does not depend on whether the new
// values have reached the table yet. A copy that fails is reported but does not stop the
// appraisal's own entry from being written.
void AppraisalListForm::writing(store::RecordWriter &)
{
    if (toLibrary_->isChecked()) copyToLibrary();
}

// Reads what the user sees in a control, which can differ from the record until it is saved. Each
// kind of text control is tried in turn; a field with another kind, such as the check box, or with
// no control gives an empty text.
QString AppraisalListForm::typed(const char *field) const
{
    QWidget *c = control(field);
    if (auto *e = qobject_cast<QLineEdit *>(c)) return e->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(c)) return p->toPlainText();
    if (auto *b = qobject_cast<QComboBox *>(c)) return b->currentText();
    return {};
}

AppraisalGlossaryForm::AppraisalGlossaryForm(appraisals::OpenAppraisal &open, platform::Ui &ui,
                                             QWidget *parent)
    : AppraisalListForm(
          open, *open.table("glossary"), "type",
          {{"type", QStringLiteral("Type of Glossary"), Kind::Choice},
           {"term", QStringLiteral("Glossary Term"), Kind::Line, 100},
           {"define", QStringLiteral("Term Definition"), Kind::Text},
           {"manual", QStringLiteral("Manually Added (manual entries are preserved when glossary is built)"),
            Kind::Check}},
          {QStringLiteral("Add Glossary Entry to this Appraisal"),
           QStringLiteral(
               "Use this form to add or modify a glossary entry for this appraisal after creating "
               "the glossary.\nNote:  This adds a glossary entry to this appraisal only unless you "
               "check the Add to Library checkbox.  To add glossary entries to the glossary library "
               "use the Setup-Glossary library on the menu."),
           true,
           {},
           {},
           QStringLiteral("Are you sure you want to delete glossary entry?"),
           QStringLiteral("Delete Glossary Entry Confirmation"),
           QString(),
           QStringLiteral("Browse Glossary"),
           {{"type", QStringLiteral("Type")},
            {"term", QStringLiteral("Term")},
            {"define", QStringLiteral("Definition")}}},
          QStringLiteral("Check here if you wish to add this new term to the Glossary Library"), ui, parent)
{
    if (Table *types = open.table("glossarylibtype")) setChoices("type", glossaryTypes(*types));
    // An appraisal's entry may use a type that is not in the library's list, so the box accepts
    // typed text besides its choices.
    if (auto *c = qobject_cast<QComboBox *>(control("type"))) c->setEditable(true);
    showCurrent();
}

void AppraisalGlossaryForm::copyToLibrary()
{
    Table *lib = open_.table("glossarylib");
    Table *types = open_.table("glossarylibtype");
    if (!lib || !types) return;
    // The type may be one typed by hand, so the table of types is passed along with the library
    // itself.
    if (auto st = addToGlossaryLibrary(*lib, *types, typed("type"), typed("term"), typed("define")); !st)
        return failed(ui_, st.error(), windowTitle());
    ui_.notice(QStringLiteral("Glossary entry added to the glossary library....."), 2);
}

// ---- artist/maker library

MakerLibraryForm::MakerLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui,
                                   const QString &appraiser, QWidget *parent)
    : RecordForm(
          *open.table("makerlib"), "term",
          {{"term", QStringLiteral("Artist/Maker Name"), Kind::Line, 50},
           {"date", QStringLiteral("Dates"), Kind::Line, 50},
           {"define", QStringLiteral("Bio"), Kind::Text},
           {"last_spell", QStringLiteral("Last Spell Check:"), Kind::Stamp}},
          {QStringLiteral("Artist/Maker Library"),
           QStringLiteral("Use this form to add or modify a artist/maker entry in the Artist/Maker Library."),
           false,
           QStringLiteral("You are on the first artist/maker"),
           QStringLiteral("You are on the last artist/maker..."),
           QStringLiteral("Are you sure you want to delete this Artist/Maker entry?"),
           QStringLiteral("Delete Artist/Maker Entry Confirmation"),
           QStringLiteral("Artist/Maker Entry Deleted"),
           QStringLiteral("Browse Artist/Makers"),
           {{"term", QStringLiteral("Artist/Maker")}, {"define", QStringLiteral("Definition")}}},
          ui, parent),
      open_(open),
      appraiser_(appraiser)
{
    picture_ = new images::PictureSlot(QSize(220, 180), this);
    picture_->setToolTip(QStringLiteral("Click to view image in larger window"));
    picture_->setMissingText(
        QStringLiteral("There is an image linked but the image file cannot be found on your system.  "
                       "Delete the image and re-link to correct."));
    side()->addWidget(picture_);
    path_ = new QLabel(this);
    path_->setMaximumWidth(220);
    side()->addWidget(path_);
    auto *add = new QPushButton(QStringLiteral("Add Picture"), this);
    add->setToolTip(QStringLiteral("Click here to add an image to this artist/maker"));
    auto *del = new QPushButton(QStringLiteral("Delete Picture"), this);
    del->setToolTip(QStringLiteral("Click here to delete this image"));
    side()->addWidget(add);
    side()->addWidget(del);
    side()->addStretch();
    connect(add, &QPushButton::clicked, this, &MakerLibraryForm::choosePicture);
    connect(del, &QPushButton::clicked, this, &MakerLibraryForm::removePicture);
    // Dropped and chosen pictures both end in attachPicture, so the checks and the writing are
    // found in one place.
    connect(picture_, &images::PictureSlot::dropped, this, &MakerLibraryForm::attachPicture);
    // A click has four outcomes: nothing without a record, a message when no picture is linked,
    // nothing when the file cannot be found, and otherwise the viewer.
    connect(picture_, &images::PictureSlot::clicked, this, [this] {
        if (!onRecord(table())) return;
        if (picture_->path().isEmpty()) {
            ui_.message({QStringLiteral("Sorry ") + appraiser_ +
                             QStringLiteral(", There is no image to preview.  Add an image first."),
                         QStringLiteral("No image to view"), platform::Icon::Exclamation,
                         platform::Buttons::Ok, 0, 0});
            return;
        }
        // No message is needed here, because the slot already shows the text set above for an
        // image that cannot be found.
        if (picture_->missing()) return;
        images::PictureViewer v(picture_->path(), text(table(), "term"), this);
        v.exec();
    });
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Spell Check"), [this] {
        spellRecordField(*this, ui_, open_.root, "define", QStringLiteral("Maker spell check complete"),
                         QStringLiteral("Complete"));
    }));
    extraButtons()->addStretch();
    resize(860, 560);
    showCurrent();
}

// Takes the picture from the table, not from a control, so it is also what attachPicture and
// removePicture call to refresh the slot after writing. Without a current record the path is empty
// and the slot is cleared.
void MakerLibraryForm::shown()
{
    const QString p = onRecord(table()) ? text(table(), "image") : QString();
    picture_->showPicture(p, QString());
    // The file's name under the picture; the whole path in its tip.
    path_->setText(images::fileNamePart(p));
    path_->setToolTip(p);
}

// The key is written as soon as the record exists, before anything has been typed into it.
void MakerLibraryForm::appended()
{
    (void)store::RecordWriter(table()).integer("pk", nextKey(table())).replace();
}

void MakerLibraryForm::choosePicture()
{
    if (!onRecord(table())) return;
    QString start = store::firstRecordText(open_.table("company"), "m_img_loc");
    // The company's picture folder may be unset or no longer exist, for example on a drive that is
    // not connected; the dialog then starts in the home folder.
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    const auto chosen = ui_.openPicture(QStringLiteral("Please Select Artist/Maker Picture"), start,
                                        QStringLiteral("Attach Picture"));
    attachPicture(chosen.value_or(QString()));  // checked there, once
}

// Links a picture to the current maker. What is written is the path returned by the check, not the
// one passed in. It goes straight into the table without waiting for the form's Save.
void MakerLibraryForm::attachPicture(const QString &path)
{
    if (!onRecord(table())) return;
    auto checked = images::checkChosen(path, images::Limit::None, ui_);
    if (!checked) return;
    if (auto st = store::RecordWriter(table()).text("image", *checked).replace(); !st)
        return failed(ui_, st.error(), windowTitle());
    shown();
}

// Clears the link in the record; the picture file itself is not touched. Like attaching, this
// takes effect at once.
void MakerLibraryForm::removePicture()
{
    if (!onRecord(table())) return;
    if (auto st = store::RecordWriter(table()).text("image", QString()).replace(); !st)
        return failed(ui_, st.error(), windowTitle());
    shown();
}

// ---- the appraisal's artists and makers

AppraisalMakerForm::AppraisalMakerForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : AppraisalListForm(
          open, *open.table("maker"), "term",
          {{"term", QStringLiteral("Artist/Maker"), Kind::Line, 50},
           {"date", QStringLiteral("Dates"), Kind::Line, 50},
           {"define", QStringLiteral("Bio"), Kind::Text},
           {"manual", QStringLiteral("Manually Added (manual entries are preserved when glossary is built)"),
            Kind::Check}},
          {QStringLiteral("Add Artist/Maker Entry to this Appraisal"),
           QStringLiteral("Use this form to add or modify a artist/maker entry for this appraisal after "
                          "creating the report section.\nNote:  This adds a artist/maker entry to this "
                          "appraisal only unless you check the Add to Library checkbox."),
           false,
           QStringLiteral("You are on the first artist/maker"),
           QStringLiteral("You are on the last artist/maker..."),
           QStringLiteral("Are you sure you want to delete this Artist/Maker entry?"),
           QStringLiteral("Delete Artist/Maker Entry Confirmation"),
           QStringLiteral("Artist/Maker Entry Deleted"),
           QStringLiteral("Browse Artist/Makers"),
           {{"term", QStringLiteral("Artist/Maker")}, {"define", QStringLiteral("Definition")}}},
          QStringLiteral("Check here if you wish to add this new maker to the Artist/Maker Library"), ui,
          parent)
{
    showCurrent();
}

void AppraisalMakerForm::copyToLibrary()
{
    Table *lib = open_.table("makerlib");
    if (!lib) return;
    // Name, dates and bio come from the controls, but the form has no control for the picture, so
    // that path is read from the record.
    if (auto st =
            addToMakerLibrary(*lib, typed("term"), typed("date"), typed("define"), text(table(), "image"));
        !st)
        return failed(ui_, st.error(), windowTitle());
    ui_.notice(QStringLiteral("Artist/Maker entry added to the Artist/Maker library....."), 2);
}

// ---- bibliography library

BiblioLibraryForm::BiblioLibraryForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : RecordForm(
          *open.table("biblio"), "author",
          {{"author", QStringLiteral("Author(s)"), Kind::Line, 100},
           {"pub_date", QStringLiteral("Pub. Year"), Kind::Line, 4},
           {"title", QStringLiteral("Title"), Kind::Line, 150},
           {"subtitle", QStringLiteral("Sub Title"), Kind::Line, 150},
           {"edition", QStringLiteral("Edition"), Kind::Line, 30},
           {"place", QStringLiteral("Place"), Kind::Line, 50},
           {"publisher", QStringLiteral("Publisher"), Kind::Line, 80},
           {"userdef01", QStringLiteral("Notes"), Kind::Text},
           {"note",
            QStringLiteral(
                "Include notes in bibliography report section when selected to include in an appraisal"),
            Kind::Check}},
          {QStringLiteral("Setup Bibliography Library"),
           QString(),
           true,
           {},
           {},
           QStringLiteral("Are you sure you want to delete bibliography entry?"),
           QStringLiteral("Delete Bibliography Entry Confirmation"),
           QStringLiteral("Bibliography Entry Deleted"),
           {},
           {}},
          ui, parent),
      open_(open)
{
    list_ = listWidget(this, {QStringLiteral("Author"), QStringLiteral("Title")});
    list_->setColumnWidth(0, 160);
    list_->setMinimumWidth(380);
    side()->addWidget(list_, 1);
    connect(list_, &QTableWidget::cellClicked, this, [this](int row) {
        // A click must not move the table while a record is being edited, or the changes would
        // belong to a different record than the one shown.
        if (editing() || !list_->item(row, 0)) return;
        if (table().go(list_->item(row, 0)->data(Qt::UserRole).toUInt())) showCurrent();
    });
    // A click on a heading sorts by that column, through the table's own orders and not by sorting
    // the widget, so that navigation and list keep the same sequence.
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { orderBy(column == 0 ? "author" : "title"); });
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Search"), [this] { search(); }));
    extraButtons()->addStretch();
    QPushButton *saveButton = button(QStringLiteral("Save"));
    // Qt runs slots in the order they were connected, so this one comes after any the button
    // already had. Being out of editing by then is taken as the sign that the save went through.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (!editing()) {
            ui_.notice(QStringLiteral("Bibliography Entry Saved........."), 0.5);
            if (QPushButton *add = button(QStringLiteral("Add New"))) add->setFocus();
        }
    });
    resize(1000, 580);
    // This also fills the list and shows the current record, so the constructor does neither
    // itself.
    orderBy("author");
}

void BiblioLibraryForm::orderBy(const char *tag)
{
    // The record is remembered because the user should stay on the same entry when the sequence
    // around it changes.
    const std::uint32_t at = table().recno();
    (void)table().setOrder(tag);
    if (at >= 1 && at <= table().recordCount())
        (void)table().go(at);
    else
        (void)table().goTop();
    // The header of the ordering column is bold.
    for (int c = 0; c < 2; ++c) {
        QFont f = list_->horizontalHeader()->font();
        // Bold when both comparisons agree. For "title", column 0 gives true == false and stays
        // plain, while column 1 gives false == false and turns bold; for "author" it is the other
        // way round.
        f.setBold((c == 0) == (std::string_view(tag) == "author"));
        list_->horizontalHeaderItem(c)->setFont(f);
    }
    // The rows were laid out in the former order, so they are rebuilt before the current record is
    // shown and selected again.
    fillList();
    showCurrent();
}

void BiblioLibraryForm::fillList()
{
    fillRows(list_, table(), {"author", "title"});
}

// However the form came to this record, by button, list or key, the row selected in the list
// follows it.
void BiblioLibraryForm::shown()
{
    selectRecord(list_, table().recno());
}

void BiblioLibraryForm::appended()
{
    (void)store::RecordWriter(table()).integer("pk", nextKey(table())).replace();
    // Gives the new record its row right away, although its author and title are still blank;
    // stateChanged refreshes the texts when editing ends.
    fillList();
}

void BiblioLibraryForm::stateChanged(bool on)
{
    // The list is closed while a record is being edited. Afterwards it is rebuilt, since a changed
    // author or title can alter both the text of the row and its place in the order.
    list_->setEnabled(!on);
    if (!on) fillList();
}

// Finds a record by its pk value, not its record number, by trying the records one after another
// and leaving deleted ones out.
void BiblioLibraryForm::goToKey(qint64 pk)
{
    (void)table().goTop();
    // Zero or less stands for no key; the form then shows the first record in the current order.
    if (pk <= 0) return showCurrent();
    for (std::uint32_t r = 1; r <= table().recordCount(); ++r)
        if (table().go(r) && !table().deleted() &&
            store::RecordReader(table()).integer("pk").value_or(0) == pk)
            break;
    showCurrent();
}

void BiblioLibraryForm::search()
{
    Table &t = table();
    LibrarySearchDialog d(
        QStringLiteral("Search Bibliograpy Library"), {QStringLiteral("Author"), QStringLiteral("Title")},
        QStringLiteral("No Entries Found that Match........"),
        [&t](const QString &what) {
            std::vector<std::pair<qint64, QStringList>> rows;
            // The lookups below move the table that the form behind the dialog is showing, so its
            // place is kept and restored before the rows are returned.
            const std::uint32_t at = t.recno();
            // The outer loop keeps the sequence searchBiblio returned. Each key is then looked up
            // from the first record on, and the break takes one record per key. The work grows
            // with hits times records: 10 hits among 1,000 records mean up to 10,000 steps.
            for (qint64 pk : searchBiblio(t, what))
                for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
                    if (t.go(r) && !t.deleted() && store::RecordReader(t).integer("pk").value_or(0) == pk) {
                        rows.push_back({pk, {text(t, "author").left(100), text(t, "title").left(100)}});
                        break;
                    }
            if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
            return rows;
        },
        ui_, this);
    d.exec();
    goToKey(d.chosen());
}

// ---- search dialog

LibrarySearchDialog::LibrarySearchDialog(const QString &title, const QStringList &headers,
                                         const QString &noneFound, Search search, platform::Ui &ui,
                                         QWidget *parent)
    : QDialog(parent), search_(std::move(search)), ui_(ui), noneFound_(noneFound)
{
    // The dialog knows nothing of tables. The caller supplies a search function that returns pairs
    // of a key and the cell texts, which is how the bibliography and the documents can share it.
    setWindowTitle(title);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(
        new QLabel(QStringLiteral("Enter word or phrase to search for (up to 50 characters)"), this));
    auto *row = new QHBoxLayout;
    text_ = new QLineEdit(this);
    text_->setMaxLength(50);
    row->addWidget(text_, 1);
    auto *go = new QPushButton(QStringLiteral("Search"), this);
    // As the default button it is also pressed by Enter in the text field.
    go->setDefault(true);
    row->addWidget(go);
    lay->addLayout(row);
    hint_ = new QLabel(QStringLiteral("Click a found entry once to take it to the editor, then click Close."),
                       this);
    hint_->setVisible(false);
    lay->addWidget(hint_);
    results_ = listWidget(this, headers);
    // The list and its hint stay hidden until a search has found something.
    results_->setVisible(false);
    results_->setColumnWidth(0, 200);
    lay->addWidget(results_, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    lay->addWidget(close, 0, Qt::AlignRight);
    connect(go, &QPushButton::clicked, this, &LibrarySearchDialog::run);
    connect(text_, &QLineEdit::editingFinished, this, [this] { text_->setText(text_->text().trimmed()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(680, 420);
}

void LibrarySearchDialog::run()
{
    const auto rows = search_(text_->text().trimmed());
    // The rows of the previous search go first, so they cannot be mistaken for results of this
    // one.
    results_->setRowCount(0);
    if (rows.empty()) {
        results_->setVisible(false);
        hint_->setVisible(false);
        ui_.notice(noneFound_, 3);
        // After an empty result the cursor returns to the search field for another try.
        text_->setFocus();
        return;
    }
    for (const auto &[key, cells] : rows) {
        const int r = results_->rowCount();
        results_->insertRow(r);
        // Stops at the shorter of the two, so a result with more cells than the list has headings
        // does not write outside the table.
        for (int c = 0; c < cells.size() && c < results_->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Here the number kept with each cell is the caller's key, not a record number as in
            // fillRows. It is a qint64, matching the first half of the pair.
            item->setData(Qt::UserRole, key);
            results_->setItem(r, c, item);
        }
    }
    // The first hit is selected without waiting for a click.
    results_->selectRow(0);
    results_->setVisible(true);
    hint_->setVisible(true);
}

qint64 LibrarySearchDialog::chosen() const
{
    const int r = results_->isVisible() ? results_->currentRow() : -1;
    return r >= 0 && results_->item(r, 0) ? results_->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}

// ---- document library

DocumentLibraryForm::DocumentLibraryForm(appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                                         platform::Ui &ui, QWidget *parent)
    : RecordForm(*open.table("template"), "type_desc",
                 {{"descriptio", QStringLiteral("Document Description"), Kind::Line, 60},
                  {"type", QStringLiteral("Document Type"), Kind::Choice},
                  {"content", QStringLiteral("Enter the document contents and any merge codes"), Kind::Text},
                  {"last_spell", QStringLiteral("Last Spell Check"), Kind::Stamp}},
                 {QStringLiteral("Document Library"),
                  QString(),
                  true,
                  {},
                  {},
                  QStringLiteral("Are you sure you want to delete this document?"),
                  QStringLiteral("Delete Document Confirmation"),
                  QStringLiteral("Document Deleted......."),
                  QStringLiteral("Browse Documents"),
                  {{"descriptio", QStringLiteral("Document Name")},
                   {"type", QStringLiteral("Document Type")},
                   {"last_spell", QStringLiteral("Last Spell Check")}},
                  {QStringLiteral("First"), QStringLiteral("Previous"), QStringLiteral("Next"),
                   QStringLiteral("Last")}},
                 ui, parent),
      open_(open),
      root_(root)
{
    // An empty choice comes first, so that a document without a type can be shown and saved as
    // such.
    QStringList types = {QString()};
    types << documentTypes();
    setChoices("type", types);
    side()->addWidget(new QLabel(QStringLiteral("Document List-Click Document to View"), this));
    setBrowseLayout({400, 250, 122}, "content", QStringLiteral("Document"));
    list_ = listWidget(this, {QStringLiteral("Description")});
    list_->setMinimumWidth(300);
    side()->addWidget(list_, 1);
    connect(list_, &QTableWidget::cellClicked, this, [this](int row) {
        // As in the bibliography, the list does not move the table while a document is being
        // edited.
        if (editing() || !list_->item(row, 0)) return;
        if (table().go(list_->item(row, 0)->data(Qt::UserRole).toUInt())) showCurrent();
    });
    codes_ = reports::mergeCodeBox(this, [this](const QString &code) { insertCode(code); });
    fieldsGrid()->addWidget(new QLabel(QStringLiteral("Select Merge Code to Insert"), this),
                            fieldsGrid()->rowCount(), 0);
    // Adding the label has made the grid one row longer, hence the -1. If the grid had 5 rows, the
    // label went to row 5, rowCount() is now 6, and the box lands in row 5 beside it.
    fieldsGrid()->addWidget(codes_, fieldsGrid()->rowCount() - 1, 1);
    if (auto *e = qobject_cast<QLineEdit *>(control("descriptio")))
        e->setPlaceholderText(QStringLiteral("Enter a name for this document"));
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Search"), [this] { search(); }));
    auto *filter = new QPushButton(QStringLiteral("Filter"), this);
    // The dialog lives on the stack, and its buttons may hold a reference to it because exec()
    // does not return before they are done with. Leaving by Escape or the window's own close
    // button calls neither handler, so the filter stays as it was.
    connect(filter, &QPushButton::clicked, this, [this] {
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("Set a filter in the document library"));
        auto *lay = new QHBoxLayout(&d);
        auto *box = new QComboBox(&d);
        box->addItems(documentTypes());
        lay->addWidget(box);
        auto *set = new QPushButton(QStringLiteral("Set Filter"), &d);
        set->setDefault(true);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        lay->addWidget(set);
        lay->addWidget(close);
        connect(set, &QPushButton::clicked, &d, [this, &d, box] {
            setFilter(box->currentText());
            d.accept();
        });
        connect(close, &QPushButton::clicked, &d, [this, &d] {
            setFilter(QString());  // Close takes any filter off
            d.reject();
        });
        d.exec();
    });
    extraButtons()->addWidget(filter);
    extraButtons()->addWidget(addBrowseButton(QStringLiteral("Click here to preview the selected document"),
                                              [this] { preview(); }));
    extraButtons()->addWidget(new QPushButton(QStringLiteral("Spell Check"), this));
    // Fetches the button just added as the last item of the layout. This must come before
    // addStretch(), after which the last item would be a spacer without a widget.
    connect(static_cast<QPushButton *>(extraButtons()->itemAt(extraButtons()->count() - 1)->widget()),
            &QPushButton::clicked, this,
            [this] { spellRecordField(*this, ui_, root_, "content", QString(), QString()); });
    extraButtons()->addStretch();
    QPushButton *saveButton = button(QStringLiteral("Save"));
    // Runs after the slots connected earlier, as in the bibliography. The list is refilled because
    // the description, its one column, may have changed.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (!editing()) {
            ui_.notice(QStringLiteral("Library Document Saved........."), 1);
            fillList();
        }
    });
    resize(1040, 620);
    fillList();
    first();
}

void DocumentLibraryForm::fillList()
{
    // Both sides are trimmed and in upper case, so the comparison ignores case and stray blanks.
    // An empty filter keeps each document.
    const QString f = filter_.trimmed().toUpper();
    fillRows(list_, table(), {"descriptio"},
             [&f](Table &t) { return f.isEmpty() || text(t, "type").toUpper() == f; });
}

void DocumentLibraryForm::setFilter(const QString &type)
{
    filter_ = type;
    // This text is copied into the record filter, not referenced, because the filter goes on being
    // used after this method has returned. The test is the same as in fillList, and the two must
    // match for navigation and list to agree.
    const QString f = filter_.trimmed().toUpper();
    // Navigation, Edit and Delete follow the filter, as the list does.
    if (f.isEmpty())
        setRecordFilter({});
    else
        setRecordFilter([f](Table &t) { return text(t, "type").toUpper() == f; });
    fillList();
    first();  // the first document the filter shows, or none
}

void DocumentLibraryForm::shown()
{
    // With a filter on, the current record may have no row; the list then shows no selection.
    selectRecord(list_, table().recno());
    codes_->setEnabled(editing());
}

void DocumentLibraryForm::appended()
{
    // A document added under a filter is of the filter's type: it stays in view.
    store::RecordWriter w(table());
    // The number and, under a filter, the type are collected in one writer and go into the record
    // with a single replace.
    w.integer("id", nextKey(table(), "id"));
    if (!filter_.trimmed().isEmpty()) w.text("type", filter_.trimmed());
    (void)w.replace();
    fillList();
}

void DocumentLibraryForm::stateChanged(bool on)
{
    // Merge codes can be inserted only while editing, which is just when the list must not lead
    // away to another document.
    list_->setEnabled(!on);
    codes_->setEnabled(on);
}

void DocumentLibraryForm::insertCode(const QString &code)
{
    // At the cursor, replacing a selection; the clipboard is left alone.
    if (auto *p = qobject_cast<QPlainTextEdit *>(control("content")); p && editing()) {
        p->insertPlainText(code);
        // The focus goes back to the text, so typing continues right after the inserted code.
        p->setFocus();
    }
}

void DocumentLibraryForm::goToId(qint64 id)
{
    // Without a usable id the form stays on this first document.
    first();
    if (id <= 0) return;
    std::uint32_t found = 0;
    // Goes by record number and so also reaches documents the filter hides. The loop ends as soon
    // as one is found, which leaves the table standing on it.
    for (std::uint32_t r = 1; r <= table().recordCount() && !found; ++r)
        if (table().go(r) && !table().deleted() &&
            store::RecordReader(table()).integer("id").value_or(0) == id)
            found = r;
    // A document the filter hides is shown with the filter taken off, never acted on unseen.
    if (found && !table().visible()) {
        // Taking the filter off jumps to the first document, so the record found has to be gone to
        // again afterwards.
        setFilter(QString());
        ui_.notice(QStringLiteral("The filter was taken off to show the document found"), 2);
        (void)table().go(found);
    }
    showCurrent();
}

void DocumentLibraryForm::search()
{
    Table &t = table();
    LibrarySearchDialog d(
        QStringLiteral("Search Document Library"),
        {QStringLiteral("Description"), QStringLiteral("First 100 characters of the Template")},
        QStringLiteral("No Templates Found that Match........"),
        [&t](const QString &what) {
            std::vector<std::pair<qint64, QStringList>> rows;
            // The same keep-and-restore as in the bibliography search, since the form behind the
            // dialog shows this table too.
            const std::uint32_t at = t.recno();
            for (qint64 id : searchDocuments(t, what))
                for (std::uint32_t r = 1; r <= t.recordCount(); ++r)
                    if (t.go(r) && !t.deleted() && store::RecordReader(t).integer("id").value_or(0) == id) {
                        rows.push_back(
                            {id,
                             {text(t, "descriptio"),
                              store::RecordReader(t).text("content").value_or({}).simplified().left(100)}});
                        // One row per id returned, even if several records should carry the same
                        // id.
                        break;
                    }
            if (at >= 1 && at <= t.recordCount()) (void)t.go(at);
            return rows;
        },
        ui_, this);
    d.results()->setColumnWidth(1, 400);
    d.exec();
    goToId(d.chosen());
}

void DocumentLibraryForm::preview()
{
    if (!onRecord(table())) return;
    ui_.notice(QStringLiteral("Merging appraisal information into preview"), 2);
    // The text is the one stored in the table, so typing that has not been saved is not part of
    // the preview. The merge works on this copy and writes nothing back here.
    const QString merged =
        mergeLibraryDocument(open_, store::RecordReader(table()).text("content").value_or({}));
    ui_.notice(QStringLiteral("Finished merging appraisal information into preview. Just a moment more."), 2);
    reports::showReport(reports::documentPreview(root_ / "reports", text(table(), "descriptio"), merged),
                        QStringLiteral("Document Preview"), ui_, this);
}

// ---- the menu

void addLibraryCommands(shell::CommandRegistry &commands, const LibraryHooks &hooks)
{
    // The hooks are captured by value because the commands run long after this function has
    // returned. What they point to, the appraisal and the user interface, must outlive the
    // commands. The parent window is asked for anew at each run.
    auto parent = [hooks]() -> QWidget * { return hooks.parent ? hooks.parent() : nullptr; };
    // The editors dereference their tables while being constructed, so each command asks this
    // first and does nothing when no appraisal or table is there.
    auto ready = [hooks](const char *table) { return hooks.open && hooks.open->table(table); };
    commands.add(QStringLiteral("glossaryentryedit"), [hooks, parent, ready] {
        if (!ready("glossarylib") || !ready("glossarylibtype")) return;
        GlossaryLibraryForm f(*hooks.open, *hooks.ui, parent());
        f.exec();
    });
    commands.add(QStringLiteral("glossaryprint"), [hooks, parent, ready] {
        // The table of types is not required here: the print form copes without it and offers an
        // empty list.
        if (!ready("glossarylib")) return;
        GlossaryPrintForm f(*hooks.open, *hooks.ui, parent());
        f.exec();
    });
    commands.add(QStringLiteral("maker_library"), [hooks, parent, ready] {
        if (!ready("makerlib")) return;
        MakerLibraryForm f(*hooks.open, *hooks.ui, hooks.appraiser, parent());
        f.exec();
    });
    commands.add(QStringLiteral("biblio_library"), [hooks, parent, ready] {
        if (!ready("biblio")) return;
        BiblioLibraryForm f(*hooks.open, *hooks.ui, parent());
        f.exec();
    });
    commands.add(QStringLiteral("document_library"), [hooks, parent, ready] {
        if (!ready("template")) return;
        // The workspace's pick lists are made again when it opens after the editor.
        if (hooks.closeWorkspace) hooks.closeWorkspace();
        {
            // The inner block ends the form's life before the workspace is opened again, so the
            // editor is gone from the table by then.
            DocumentLibraryForm f(*hooks.open, hooks.root, *hooks.ui, parent());
            f.exec();
        }
        if (hooks.openWorkspace) hooks.openWorkspace();
    });
}

}  // namespace library
