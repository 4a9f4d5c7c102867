/*
 * Lists the comparables of the current object in an editable grid and writes each edited cell
 * straight to its record, with buttons to add, delete and copy comparables and to attach pictures
 * and documents. The Name cell of a row carries the record number, and the actions find their
 * record through it, not through the row. load() rebuilds the grid; loading_ keeps the cell
 * signals raised meanwhile from being taken for edits. Dialogs and other reads may move the
 * comparable table, so methods go to their record again before writing. The object chooser and the
 * size-limited description editor are here too.
 */
#include "objects/forms/comparablespage.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/forms/picturedialogs.h"
#include "images/pictures.h"
#include "objects/comparables.h"
#include "objects/objects.h"
#include "platform/forms/fieldguard.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Table;

namespace {

// Grid column numbers. Their order must match the header labels set in the constructor, and
// write() chooses the field to store by them.
enum Column { Name, Order, Description, PriceType, Price, Date, Print };
// Used both to show a date and to parse an edited one, so a date the grid displays can be read
// back unchanged.
const QString kDateFormat = QStringLiteral("MM/dd/yyyy");

}  // namespace

// ---- the object list of a copy

std::optional<qint64> pickObject(Table &object, bool ownNumbering, const QString &title, const QString &note,
                                 QWidget *parent)
{
    // Lists the objects by walking the table in its current order, so a filter on that table
    // narrows the choice as well. Returns the serialno of the chosen object.
    QDialog pick(parent);
    pick.setWindowTitle(title);
    auto *lay = new QVBoxLayout(&pick);
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, &pick);
        label->setWordWrap(true);
        lay->addWidget(label);
    }
    auto *list = new QListWidget(&pick);
    // The walk moves the table, so its position is kept here and restored afterwards.
    const std::uint32_t at = object.recno();
    std::vector<std::tuple<QString, qint64, QString>> objects;  // sort text, serial, shown
    if (object.goTop()) {
        while (!object.eof()) {
            store::RecordReader r(object);
            const qint64 id = r.integer("id").value_or(0);
            const QString own = r.text("id_own").value_or({}).trimmed();
            const QString shown = (ownNumbering ? own : QString::number(id)) + QStringLiteral("  ") +
                                  r.text("idxentry").value_or({}).trimmed();
            // The key is compared as text, so a plain id is padded with zeros to ten digits: 9
            // becomes 0000000009 and sorts before 0000000010, where bare "9" would follow "10".
            // Own IDs are compared as they are.
            objects.emplace_back(ownNumbering ? own : QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')),
                                 r.integer("serialno").value_or(0), shown);
            if (!object.skip(1)) break;
        }
    }
    // A table that stood past its last record has no record to return to, hence the range test.
    if (at >= 1 && at <= object.recordCount()) (void)object.go(at);
    // Tuples compare the sort text first and then the serial, so objects with equal own IDs still
    // come in a fixed order.
    std::stable_sort(objects.begin(), objects.end());
    for (const auto &[key, serial, shown] : objects) {
        auto *item = new QListWidgetItem(shown, list);
        item->setData(Qt::UserRole, serial);
    }
    lay->addWidget(list, 1);
    auto *box = new QDialogButtonBox(&pick);
    box->addButton(QStringLiteral("Copy"), QDialogButtonBox::AcceptRole);
    box->addButton(QDialogButtonBox::Cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, &pick, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &pick, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &pick, &QDialog::accept);
    lay->addWidget(box);
    // Pressing Copy with no entry current counts as a cancel.
    if (pick.exec() != QDialog::Accepted || !list->currentItem()) return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toLongLong();
}

// ---- the description editor

bool LimitedTextEdit::pasteText(const QString &text)
{
    // The selected text is passed too, because the paste replaces it and its length comes free. An
    // empty answer means the text fits; otherwise the whole paste is refused and nothing is cut to
    // size.
    const QString refusal = comparablePasteRefusal(int(toPlainText().size()), int(text.size()),
                                                   int(textCursor().selectedText().size()));
    if (!refusal.isEmpty()) {
        ui_.message({refusal, QStringLiteral("Text too large"), platform::Icon::Exclamation,
                     platform::Buttons::Ok, 0, 0});
        return false;
    }
    insertPlainText(text);
    return true;
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Qt brings both pasted and dropped content through here, so both meet the limit. Only plain
    // text is taken; content without text is ignored.
    if (source && source->hasText()) (void)pasteText(source->text());
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *e)
{
    // Typing stops at the limit too.
    const bool adds =
        !e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier);
    // A character typed over a selection replaces it and cannot lengthen the text, so it passes
    // even at the limit. Keys without printable text, such as Backspace and the arrows, also pass.
    if (adds && textCursor().selectedText().isEmpty() && toPlainText().size() >= kComparableDescriptionLimit)
        return;
    QPlainTextEdit::keyPressEvent(e);
}

ComparableDescriptionDialog::ComparableDescriptionDialog(const QString &text, platform::Ui &ui,
                                                         QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Comparable Description"));
    resize(640, 420);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("1500 characters max."), this));
    edit_ = new LimitedTextEdit(ui, this);
    platform::guardText(edit_,
                        platform::catalogueLimit("comparable", "desc", QStringLiteral("The description")));
    // setPlainText() goes through neither the paste nor the key check, so the limit is applied to
    // the initial text here.
    edit_->setPlainText(text.left(kComparableDescriptionLimit));
    lay->addWidget(edit_, 1);
    // This is the only button; leaving the dialog with Escape or the window's close button rejects
    // it, and editDescription() then stores nothing.
    auto *save = new QPushButton(QStringLiteral("Save && Close"), this);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save);
    lay->addLayout(row);
}

// ---- the page

ComparablesPage::ComparablesPage(appraisals::OpenAppraisal &open, platform::Ui &ui, const QString &appraiser,
                                 bool ownNumbering, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui), appraiser_(appraiser), ownNumbering_(ownNumbering)
{
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Comparable List Click to view"), this));
    grid_ = new QTableWidget(0, 7, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Comparable Name"), QStringLiteral("Print Order"),
                                      QStringLiteral("Description (Double click to edit)"),
                                      QStringLiteral("Price Type"), QStringLiteral("Price"),
                                      QStringLiteral("Date"), QStringLiteral("Print?")});
    grid_->setColumnWidth(Name, 140);
    grid_->setColumnWidth(Order, 80);
    grid_->setColumnWidth(Description, 260);
    grid_->setColumnWidth(PriceType, 100);
    grid_->setColumnWidth(Price, 100);
    grid_->setColumnWidth(Date, 90);
    grid_->setColumnWidth(Print, 50);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setMinimumWidth(300);
    // cellChanged is raised by setItem() and setText() as well as by the user, so without the
    // loading_ test filling the grid would write every cell back.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!loading_) write(row, column);
    });
    if (Table *comps = open_.table("comparable")) {
        platform::guardColumn(grid_, Name,
                              platform::fieldLimit(*comps, "name", QStringLiteral("Comparable Name")));
        platform::guardColumn(grid_, PriceType,
                              platform::fieldLimit(*comps, "valuetype", QStringLiteral("Price Type")));
    }
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == Description) editDescription(row);
    });
    // While load() rebuilds the rows the current cell changes in passing; load() calls
    // showPicture() itself once the grid is complete.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        if (!loading_) showPicture();
    });
    left->addWidget(grid_, 1);

    // Two rows of buttons: the page fits the workspace window.
    auto *buttons = new QGridLayout;
    auto place = [&](QPushButton *b) {
        // Three buttons to a row, in order of creation: the fourth has n = 3 and lands in row 1,
        // column 0.
        const int n = int(buttons_.size());
        buttons->addWidget(b, n / 3, n % 3);
        buttons_.push_back(b);
    };
    auto make = [&](const QString &text, void (ComparablesPage::*slot)()) {
        auto *b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        place(b);
        return b;
    };
    make(QStringLiteral("Add New Comparable"), &ComparablesPage::add);
    make(QStringLiteral("Delete Comparable"), &ComparablesPage::removeCurrent);
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    // Edits are written cell by cell as they are made, so Save stores nothing of its own: it reads
    // the list again and emits changed().
    connect(save, &QPushButton::clicked, this, [this] {
        load();
        emit changed();
    });
    place(save);
    make(ownNumbering_ ? QStringLiteral("Co&py to Other Item") : QStringLiteral("Co&py to Other Object"),
         &ComparablesPage::copyToObject);
    make(QStringLiteral("Attach Document"), &ComparablesPage::attachDocument);
    make(QStringLiteral("Delete Document"), &ComparablesPage::deleteDocument);
    // Column 3 lies past the buttons and takes the spare width, which keeps them together on the
    // left.
    buttons->setColumnStretch(3, 1);
    left->addLayout(buttons);
    lay->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    picture_ = new images::PictureSlot(QSize(200, 150), this);
    connect(picture_, &images::PictureSlot::dropped, this, [this](const QString &p) { attachPicture(p); });
    connect(picture_, &images::PictureSlot::clicked, this, [this] {
        // The viewer opens only for a picture that is set and whose file the slot has found.
        if (picture_->path().isEmpty() || picture_->missing()) return;
        images::PictureViewer view(picture_->path(), QStringLiteral("View Comparable Image"), this);
        view.exec();
    });
    right->addWidget(picture_);
    auto *addPicture = new QPushButton(QStringLiteral("Add Picture"), this);
    connect(addPicture, &QPushButton::clicked, this, [this] {
        const auto chosen = ui_.openPicture(QStringLiteral("Select Picture"), images::pictureFolder(open_),
                                            QStringLiteral("Attach"));
        // A cancelled choice is not stopped here but goes on as an empty path.
        attachPicture(chosen.value_or(QString()));
    });
    auto *deletePicture = new QPushButton(QStringLiteral("Delete Picture"), this);
    connect(deletePicture, &QPushButton::clicked, this, &ComparablesPage::deletePicture);
    // The picture buttons sit outside the button grid but join buttons_, so setEditable() switches
    // them with the others.
    buttons_.push_back(addPicture);
    buttons_.push_back(deletePicture);
    right->addWidget(addPicture);
    right->addWidget(deletePicture);
    document_ = new QLabel(this);
    document_->setWordWrap(true);
    right->addWidget(document_);
    right->addStretch();
    lay->addLayout(right);
}

void ComparablesPage::failed(const xbase::Error &e)
{
    // Returns void so that the void methods can report an error and leave in one statement, return
    // failed(...).
    ui_.failure(e, QStringLiteral("Comparables"));
}

std::uint32_t ComparablesPage::currentRecord() const
{
    const int row = grid_->currentRow();
    // 0 stands for no comparable, as record numbers start at 1. The item test covers a row that
    // has no Name cell yet.
    if (row < 0 || !grid_->item(row, Name)) return 0;
    return grid_->item(row, Name)->data(Qt::UserRole).toUInt();
}

void ComparablesPage::load()
{
    // Cleared first, so that a reload still waiting in the event loop finds its work done and does
    // nothing.
    reloadPending_ = false;
    loading_ = true;
    // The same comparable and column stay current, and the grid where it was scrolled.
    const int keep = grid_->currentRow();
    const int keepColumn = std::max(grid_->currentColumn(), 0);
    // Must be read before setRowCount(0), which removes the cells that hold the record numbers.
    const std::uint32_t keepRecord = currentRecord();
    const int scrolledTo = grid_->horizontalScrollBar()->value();
    grid_->setRowCount(0);
    Table *object = open_.table("object");
    Table *comps = open_.table("comparable");
    // Without a current object the grid stays empty.
    if (object && comps && !object->eof()) {
        std::vector<std::pair<qint64, std::uint32_t>> rows;  // by print order
        // The record numbers are gathered first, and each record is then visited just to read its
        // print order; the rows are built in a second pass, once the order is known.
        for (std::uint32_t r : recordsWith(*comps, "serialno", serialOf(*object)))
            if (comps->go(r)) rows.emplace_back(store::RecordReader(*comps).integer("order").value_or(0), r);
        // Pairs compare by print order and then by record number: records 9, 7 and 5 with orders
        // 1, 1 and 2 come out as 7, 9, 5.
        std::stable_sort(rows.begin(), rows.end());
        for (const auto &[order, rec] : rows) {
            if (!comps->go(rec)) continue;
            store::RecordReader r(*comps);
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            const QString name = r.text("name").value_or({}).trimmed();
            auto *nameItem = new QTableWidgetItem(name.isEmpty() ? QStringLiteral("No Name") : name);
            // currentRecord(), write() and editDescription() depend on this number, so each row
            // needs its Name cell with it.
            nameItem->setData(Qt::UserRole, rec);
            grid_->setItem(row, Name, nameItem);
            auto *orderItem = new QTableWidgetItem(QString::number(order));
            orderItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(row, Order, orderItem);
            auto *desc = new QTableWidgetItem(r.text("desc").value_or({}).simplified());
            desc->setFlags(desc->flags() & ~Qt::ItemIsEditable);  // the editor opens on a double click
            grid_->setItem(row, Description, desc);
            grid_->setItem(row, PriceType, new QTableWidgetItem(r.text("valuetype").value_or({}).trimmed()));
            auto *price =
                new QTableWidgetItem(QStringLiteral("$") + r.money("value").value_or(Money()).toDisplay());
            price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(row, Price, price);
            const QDate d = r.date("date").value_or(QDate());
            grid_->setItem(row, Date,
                           new QTableWidgetItem(d.isValid() ? d.toString(kDateFormat) : QString()));
            auto *print = new QTableWidgetItem;
            print->setFlags((print->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            print->setCheckState(r.logical("print").value_or(false) ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(row, Print, print);
        }
    }
    if (grid_->rowCount() > 0) {
        // The old row is the fallback when the kept record is gone: after deleting the last of
        // five, row 4 is clamped to 3. With no earlier row, -1 becomes 0. The loop below prefers
        // the row that still holds the kept record.
        int row = std::clamp(keep, 0, grid_->rowCount() - 1);
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (keepRecord && grid_->item(r, Name)->data(Qt::UserRole).toUInt() == keepRecord) row = r;
        grid_->setCurrentCell(row, keepColumn);
    }
    // Done after setCurrentCell(), which may itself scroll the grid to bring the cell into view.
    grid_->horizontalScrollBar()->setValue(scrolledTo);
    loading_ = false;
    showPicture();
    setEditable(editable_);
}

void ComparablesPage::setEditable(bool on)
{
    // Remembered because load() and showPicture() call this again with the same value whenever the
    // current row may have changed.
    editable_ = on;
    grid_->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    const bool any = currentRecord() != 0;
    for (QPushButton *b : buttons_) {
        // These two are recognised by their captions, so renaming either button means changing the
        // text here too. The others act on a current comparable: on an editable page with an empty
        // list, only Add and Save are enabled.
        const bool needsRow =
            b->text() != QStringLiteral("Add New Comparable") && b->text() != QStringLiteral("Save");
        b->setEnabled(on && (!needsRow || any));
    }
    picture_->setDropsAllowed(on && any);
}

void ComparablesPage::showPicture()
{
    Table *comps = open_.table("comparable");
    const std::uint32_t rec = currentRecord();
    QString image, document;
    // With no current comparable both texts stay empty, which clears the picture and the document
    // line.
    if (rec && comps && comps->go(rec)) {
        store::RecordReader r(*comps);
        image = r.text("image").value_or({}).trimmed();
        const QByteArray file = r.bytes("file").value_or(QByteArray());
        // Kilobytes are rounded up, so a small attachment never shows as 0 KB: 1 byte gives 1024 /
        // 1024 = 1, and 1025 bytes give 2048 / 1024 = 2.
        if (!file.isEmpty())
            document = QStringLiteral("Attached document: %1 KB").arg((file.size() + 1023) / 1024);
    }
    picture_->showPicture(image, QString());
    document_->setText(document);
    // A change of row can change whether there is a current comparable, and with it which buttons
    // apply.
    setEditable(editable_);
}

void ComparablesPage::write(int row, int column)
{
    Table *comps = open_.table("comparable");
    auto *nameItem = grid_->item(row, Name);
    if (!comps || !nameItem) return;
    // The record comes from the edited row, which need not be the current one.
    const std::uint32_t rec = nameItem->data(Qt::UserRole).toUInt();
    if (auto st = comps->go(rec); !st) return failed(st.error());
    store::RecordWriter w(*comps);
    const QString text = grid_->item(row, column) ? grid_->item(row, column)->text().trimmed() : QString();
    switch (column) {
        case Name:
            w.text("name", text == QStringLiteral("No Name") ? QString() : text);
            break;
        case Order:
            // Text that is not a whole number converts to 0, which sorts ahead of the positive
            // print orders.
            w.integer("order", text.toLongLong());
            break;
        case PriceType:
            w.text("valuetype", text);
            break;
        case Price: {
            QString amount = text;
            // The grid shows amounts with a leading dollar sign, so one is removed before parsing:
            // "$950" is parsed as "950". An emptied cell counts as 0.
            if (amount.startsWith(QLatin1Char('$'))) amount.remove(0, 1);
            auto m = Money::parse(amount.isEmpty() ? QStringLiteral("0") : amount);
            if (!m) {
                ui_.message({QStringLiteral("\"%1\" is not an amount.").arg(text), QStringLiteral("Price"),
                             platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
                reloadLater();
                return;
            }
            w.money("value", *m);
            break;
        }
        case Date: {
            const QDate d = QDate::fromString(text, kDateFormat);
            // An empty text is accepted and passes an invalid date to the writer; any other text
            // must match the format, or the message appears and the stored date is shown again.
            if (!text.isEmpty() && !d.isValid()) {
                ui_.message({QStringLiteral("\"%1\" is not a date (MM/DD/YYYY).").arg(text),
                             QStringLiteral("Date"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                             0});
                reloadLater();
                return;
            }
            w.date("date", d);
            break;
        }
        case Print:
            w.logical("print", grid_->item(row, Print)->checkState() == Qt::Checked);
            break;
        default:
            // The Description column ends here without a write; its text is stored by
            // editDescription(), as the cell holds only a flattened form of it.
            return;
    }
    if (auto st = w.replace(); !st) {
        failed(st.error());
        reloadLater();  // the grid shows what the comparable holds
        return;
    }
    // setText() raises cellChanged again, and loading_ keeps that from running write() a second
    // time. The amount is read back from the record, so the cell shows the form in which it was
    // stored.
    if (column == Price) {
        // Written as stored, in place: the grid stays where it is.
        loading_ = true;
        grid_->item(row, Price)
            ->setText(QStringLiteral("$") +
                      store::RecordReader(*comps).money("value").value_or(Money()).toDisplay());
        loading_ = false;
    }
    if (column == Order) reloadLater();  // sorted again by print order
    // Of the cell edits only the print mark emits changed() from here.
    if (column == Print) emit changed();
}

void ComparablesPage::reloadLater()
{
    // Not while the grid is still closing the editor that made the change.
    if (reloadPending_) return;
    // Several requests before the event loop runs again are served by a single load(). The flag is
    // tested again in the timer, because a direct load() in between clears it. The timer is bound
    // to this page and lapses if the page is destroyed first.
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (reloadPending_) load();
    });
}

void ComparablesPage::add()
{
    auto r = addComparable(open_);
    if (!r) return failed(r.error());
    // Record number 0 means that nothing was added and no error arose, so the grid is left alone.
    if (!*r) return;
    load();
    // The new row's place depends on its print order, so it is looked up by record number after
    // the reload.
    for (int row = 0; row < grid_->rowCount(); ++row)
        if (grid_->item(row, Name)->data(Qt::UserRole).toUInt() == *r) {
            grid_->setCurrentCell(row, Name);
            grid_->setFocus();
            grid_->editItem(grid_->item(row, Name));  // the focus in the name
        }
    emit changed();
}

void ComparablesPage::removeCurrent()
{
    const std::uint32_t rec = currentRecord();
    if (!rec) return;
    // The reload keeps a neighbouring row current when the record is gone. It runs after any
    // result that is not an error.
    auto r = deleteComparable(open_, rec, appraiser_, ui_);
    if (!r) return failed(r.error());
    load();
    emit changed();
}

void ComparablesPage::editDescription(int row)
{
    Table *comps = open_.table("comparable");
    if (!comps || !grid_->item(row, Name)) return;
    const std::uint32_t rec = grid_->item(row, Name)->data(Qt::UserRole).toUInt();
    if (!comps->go(rec)) return;
    ComparableDescriptionDialog dialog(store::RecordReader(*comps).text("desc").value_or({}), ui_, this);
    // On a page that is not editable the dialog still opens, for reading the full text; pressing
    // its button then stores nothing.
    dialog.editor()->setReadOnly(!editable_);
    if (dialog.exec() != QDialog::Accepted || !editable_) return;
    // The table may have moved to another record while the dialog was open, so the record is
    // sought again before the write.
    if (auto st = comps->go(rec); !st) return failed(st.error());
    if (auto st = store::RecordWriter(*comps).text("desc", dialog.text()).replace(); !st)
        return failed(st.error());
    load();
}

void ComparablesPage::copyToObject()
{
    const std::uint32_t rec = currentRecord();
    Table *object = open_.table("object");
    if (!rec || !object) return;
    const auto target = pickObject(
        *object, ownNumbering_,
        ownNumbering_ ? QStringLiteral("Copy to Other Item") : QStringLiteral("Copy to Other Object"),
        QStringLiteral("Highlight the object or item  you wish copy this comparable to and click the Copy "
                       "button, or just double click on the object or item you wish to copy to."),
        this);
    if (!target) return;
    auto r = copyComparable(open_, rec, *target);
    if (!r) return failed(r.error());
    ui_.notice(QStringLiteral("Copy complete....."), 1);
    // The object list can include the object shown on this page, so the copy may belong in this
    // very grid.
    load();
    emit changed();
}

void ComparablesPage::attachDocument()
{
    const std::uint32_t rec = currentRecord();
    Table *comps = open_.table("comparable");
    if (!rec || !comps) return;
    const auto file =
        ui_.openFile(QStringLiteral("Locate File to Attach"), QString(),
                     {QStringLiteral("Documents (*.pdf *.doc *.docx *.xls *.xlsx *.jpg *.bmp *.png)")});
    // A cancelled dialog and an empty file name are treated alike.
    if (!file || file->isEmpty()) {
        ui_.notice(QStringLiteral("FileAdd Cancelled...."), 1);
        return;
    }
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly)) {
        ui_.message({QStringLiteral("The file %1 cannot be read.").arg(*file),
                     QStringLiteral("Attach Document"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                     0});
        return;
    }
    if (auto st = comps->go(rec); !st) return failed(st.error());
    // The content of the file is stored in the record and replaces any earlier attachment, so the
    // source file is not needed afterwards.
    if (auto st = store::RecordWriter(*comps).bytes("file", f.readAll()).replace(); !st)
        return failed(st.error());
    showPicture();
}

void ComparablesPage::deleteDocument()
{
    const std::uint32_t rec = currentRecord();
    Table *comps = open_.table("comparable");
    if (!rec || !comps) return;
    if (!ui_.ask(QStringLiteral("Are you sure you want to delete this attachment?"),
                 QStringLiteral("Delete Attachment Confirmation")))
        return;
    if (auto st = comps->go(rec); !st) return failed(st.error());
    // Empty content is how a record without a document looks; showPicture() then leaves the
    // document line blank.
    if (auto st = store::RecordWriter(*comps).bytes("file", QByteArray()).replace(); !st)
        return failed(st.error());
    ui_.notice(QStringLiteral("Attachment Deleted......"), 1);
    showPicture();
}

void ComparablesPage::attachPicture(const QString &path)
{
    const std::uint32_t rec = currentRecord();
    Table *comps = open_.table("comparable");
    if (!rec || !comps) return;
    // Serves both the button and a picture dropped on the slot. The text that comes back, not the
    // path passed in, is what gets stored; no result ends the action with the record unchanged.
    auto checked = images::pictureForAppraisal(open_, path, images::objectLimit(open_), ui_);
    if (!checked) return;
    if (auto st = comps->go(rec); !st) return failed(st.error());
    if (auto st = store::RecordWriter(*comps).text("image", *checked).replace(); !st)
        return failed(st.error());
    showPicture();
}

void ComparablesPage::deletePicture()
{
    const std::uint32_t rec = currentRecord();
    Table *comps = open_.table("comparable");
    if (!rec || !comps) return;
    if (auto st = comps->go(rec); !st) return failed(st.error());
    // Only the reference in the record is emptied; this method does not touch the picture file.
    if (auto st = store::RecordWriter(*comps).text("image", QString()).replace(); !st)
        return failed(st.error());
    showPicture();
}

}  // namespace objects
