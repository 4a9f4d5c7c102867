/*
 * Builds the tabs on which an appraisal is set up and binds their widgets to its tables. Each tab
 * method takes its tables from the open appraisal, loads the widgets and connects handlers that
 * write changes back. Settings and labels are stored as they change, while a task or a new label
 * set waits for its Save button. A table has one current record shared by its users, so handlers
 * seek their record before writing. Errors from these writes end in failed().
 */
#include "workspace/forms/setuppage.h"
#include "objects/labels.h"

#include "platform/forms/datebox.h"

#include "reportengine/forms/previewwindow.h"
#include "reports/builtin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "appraisals/open.h"
#include "objects/values.h"
#include "platform/desktop.h"
#include "platform/forms/fieldguard.h"
#include "store/record.h"
#include "workspace/forms/contactspage.h"
#include "workspace/labelsets.h"
#include "workspace/setup.h"
#include "xbase/table.h"

namespace workspace {

// The tabs are built in full here, and their methods already use open_ and ui_, so the members
// must be set before the first addTab.
SetupPage::SetupPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                     QWidget *parent)
    : QTabWidget(parent), open_(open), root_(root), ui_(ui)
{
    addTab(informationTab(), QStringLiteral("Appraisal Information"));
    addTab(appraisersTab(), QStringLiteral("Add Other Appraisers"));
    addTab(new ContactsPage(open_.table("customer"), this), QStringLiteral("Add Other Contacts"));
    addTab(labelsTab(), QStringLiteral("Change Field Labels"));
    addTab(todoTab(), QStringLiteral("To Do"));
}

// Reports the error and nothing more; a handler whose next steps depend on the write has to return
// by itself.
void SetupPage::failed(const xbase::Error &e)
{
    ui_.failure(e, QStringLiteral("Appraisal Setup"));
}

// Makes a line edit bound to one field of the table's first record. It has no parent yet, so the
// caller must add it to a layout. The handler keeps the field pointer, not a copy of the text, so
// pass a literal or a static string. A maxLength of 0 sets no limit here, and an empty caption
// makes the guard use the field name.
QLineEdit *SetupPage::text(xbase::Table *t, const char *field, int maxLength, const QString &caption)
{
    auto *e = new QLineEdit(store::firstRecordText(t, field));
    if (maxLength) e->setMaxLength(maxLength);
    if (t) platform::guardText(e, *t, field, caption.isEmpty() ? QString::fromLatin1(field) : caption);
    e->setEnabled(t != nullptr);
    connect(e, &QLineEdit::editingFinished, this, [this, t, field, e] {
        // The first record is sought at the time of writing, since other code may have moved the
        // table since the box was filled.
        if (!store::onFirstRecord(t)) return;
        if (auto st = store::RecordWriter(*t).text(field, e->text()).replace(); !st) failed(st.error());
    });
    return e;
}

// Makes a check box bound to a logical field. The stored state is set before the signal is
// connected, so loading writes nothing. Later calls of setChecked do write when they change the
// state, unless the caller blocks the box's signals. As in text(), the field pointer must stay
// valid.
QCheckBox *SetupPage::check(xbase::Table *t, const char *field, const QString &caption)
{
    auto *c = new QCheckBox(caption);
    c->setChecked(store::firstRecordFlag(t, field));
    c->setEnabled(t != nullptr);
    connect(c, &QCheckBox::toggled, this, [this, t, field](bool on) {
        if (!store::onFirstRecord(t)) return;
        if (auto st = store::RecordWriter(*t).logical(field, on).replace(); !st) failed(st.error());
    });
    return c;
}

// Lays out the valuation settings across the top, with dates and image folder below on the left
// and the switches below on the right. A missing table is tolerated: its widgets are disabled or
// their handlers return early.
QWidget *SetupPage::informationTab()
{
    xbase::Table *prefs = open_.table("preferences");
    xbase::Table *customer = open_.table("customer");
    auto *w = new QWidget(this);
    auto *grid = new QGridLayout(w);

    auto *valuation = new QFormLayout;
    auto *type = new QComboBox(w);
    type->addItems(appraisals::valueTypes());
    // Shown before the handler below is connected, so opening the page does not write the type
    // back.
    platform::showStored(type, store::firstRecordText(prefs, "appr_type"),
                         QStringLiteral("Choose the valuation type"));
    QLineEdit *other = text(prefs, "appr_typeo", 50, QStringLiteral("Other Valuation Type"));
    auto isOther = [](const QString &t) {
        return t.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0;
    };
    other->setEnabled(prefs && isOther(type->currentText()));
    // The type and the emptied free text are gathered in one writer and stored by one replace.
    // Clearing the box doesn't emit editingFinished, so its own handler would not blank the field;
    // that is why the writer does it.
    connect(type, &QComboBox::currentTextChanged, this, [this, prefs, other, isOther](const QString &t) {
        if (!store::onFirstRecord(prefs)) return;
        store::RecordWriter wr(*prefs);
        wr.text("appr_type", t);
        // The free text belongs to "Other" only.
        if (!isOther(t)) {
            wr.text("appr_typeo", QString());
            other->clear();
        }
        other->setEnabled(isOther(t));
        if (auto st = wr.replace(); !st) failed(st.error());
    });
    valuation->addRow(QStringLiteral("Primary Valuation Type"), type);
    valuation->addRow(QStringLiteral("Other Valuation Type"), other);
    valuation->addRow(QString(),
                      check(prefs, "calc_val", QStringLiteral("Calculate Value (qty * value each)")));
    // The three lists run in parallel: index 0 stands for val1, use_val1 and calc_val1. They are
    // static because the handlers made by text() and check() keep pointers to these strings.
    static const char *vals[] = {"val1", "val2", "val3", "val4"};
    static const char *uses[] = {"use_val1", "use_val2", "use_val3", "use_val4"};
    static const char *calcs[] = {"calc_val1", "calc_val2", "calc_val3", "calc_val4"};
    for (int i = 0; i < 4; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(prefs, vals[i], 50, QStringLiteral("Other Valuation %1").arg(i + 1)), 1);
        auto *use = check(prefs, uses[i], QStringLiteral("Use this valuation on the report"));
        auto *calc = check(prefs, calcs[i], QStringLiteral("Calculate Value (qty * value each)"));
        // A valuation no longer used is calculated nowhere.
        connect(use, &QCheckBox::toggled, this, [this, prefs, calc, i](bool on) {
            // This is the second handler on the box. The one from check() was connected first, so
            // it has already run and tried to store the flag. Only unticking goes further: for the
            // second valuation i is 1, so number 2 is cleared in the preferences and the objects.
            xbase::Table *object = open_.table("object");
            if (on || !prefs || !object) return;
            if (auto st = objects::clearCalcEverywhere(*prefs, *object, i + 1); !st) failed(st.error());
            // Without the blocker, unticking the box would set off its own handler and write the
            // calc flag once more.
            const QSignalBlocker quiet(calc);
            calc->setChecked(false);
        });
        row->addWidget(use);
        row->addWidget(calc);
        valuation->addRow(QStringLiteral("Other Valuation %1").arg(i + 1), row);
    }
    grid->addLayout(valuation, 0, 0, 1, 2);

    auto *dates = new QFormLayout;
    // The outer lambda may capture by reference, since it is used only while this method runs. The
    // handler inside lives as long as the box and therefore copies what it needs. An empty or
    // unreadable date is passed to the box as a null QDate.
    auto date = [&](const char *field) {
        auto *d = new platform::DateBox(w);
        QDate v;
        if (store::onFirstRecord(customer)) v = store::RecordReader(*customer).date(field).value_or({});
        d->setDate(v);
        d->setEnabled(customer != nullptr);
        connect(d, &platform::DateBox::editingFinished, this, [this, customer, field, d] {
            if (!store::onFirstRecord(customer)) return;
            const QDate value = d->date();
            if (auto st = store::RecordWriter(*customer).date(field, value).replace(); !st)
                failed(st.error());
        });
        return d;
    };
    dates->addRow(QStringLiteral("Effective Date"), date("eff_date"));
    dates->addRow(QStringLiteral("Inspection Date"), date("insp_date"));
    dates->addRow(QString(),
                  check(prefs, "p_effdate", QStringLiteral("Print the effective date on the footer")));
    auto *folderRow = new QHBoxLayout;
    auto *folder = new QLineEdit(store::firstRecordText(prefs, "img_loc"), w);
    // The path can't be typed; it changes through the folder button.
    folder->setReadOnly(true);
    auto *chooseFolder = new QPushButton(QStringLiteral("Image Folder"), w);
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(chooseFolder);
    dates->addRow(QStringLiteral("Image Folder"), folderRow);
    connect(chooseFolder, &QPushButton::clicked, this, [this, prefs, folder] {
        const QString pictures = platform::ShellFolders::system().pictures;
        auto choice = ui_.folder(QStringLiteral("Select Image Folder"), pictures);
        // With no choice, or a blank one, the system's pictures folder is used.
        const QString value = choice && !choice->trimmed().isEmpty() ? *choice : pictures;
        if (!store::onFirstRecord(prefs)) return;
        // The box takes the new path only after the record has accepted it, so it goes on showing
        // the old one if the write fails.
        if (auto st = store::RecordWriter(*prefs).text("img_loc", value).replace(); !st)
            failed(st.error());
        else
            folder->setText(value);
    });
    grid->addLayout(dates, 1, 0);

    auto *switches = new QVBoxLayout;
    draftMode_ = check(customer, "draftmode", QStringLiteral("Appraisal is in Draft Mode"));
    // Made by hand rather than with check(), because the change is more than one flag:
    // setOwnNumbering works on the preferences, the client record and the objects together.
    ownNumbering_ = new QCheckBox(QStringLiteral("Use my own numbering"), w);
    ownNumbering_->setChecked(store::firstRecordFlag(prefs, "use_number"));
    // Overrides the state check() gave the box: draft mode can be chosen only while own numbering
    // is off.
    draftMode_->setEnabled(customer && !ownNumbering_->isChecked());
    auto *sortKey = new QCheckBox(QStringLiteral("Order objects by the sort key"), w);
    sortKey->setChecked(store::firstRecordFlag(prefs, "use_sort"));
    connect(ownNumbering_, &QCheckBox::toggled, this, [this, prefs, customer](bool on) {
        if (!prefs || !customer) return;
        if (auto st = setOwnNumbering(*prefs, *customer, open_.table("object"), on, ui_); !st)
            failed(st.error());
        // Draft mode is shown as the opposite of own numbering: turning numbering on unticks and
        // disables it, turning it off ticks and enables it. The blocker keeps the handler from
        // check() from writing the draft flag as well.
        const QSignalBlocker block(draftMode_);
        draftMode_->setChecked(!on);
        draftMode_->setEnabled(!on);
    });
    // Goes through setSortKeyOrder, which is also given the object table, instead of writing the
    // flag directly.
    connect(sortKey, &QCheckBox::toggled, this, [this, prefs](bool on) {
        if (!prefs) return;
        if (auto st = setSortKeyOrder(*prefs, open_.table("object"), on); !st) failed(st.error());
    });
    switches->addWidget(draftMode_);
    switches->addWidget(ownNumbering_);
    switches->addWidget(sortKey);

    auto *appraiser = new QComboBox(w);
    // The blank first entry lets the user choose no primary appraiser.
    appraiser->addItem(QString());
    // Walks the table from the top to the end. A skip that fails ends the walk too; otherwise an
    // error could keep the loop on the same record for ever.
    if (xbase::Table *info = open_.table("appraiserinfo"); info && info->goTop()) {
        while (!info->eof()) {
            const QString name = store::RecordReader(*info).text("name").value_or({}).trimmed();
            if (!name.isEmpty()) appraiser->addItem(name);
            if (!info->skip(1)) break;
        }
    }
    // Shown before the handler is connected, so filling the list and restoring the name write
    // nothing.
    platform::showStored(appraiser, store::firstRecordText(prefs, "appraiser"));
    connect(appraiser, &QComboBox::currentTextChanged, this, [this, prefs](const QString &name) {
        if (!store::onFirstRecord(prefs)) return;
        if (auto st = store::RecordWriter(*prefs).text("appraiser", name).replace(); !st) failed(st.error());
    });
    auto *who = new QFormLayout;
    who->addRow(QStringLiteral("Primary Appraiser"), appraiser);
    switches->addLayout(who);

    // The register row of this appraisal carries the research switch.
    auto *research = new QCheckBox(QStringLiteral("Include this appraisal in Research Library?"), w);
    xbase::Table *reg = open_.table("database");
    // Record numbers in such tables start at 1, so 0 can mean that no register row was found.
    std::uint32_t regRecno = 0;
    if (reg && reg->goTop()) {
        while (!reg->eof()) {
            store::RecordReader r(*reg);
            // The row is matched by the appraisal's name without regard to case or to blanks at
            // the ends, and the first match wins.
            if (r.text("database").value_or({}).trimmed().compare(open_.global, Qt::CaseInsensitive) == 0) {
                regRecno = reg->recno();
                research->setChecked(r.logical("include").value_or(false));
                break;
            }
            if (!reg->skip(1)) break;
        }
    }
    research->setEnabled(regRecno != 0);
    // The register holds rows of other appraisals too, so the handler goes to the remembered
    // record number instead of the first record. If that fails, nothing is written.
    connect(research, &QCheckBox::toggled, this, [this, reg, regRecno](bool on) {
        if (!reg || !regRecno || !reg->go(regRecno)) return;
        if (auto st = store::RecordWriter(*reg).logical("include", on).replace(); !st) failed(st.error());
    });
    switches->addWidget(research);
    switches->addStretch();
    grid->addLayout(switches, 1, 1);
    grid->setRowStretch(2, 1);
    return w;
}

// Gives three rows, each with an appraiser's name, the path of a signature graphic and buttons to
// choose or remove it. The names are stored by text() when left, the paths as soon as a button is
// used.
QWidget *SetupPage::appraisersTab()
{
    xbase::Table *prefs = open_.table("preferences");
    auto *w = new QWidget(this);
    auto *form = new QFormLayout(w);
    static const char *names[] = {"apprsig1", "apprsig2", "apprsig3"};
    static const char *sigs[] = {"sig1", "sig2", "sig3"};
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->addWidget(text(prefs, names[i], 35, QStringLiteral("Appraiser %1").arg(i + 1)), 1);
        auto *path = new QLineEdit(store::firstRecordText(prefs, sigs[i]), w);
        path->setReadOnly(true);
        row->addWidget(path, 1);
        auto *choose =
            new QPushButton(QStringLiteral("Select e-signature graphic for certification section"), w);
        auto *remove = new QPushButton(QStringLiteral("Remove Graphic"), w);
        row->addWidget(choose);
        row->addWidget(remove);
        form->addRow(QStringLiteral("Appraiser %1").arg(i + 1), row);
        // Copied out of the loop because the handlers run long after i is gone. The pointer stays
        // valid since it leads to a literal.
        const char *field = sigs[i];
        // Used by both buttons of the row. The variable doesn't hide the namespace of the same
        // name, as C++ skips variables when it looks up a name before "::". The path box changes
        // only once the record has been written.
        auto store = [this, prefs, field, path](const QString &value) {
            if (!store::onFirstRecord(prefs)) return;
            if (auto st = store::RecordWriter(*prefs).text(field, value).replace(); !st)
                failed(st.error());
            else
                path->setText(value);
        };
        connect(choose, &QPushButton::clicked, this, [this, store] {
            // Cancelling the dialog leaves both the record and the box as they were.
            if (auto f = ui_.openFile(QStringLiteral("Select e-signature graphic"),
                                      platform::ShellFolders::system().pictures,
                                      {QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)")}))
                store(*f);
        });
        // Stores an empty path; the graphic's file is not touched here.
        connect(remove, &QPushButton::clicked, this, [store] { store(QString()); });
    }
    form->addRow(QString(), new QLabel(QStringLiteral("Signature Graphic must be 468 X 60 in size"), w));
    return w;
}

// The upper part edits the labels of this appraisal, the lower part keeps a library of named label
// sets. They meet in the handler of "Use Selected", which applies a set to the labels table and
// then reloads the upper boxes.
QWidget *SetupPage::labelsTab()
{
    xbase::Table *labels = open_.table("labels");
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    auto *grid = new QGridLayout;
    // Kept in the order of objects::labelFields(), because a box is later matched to its field by
    // index alone.
    std::vector<QLineEdit *> boxes;
    int i = 0;
    for (const auto &f : objects::labelFields()) {
        QLineEdit *box = text(labels, f.field, 15, f.defaultCaption);
        box->setPlaceholderText(f.defaultCaption);
        boxes.push_back(box);
        // Fills downwards, 13 labels to a column, each with its box in the next column. Label 14
        // counted from 0 lands in row 1, with the caption in column 2 and the box in column 3.
        grid->addWidget(new QLabel(f.defaultCaption, w), i % 13, (i / 13) * 2);
        grid->addWidget(box, i % 13, (i / 13) * 2 + 1);
        ++i;
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *defaults = new QPushButton(QStringLiteral("Use as Defaults"), w);
    auto *clear = new QPushButton(QStringLiteral("Clear Labels"), w);
    buttons->addStretch();
    buttons->addWidget(defaults);
    buttons->addWidget(clear);
    layout->addLayout(buttons);
    // The handlers of both buttons dereference labels, so they must stay disabled without that
    // table.
    defaults->setEnabled(labels != nullptr);
    clear->setEnabled(labels != nullptr);
    connect(defaults, &QPushButton::clicked, this, [this, labels] {
        if (auto st = useLabelsAsDefaults(*labels, root_ / "default", ui_); !st) failed(st.error());
    });
    connect(clear, &QPushButton::clicked, this, [this, labels, boxes] {
        if (auto st = clearLabels(*labels); !st) failed(st.error());
        // The boxes don't follow the table by themselves. clear() emits no editingFinished, so
        // emptying them writes nothing back.
        for (QLineEdit *b : boxes) b->clear();
    });
    // The field-label library.
    xbase::Table *parentTable = open_.table("field_labels_parent");
    xbase::Table *childTable = open_.table("field_labels_child");
    auto *library = new QHBoxLayout;
    auto *sets = new QListWidget(w);
    sets->setMaximumWidth(200);
    auto *rowsGrid = new QTableWidget(0, 2, w);
    rowsGrid->setHorizontalHeaderLabels({QStringLiteral("Old Name"), QStringLiteral("New Name")});
    rowsGrid->horizontalHeader()->setStretchLastSection(true);
    rowsGrid->verticalHeader()->hide();
    if (childTable)
        platform::guardColumn(rowsGrid, 1,
                              platform::fieldLimit(*childTable, "new_name", QStringLiteral("New Name")));
    auto *libButtons = new QVBoxLayout;
    auto *addSet = new QPushButton(QStringLiteral("Add New"), w);
    addSet->setToolTip(QStringLiteral("Click here to add a new custom field label library entry"));
    auto *setName = new QLineEdit(w);
    setName->setMaxLength(15);
    if (parentTable) platform::guardText(setName, *parentTable, "name", QStringLiteral("Name"));
    setName->setPlaceholderText(QStringLiteral("Name"));
    // The name box and its Save button appear only while a new set is being named; see adding
    // below.
    setName->hide();
    auto *saveSet = new QPushButton(QStringLiteral("Save"), w);
    saveSet->hide();
    auto *deleteSet = new QPushButton(QStringLiteral("Delete Selected"), w);
    auto *useSet = new QPushButton(QStringLiteral("Use Selected"), w);
    for (QWidget *b : std::initializer_list<QWidget *>{addSet, setName, saveSet, deleteSet, useSet})
        libButtons->addWidget(b);
    libButtons->addStretch();
    auto *libBox = new QGroupBox(QStringLiteral("Field Label Library"), w);
    auto *libLayout = new QHBoxLayout(libBox);
    libLayout->addWidget(sets);
    libLayout->addWidget(rowsGrid, 1);
    libLayout->addLayout(libButtons);
    library->addWidget(libBox);
    layout->addLayout(library, 1);
    libBox->setEnabled(parentTable && childTable && labels);
    // The lambdas that follow dereference these tables without a test, so none is connected unless
    // all three exist. The library box is still shown, but disabled.
    if (!parentTable || !childTable || !labels) return w;

    // The lambdas outlive this method and capture by value. Shared pointers make their copies
    // refer to the same two lists: the sets in list order and the rows of the set on display.
    auto setList = std::make_shared<std::vector<CaptionSet>>();
    auto rowList = std::make_shared<std::vector<CaptionRow>>();
    // Shows the captions of the set at this list position. A position outside the list, such as
    // the -1 of an empty one, just leaves the grid empty.
    auto showRows = [=](int at) {
        // Filling cells emits cellChanged, whose handler writes captions to the table, so the grid
        // must be silent until the rows are in.
        const QSignalBlocker block(rowsGrid);
        rowsGrid->setRowCount(0);
        rowList->clear();
        if (at < 0 || at >= int(setList->size())) return;
        const CaptionSet &set = (*setList)[std::size_t(at)];
        if (auto r = captionRows(*childTable, set.pk)) *rowList = *r;
        // The set named "Default", in any case, can be looked at but not edited: its new names
        // lose the editable flag just as the old names do in every set.
        const bool readOnly = set.name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0;
        rowsGrid->setRowCount(int(rowList->size()));
        for (int k = 0; k < int(rowList->size()); ++k) {
            auto *old = new QTableWidgetItem((*rowList)[std::size_t(k)].oldName);
            old->setFlags(old->flags() & ~Qt::ItemIsEditable);
            auto *nw = new QTableWidgetItem((*rowList)[std::size_t(k)].newName);
            if (readOnly) nw->setFlags(nw->flags() & ~Qt::ItemIsEditable);
            rowsGrid->setItem(k, 0, old);
            rowsGrid->setItem(k, 1, nw);
        }
    };
    // Reads the sets again and selects the one with the given key. With keys 4, 7 and 9, asking
    // for 7 selects position 1. A key that is not found gives the first set, and an empty list
    // gives -1.
    auto reloadSets = [=](qint64 select) {
        const QSignalBlocker block(sets);
        sets->clear();
        setList->clear();
        if (auto all = captionSets(*parentTable)) *setList = *all;
        int at = setList->empty() ? -1 : 0;
        for (int k = 0; k < int(setList->size()); ++k) {
            sets->addItem((*setList)[std::size_t(k)].name);
            if ((*setList)[std::size_t(k)].pk == select) at = k;
        }
        sets->setCurrentRow(at);
        // The list's signals are still blocked here, so the rows have to be shown by a direct
        // call.
        showRows(at);
    };
    connect(sets, &QListWidget::currentRowChanged, w, [showRows](int r) { showRows(r); });
    connect(rowsGrid, &QTableWidget::cellChanged, w, [=, this](int row, int column) {
        // Only the new name is stored. The grid row is also the index into rowList, which supplies
        // the record number to write to.
        if (column != 1 || row >= int(rowList->size())) return;
        if (auto st =
                setCaption(*childTable, (*rowList)[std::size_t(row)].recno, rowsGrid->item(row, 1)->text());
            !st)
            failed(st.error());
    });
    // Switches the naming of a new set on or off. The list, the grid and the other buttons are
    // disabled meanwhile, so the selection can't change under the unsaved name.
    auto adding = [=](bool on) {
        for (QWidget *x : std::initializer_list<QWidget *>{sets, rowsGrid, deleteSet, useSet, addSet})
            x->setEnabled(!on);
        setName->setVisible(on);
        saveSet->setVisible(on);
    };
    connect(addSet, &QPushButton::clicked, w, [=] {
        setName->clear();
        adding(true);
        setName->setFocus();
    });
    // There are three outcomes: an error, success without a key, and success with the key of the
    // new set. The first two return with the name box still open, so the user can try again; the
    // last closes it and selects the new set.
    connect(saveSet, &QPushButton::clicked, w, [=, this] {
        auto pk = addCaptionSet(*parentTable, *childTable, setName->text(), ui_);
        if (!pk) return failed(pk.error());
        if (!pk->has_value()) return;  // a name is needed first
        adding(false);
        reloadSets(**pk);
    });
    connect(deleteSet, &QPushButton::clicked, w, [=, this] {
        const int at = sets->currentRow();
        if (at < 0 || at >= int(setList->size())) return;
        if (auto st = deleteCaptionSet(*parentTable, *childTable, (*setList)[std::size_t(at)], ui_); !st)
            failed(st.error());
        // setList still holds the sets as they were before the deletion. If its first set is the
        // one just deleted, the key is no longer found and reloadSets falls back to the new first
        // set.
        reloadSets(setList->empty() ? 0 : (*setList)[0].pk);
    });
    connect(useSet, &QPushButton::clicked, w, [=, this] {
        const int at = sets->currentRow();
        if (at < 0 || at >= int(setList->size())) return;
        if (auto st = useCaptionSet(*childTable, (*setList)[std::size_t(at)].pk, *labels, ui_); !st)
            return failed(st.error());
        // The set was written to the table, not to the boxes, so each box is read again. setText
        // emits no editingFinished, so this doesn't write the labels a second time.
        for (std::size_t k = 0; k < boxes.size(); ++k)
            boxes[k]->setText(store::firstRecordText(labels, objects::labelFields()[k].field));
    });
    reloadSets(0);
    return w;
}

// The grid lists the tasks and the form below edits the selected one. Selecting a row loads the
// form through show; Save and Delete go from the grid row to its record number and then rebuild
// the grid with reload.
QWidget *SetupPage::todoTab()
{
    xbase::Table *todo = open_.table("todo");
    auto *w = new QWidget(this);
    auto *layout = new QVBoxLayout(w);
    auto *grid = new QTableWidget(0, 5, w);
    grid->setHorizontalHeaderLabels({QStringLiteral("To Do"), QStringLiteral("Owner"),
                                     QStringLiteral("Due Date"), QStringLiteral("Status"),
                                     QStringLiteral("Text")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);

    auto *form = new QFormLayout;
    auto *name = new QLineEdit(w);
    name->setMaxLength(10);
    auto *owner = new QLineEdit(w);
    owner->setMaxLength(50);
    auto *due = new platform::DateBox(w);
    auto *status = new QComboBox(w);
    status->addItems({QStringLiteral("Complete"), QStringLiteral("On Hold"), QStringLiteral("In Progress"),
                      QStringLiteral("Not Complete"), QStringLiteral("Other")});
    auto *textBox = new QPlainTextEdit(w);
    textBox->setMaximumHeight(70);
    if (todo) {
        platform::guardText(name, *todo, "todoname", QStringLiteral("To Do"));
        platform::guardText(owner, *todo, "owner", QStringLiteral("Owner"));
        platform::guardText(textBox, *todo, "todo", QStringLiteral("Text"));
    }
    form->addRow(QStringLiteral("To Do"), name);
    form->addRow(QStringLiteral("Owner"), owner);
    form->addRow(QStringLiteral("Due Date"), due);
    form->addRow(QStringLiteral("Status"), status);
    form->addRow(QStringLiteral("Text"), textBox);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add New"), w);
    auto *save = new QPushButton(QStringLiteral("Save"), w);
    auto *del = new QPushButton(QStringLiteral("Delete"), w);
    auto *report = new QPushButton(QStringLiteral("Tasks Report"), w);
    connect(report, &QPushButton::clicked, w, [this, w] {
        reports::showReport(reports::todoReport(open_), QStringLiteral("To Do Report"), ui_, w);
    });
    buttons->addWidget(report);
    buttons->addStretch();
    for (QPushButton *b : {add, save, del}) buttons->addWidget(b);
    layout->addLayout(buttons);
    w->setEnabled(todo != nullptr);
    if (!todo) return w;

    // Maps grid rows to records: row k shows record number recnos[k]. reload rebuilds both
    // together, which keeps them in step.
    auto recnos = std::make_shared<std::vector<std::uint32_t>>();
    // Rebuilds the grid, selects the row of the given record and returns that row, or -1 if it
    // isn't there. With records 2, 5 and 6, selecting 5 returns 1. Passing 0 selects nothing,
    // because no record has that number.
    auto reload = [todo, grid, recnos](std::uint32_t select) {
        recnos->clear();
        // Lasts until the lambda returns, so selecting the row below doesn't load the form. A
        // caller that wants the form filled has to call show itself.
        const QSignalBlocker block(grid);
        grid->setRowCount(0);
        int at = -1;
        if (todo->goTop()) {
            while (!todo->eof()) {
                store::RecordReader r(*todo);
                const int row = grid->rowCount();
                grid->insertRow(row);
                const QDate d = r.date("date").value_or({});
                // simplified() folds the line breaks of the task text into blanks, so it fits on
                // one grid line; the form gets the full text from show.
                const QStringList cells = {
                    r.text("todoname").value_or({}).trimmed(), r.text("owner").value_or({}).trimmed(),
                    d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString(),
                    r.text("status").value_or({}).trimmed(), r.text("todo").value_or({}).simplified()};
                for (int c = 0; c < cells.size(); ++c) grid->setItem(row, c, new QTableWidgetItem(cells[c]));
                recnos->push_back(todo->recno());
                if (todo->recno() == select) at = row;
                if (!todo->skip(1)) break;
            }
        }
        grid->resizeColumnsToContents();
        if (at >= 0) grid->selectRow(at);
        return at;
    };
    // Loads the record behind a grid row into the form. It does nothing for a row outside the
    // list, such as the -1 of no selection, or when the record can't be reached.
    auto show = [=](int row) {
        if (row < 0 || row >= int(recnos->size()) || !todo->go((*recnos)[std::size_t(row)])) return;
        store::RecordReader r(*todo);
        name->setText(r.text("todoname").value_or({}).trimmed());
        owner->setText(r.text("owner").value_or({}).trimmed());
        const QDate d = r.date("date").value_or({});
        due->setDate(d);
        // A status from elsewhere is kept as it is, not replaced by the first of the list.
        const QString current = r.text("status").value_or({}).trimmed();
        if (status->findText(current) < 0) status->addItem(current);
        status->setCurrentText(current);
        textBox->setPlainText(r.text("todo").value_or({}));
    };
    connect(grid, &QTableWidget::currentCellChanged, w, [show](int row) { show(row); });
    connect(add, &QPushButton::clicked, w, [this, todo, reload, show, name] {
        // The new task is stored at once with nothing but a status; its other fields are filled in
        // the form and stored by Save.
        if (auto st = store::RecordWriter(*todo).text("status", QStringLiteral("Not Complete")).append(); !st)
            return failed(st.error());
        // Relies on the append leaving the table on the new record. The number is read before
        // reload starts to move through the table.
        show(reload(todo->recno()));
        name->setFocus();
    });
    connect(save, &QPushButton::clicked, w, [=, this] {
        const int row = grid->currentRow();
        if (row < 0 || row >= int(recnos->size())) return;
        // The walk in reload leaves the table elsewhere, so the task's own record must be sought
        // first; a failure here stops the save before a wrong record is written.
        if (auto st = todo->go((*recnos)[std::size_t(row)]); !st) return failed(st.error());
        const QDate d = due->date();
        if (auto st = store::RecordWriter(*todo)
                          .text("todoname", name->text())
                          .text("owner", owner->text())
                          .date("date", d)
                          .text("status", status->currentText())
                          .text("todo", textBox->toPlainText())
                          .replace();
            !st)
            return failed(st.error());
        // The number is copied into reload's parameter before reload empties the vector it comes
        // from. The form isn't loaded again, as it already holds what was saved.
        reload((*recnos)[std::size_t(row)]);
    });
    connect(del, &QPushButton::clicked, w, [=, this] {
        const int row = grid->currentRow();
        if (row < 0 || row >= int(recnos->size())) return;
        // Asked before the table is moved or changed, so a refusal leaves everything as it was.
        if (!ui_.ask(QStringLiteral("Delete this To Do?"), QStringLiteral("To Do"), 1)) return;
        if (auto st = todo->go((*recnos)[std::size_t(row)]); !st) return failed(st.error());
        if (auto st = todo->markDeleted(); !st) return failed(st.error());
        // The deleted task can't be selected again, so the grid is rebuilt without a selection and
        // the first remaining task, if any, is chosen and loaded.
        reload(0);
        if (!recnos->empty()) {
            grid->selectRow(0);
            show(0);
        }
    });
    // Opens the tab with the first task selected and in the form; with no tasks the form stays
    // empty.
    reload(0);
    if (!recnos->empty()) {
        grid->selectRow(0);
        show(0);
    }
    return w;
}

}  // namespace workspace
