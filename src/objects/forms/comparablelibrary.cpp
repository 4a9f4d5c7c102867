/*
 * Shows a list of comparables in a grid, with the picture and full description of the selected one
 * beside it, and lets the user search it, print one entry or copy it to an object of the open
 * appraisal. The grid is filled once from entries_ and never sorted, so a row number doubles as an
 * index into entries_; searching, printing and copying rely on that. Navigation and search results
 * go through go(), which moves the current cell and refreshes the side panel through show().
 */
#include "objects/forms/comparablelibrary.h"
#include "objects/comparableprint.h"
#include "objects/forms/comparablespage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "reportengine/forms/previewwindow.h"
#include "xbase/table.h"

namespace objects {

// The form takes over the entries, while open and ui are kept as references and must outlive it.
// The body reads entries_, because the parameter has been moved from by then.
ComparableLibraryForm::ComparableLibraryForm(std::vector<LibraryEntry> entries,
                                             appraisals::OpenAppraisal &open, platform::Ui &ui,
                                             bool ownNumbering, QWidget *parent)
    : QDialog(parent), entries_(std::move(entries)), open_(open), ui_(ui), ownNumbering_(ownNumbering)
{
    setWindowTitle(QStringLiteral("All Comparables"));
    resize(1000, 600);
    auto *lay = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("This screen is a list of all comparables from all appraisals.  You can use "
                       "this to locate a previous comparable from any appraisal."),
        this);
    intro->setWordWrap(true);
    lay->addWidget(intro);
    auto *body = new QHBoxLayout;
    grid_ = new QTableWidget(int(entries_.size()), 8, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Appraisal ID"), QStringLiteral("Object ID"),
                                      QStringLiteral("Own Object ID"), QStringLiteral("Name"),
                                      QStringLiteral("Description"), QStringLiteral("Value Type"),
                                      QStringLiteral("Value"), QStringLiteral("Date")});
    grid_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // The 0 belongs to the Description column: it is skipped below because that column stretches
    // over the space the others leave.
    const int widths[] = {100, 70, 90, 150, 0, 90, 90, 80};
    for (int c = 0; c < 8; ++c)
        if (widths[c]) grid_->setColumnWidth(c, widths[c]);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < int(entries_.size()); ++row) {
        const LibraryEntry &e = entries_[std::size_t(row)];
        // The order must match the header labels; the alignment below picks Object ID and Value by
        // their positions 1 and 6. The description is flattened to one line here, while the side
        // panel shows it as stored. An invalid date gives an empty cell.
        const QStringList cells = {
            e.appraisal,
            QString::number(e.id),
            e.idOwn,
            e.name,
            e.desc.simplified(),
            e.valuetype,
            e.value.toDisplay(),
            e.date.isValid() ? e.date.toString(QStringLiteral("MM/dd/yyyy")) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 1 || c == 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(row, c, item);
        }
    }
    // Clicks and arrow keys reach the side panel through this signal. show() uses picture_ and
    // description_, which are created further down, so no cell may become current before they
    // exist.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) { show(row); });
    body->addWidget(grid_, 1);
    auto *side = new QVBoxLayout;
    picture_ = new images::PictureSlot(QSize(240, 180), this);
    side->addWidget(picture_);
    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    description_->setMaximumWidth(240);
    side->addWidget(description_, 1);
    body->addLayout(side);
    lay->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    // Appends to the row, so the order of the calls is the order on screen. The helper borrows
    // locals and is used only inside the constructor; the slots given to it run later and
    // therefore capture just this.
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("First"), [this] { first(); });
    button(QStringLiteral("Previous"), [this] { previous(); });
    button(QStringLiteral("Next"), [this] { next(); });
    button(QStringLiteral("Last"), [this] { last(); });
    button(QStringLiteral("Print"), [this] {
        // The current entry on its own, through the preview (which prints to a chosen printer).
        const int row = current();
        if (row < 0 || std::size_t(row) >= entries_.size()) return;
        reports::showReport(objects::oneComparableReport(open_.root / "reports", entries_[std::size_t(row)]),
                            QStringLiteral("Comparable"), ui_, this);
    });
    button(QStringLiteral("Copy to Object"), [this] { copyToObject(); });
    button(QStringLiteral("Search"), [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, QStringLiteral("Search for comparables by word or phrase"),
            QStringLiteral("Search for comparables by word or phrase"), QLineEdit::Normal, QString(), &ok);
        if (ok) search(text);
    });
    buttons->addStretch();
    button(QStringLiteral("Close"), [this] { accept(); });
    lay->addLayout(buttons);
    // This comes last because it fills the side panel. Without entries nothing becomes current and
    // current() stays at -1.
    if (!entries_.empty()) go(0);
}

int ComparableLibraryForm::current() const
{
    return grid_->currentRow();
}

void ComparableLibraryForm::go(int row)
{
    // Rows out of range are ignored, so first() and last() can call this on an empty grid, where
    // they pass 0 and -1.
    if (row < 0 || row >= grid_->rowCount()) return;
    grid_->setCurrentCell(row, 0);
    // Setting the cell that is already current emits no signal, so the panel is refreshed here as
    // well.
    show(row);
}

void ComparableLibraryForm::show(int row)
{
    if (row < 0 || row >= int(entries_.size())) {
        picture_->showPicture(QString(), QString());
        description_->clear();
        return;
    }
    const LibraryEntry &e = entries_[std::size_t(row)];
    picture_->showPicture(e.image, QString());
    description_->setText(e.desc);
}

void ComparableLibraryForm::first()
{
    // Both row 0 and -1 (nothing current) give the notice, but go(0) still runs, so the first row
    // becomes current in either case.
    if (current() <= 0) ui_.notice(QStringLiteral("You are on the first comparable"), 1);
    go(0);
}

void ComparableLibraryForm::previous()
{
    if (current() <= 0) {
        ui_.notice(QStringLiteral("You are on the first comparable"), 1);
        return;
    }
    go(current() - 1);
}

void ComparableLibraryForm::next()
{
    // With three rows the notice starts at row 2. When there are rows but none is current, -1
    // passes the test and go(0) selects the first; on an empty grid -1 >= -1 gives the notice.
    if (current() >= grid_->rowCount() - 1) {
        ui_.notice(QStringLiteral("You are on the last comparable..."), 1);
        return;
    }
    go(current() + 1);
}

void ComparableLibraryForm::last()
{
    if (current() >= grid_->rowCount() - 1)
        ui_.notice(QStringLiteral("You are on the last comparable..."), 1);
    go(grid_->rowCount() - 1);
}

bool ComparableLibraryForm::search(const QString &text)
{
    // The result holds indexes into entries_, which are also grid rows. One match is selected
    // directly and several open a chooser. The return value says whether anything matched, so it
    // is true even when the chooser is cancelled.
    const auto found = searchComparableLibrary(entries_, text);
    if (found.empty()) {
        ui_.notice(QStringLiteral("No Matches Found........"), 3);
        return false;
    }
    if (found.size() == 1) {
        go(int(found.front()));
        return true;
    }
    // The matches, with the description and picture of the one selected.
    QDialog pick(this);
    pick.setWindowTitle(QStringLiteral("Search for comparables by word or phrase"));
    pick.resize(760, 420);
    auto *lay = new QHBoxLayout(&pick);
    auto *list = new QTableWidget(int(found.size()), 3, &pick);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("Appraisal ID"), QStringLiteral("Object ID"), QStringLiteral("Name")});
    list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < int(found.size()); ++i) {
        const LibraryEntry &e = entries_[found[std::size_t(i)]];
        list->setItem(i, 0, new QTableWidgetItem(e.appraisal));
        list->setItem(i, 1, new QTableWidgetItem(QString::number(e.id)));
        list->setItem(i, 2, new QTableWidgetItem(e.name));
    }
    auto *side = new QVBoxLayout;
    auto *pic = new images::PictureSlot(QSize(200, 150), &pick);
    auto *desc = new QLabel(&pick);
    desc->setWordWrap(true);
    desc->setMaximumWidth(200);
    side->addWidget(pic);
    side->addWidget(desc, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &pick);
    connect(box, &QDialogButtonBox::accepted, &pick, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &pick, &QDialog::reject);
    side->addWidget(box);
    // Row i of the chooser stands for entries_[found[i]]: with found = {3, 8}, its row 1 leads to
    // grid row 8. The locals captured by reference stay alive while exec() runs. The connection
    // precedes setCurrentCell(0, 0) so that the first match is shown at once.
    connect(list, &QTableWidget::currentCellChanged, &pick, [&](int row) {
        if (row < 0) return;
        const LibraryEntry &e = entries_[found[std::size_t(row)]];
        pic->showPicture(e.image, QString());
        desc->setText(e.desc);
    });
    connect(list, &QTableWidget::cellDoubleClicked, &pick, &QDialog::accept);
    lay->addWidget(list, 1);
    lay->addLayout(side);
    list->setCurrentCell(0, 0);
    if (pick.exec() == QDialog::Accepted && list->currentRow() >= 0)
        go(int(found[std::size_t(list->currentRow())]));
    return true;
}

void ComparableLibraryForm::copyToObject()
{
    const int row = current();
    xbase::Table *object = open_.table("object");
    if (row < 0 || !object) return;
    // The target is the serialno of the chosen object, not a record number; nothing comes back
    // when the choice is cancelled.
    const auto target = pickObject(*object, ownNumbering_, QStringLiteral("Copy to Object"), QString(), this);
    if (!target) return;
    auto r = copyLibraryEntry(open_, entries_[std::size_t(row)], *target);
    if (!r) {
        ui_.failure(r.error(), windowTitle());
        return;
    }
    ui_.notice(QStringLiteral("Copy complete....."), 1);
}

}  // namespace objects
