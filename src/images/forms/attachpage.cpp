/*
 * Shows the rows of an attachment table and lets the user step through them, add, describe, delete
 * and open files. reload() reads the table into rows_ and the grid, go() makes one row current in
 * row_, the grid and the description box, and the buttons act on that row. The page lists the
 * whole table, or only one object's rows once owner mode is on. setEditing() switches between
 * browsing and typing a description; Save ends the typing and reads the table again.
 */
#include "images/forms/attachpage.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "images/tools.h"
#include "platform/forms/fieldguard.h"
#include "xbase/table.h"

namespace images {

AttachPage::AttachPage(xbase::Table *attach, platform::Ui &ui, QString startFolder, QWidget *parent)
    : QWidget(parent), attach_(attach), ui_(ui), startFolder_(std::move(startFolder))
{
    auto *layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(0, 3, this);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Description"), QStringLiteral("Size")});
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Attachment Description:"), this));
    description_ = new QLineEdit(this);
    description_->setMaxLength(80);
    if (attach_)
        platform::guardText(description_, *attach_, "desc", QStringLiteral("Attachment Description"));
    description_->setReadOnly(true);
    row->addWidget(description_, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    // buttons is captured by reference, so once it points to a new layout below, the same lambda
    // fills the second row.
    auto make = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        buttons->addWidget(b);
        return b;
    };
    auto *first = make(QStringLiteral("First"));
    auto *prev = make(QStringLiteral("Previous"));
    auto *next = make(QStringLiteral("Next"));
    auto *last = make(QStringLiteral("Last"));
    buttons->addStretch();
    layout->addLayout(buttons);
    buttons = new QHBoxLayout;  // the actions on a row of their own: the page fits the narrow workspace
    auto *add = make(QStringLiteral("Add New"));
    auto *edit = make(QStringLiteral("Edit Description"));
    save_ = make(QStringLiteral("Save"));
    auto *del = make(QStringLiteral("Delete"));
    auto *open = make(QStringLiteral("Open File"));
    buttons->addStretch();
    layout->addLayout(buttons);
    // save_ stays out of this list: setEditing() switches it the opposite way.
    others_ = {first, prev, next, last, add, edit, del, open};

    // go() sets row_ itself, so a change to the row already current is left alone.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (r != row_) go(r);
    });
    connect(first, &QPushButton::clicked, this, [this] { go(0); });
    connect(prev, &QPushButton::clicked, this, [this] {
        if (!(ownerMode_ && row_ == 0)) go(std::max(0, row_ - 1));
    });
    connect(prev, &QPushButton::clicked, this, [this] {
        // From the first, round to the last (the object page's attachments).
        if (ownerMode_ && row_ == 0 && !rows_.empty()) go(int(rows_.size()) - 1);
    });
    // On the last row the minimum keeps the place: with 3 rows, min(2, 3) is 2. Without rows it
    // gives go(-1), which clears the description.
    connect(next, &QPushButton::clicked, this, [this] {
        if (ownerMode_ && row_ == int(rows_.size()) - 1 && !rows_.empty())
            ui_.notice(QStringLiteral("You are on the last document..."), 2);
        go(std::min(int(rows_.size()) - 1, row_ + 1));
    });
    connect(last, &QPushButton::clicked, this, [this] { go(int(rows_.size()) - 1); });
    connect(add, &QPushButton::clicked, this, &AttachPage::addNew);
    connect(edit, &QPushButton::clicked, this, [this] {
        if (row_ < 0) return;
        setEditing(true);
        description_->setFocus();
    });
    // The record number is taken from rows_ before reload() clears it. After a failed write the
    // page leaves editing too and shows the stored description again.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (row_ >= 0 && attach_)
            if (auto st = describeAttachment(*attach_, rows_[std::size_t(row_)].recno, description_->text());
                !st)
                failed(st.error());
        setEditing(false);
        reload(row_ >= 0 ? rows_[std::size_t(row_)].recno : 0);
    });
    connect(del, &QPushButton::clicked, this, [this] {
        if (row_ < 0 || !attach_) return;
        if (ownerMode_) {
            if (ui_.message({QStringLiteral("Are you sure you want to delete this attachment?"),
                             QStringLiteral("Delete Attachment Confirmation"), platform::Icon::Question,
                             platform::Buttons::YesNo, 1, 0},
                            {QStringLiteral("Yes-Delete It"), QStringLiteral("No")}) != platform::Answer::Yes)
                return;
        } else if (!ui_.ask(
                       QStringLiteral("Delete the attachment %1?").arg(rows_[std::size_t(row_)].description),
                       QStringLiteral("Delete Attachment"), 1)) {
            return;
        }
        // markDeleted() acts on the current record, so the table is put on the chosen one first.
        // reload() then starts at the first row, as it gets no record number.
        if (auto st = attach_->go(rows_[std::size_t(row_)].recno); !st) return failed(st.error());
        if (auto st = attach_->markDeleted(); !st) return failed(st.error());
        if (ownerMode_) ui_.notice(QStringLiteral("Attachment Deleted"), 1);
        reload();
    });
    connect(open, &QPushButton::clicked, this, [this] {
        if (row_ < 0 || !attach_) return;
        auto content = attachmentContent(*attach_, rows_[std::size_t(row_)].recno);
        if (!content) return failed(content.error());
        // A copy in the temporary folder, named as described, for the desktop to open.
        QString name = QDir::cleanPath(rows_[std::size_t(row_)].description).section(QLatin1Char('/'), -1);
        // Only the last part of the cleaned path is the name: "letters/deed.pdf" gives "deed.pdf".
        // A description that leaves nothing, or only "..", names no file, so a fixed name is used.
        if (name.isEmpty() || name == QLatin1String("..")) name = QStringLiteral("attachment");
        const QString path =
            QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(*content) != content->size()) {
            ui_.message({QStringLiteral("The attachment could not be written to %1").arg(path),
                         QStringLiteral("Attach"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
            return;
        }
        // Closing writes out what is still buffered before another program reads the file.
        f.close();
        // Only pictures, documents and media go to the desktop: an attached program is never started.
        images::openWithDesktop(path, ui_);
    });
    // Without a table the whole page is off, and the buttons that setEditing() enables stay off
    // with it.
    setEnabled(attach_ != nullptr);
    setEditing(false);
    reload();
}

void AttachPage::failed(const xbase::Error &e)
{
    ui_.failure(e, QStringLiteral("Attach"));
}

void AttachPage::addNew()
{
    // In owner mode a new record needs its object's serial number, so no file is asked for before
    // there is one.
    if (!attach_ || (ownerMode_ && !owner_)) return;
    auto added = addAttachment(*attach_, ui_, startFolder_, owner_);
    if (!added) return failed(added.error());
    if (*added) {
        // reload() selects the new row and fills the box with the file's name, so it must run
        // before the box is opened for typing.
        reload(**added);
        // The description is written next; Save ends the entry.
        setEditing(true);
        description_->setFocus();
    }
}

// Calling this with nothing still turns owner mode on, so the list is empty instead of showing the
// whole table. A description being typed is dropped.
void AttachPage::setOwner(std::optional<qint64> serialno)
{
    ownerMode_ = true;
    owner_ = serialno;
    setEditing(false);
    reload();
}

void AttachPage::setObjectTexts()
{
    ownerMode_ = true;
    if (notes_) return;
    notes_ = new QLabel(
        QStringLiteral(
            "Here you can attach Word, Excel, image, or PDF documents to the objects. These documents "
            "are for reference only and do not print with the report.\nTo edit or view a "
            "document, click Open File."),
        this);
    notes_->setWordWrap(true);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, notes_);
}

// A record number, not a row, says what to select: with records 3, 5 and 9, select 5 makes row 1
// current. The default 0 matches no record, so the first row is taken; an empty list gives -1.
void AttachPage::reload(std::uint32_t select)
{
    rows_.clear();
    if (attach_)
        if (!ownerMode_ || owner_)
            if (auto all = attachments(*attach_, owner_)) rows_ = *all;
    // Filling the grid can change its current cell, which would call go() while the rows are half
    // built.
    const QSignalBlocker block(grid_);
    grid_->setRowCount(int(rows_.size()));
    int at = rows_.empty() ? -1 : 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const auto &a = rows_[std::size_t(i)];
        grid_->setItem(i, 0, new QTableWidgetItem(QString::number(a.id)));
        grid_->setItem(i, 1, new QTableWidgetItem(a.description));
        grid_->setItem(i, 2, new QTableWidgetItem(QLocale().formattedDataSize(a.bytes)));
        if (a.recno == select) at = i;
    }
    row_ = -1;
    go(at);
}

void AttachPage::go(int row)
{
    // A row out of range means no current attachment: row_ becomes -1, which the button handlers
    // test before they use rows_.
    if (row < 0 || row >= int(rows_.size())) {
        row_ = -1;
        description_->clear();
        return;
    }
    row_ = row;
    description_->setText(rows_[std::size_t(row)].description);
    const QSignalBlocker block(grid_);
    grid_->selectRow(row);
}

void AttachPage::setEditing(bool editing)
{
    // While a record is edited only "Save" is enabled.
    for (QPushButton *b : others_) b->setEnabled(!editing);
    grid_->setEnabled(!editing);
    save_->setEnabled(editing);
    description_->setReadOnly(!editing);
}

}  // namespace images
