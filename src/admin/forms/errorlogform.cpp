/*
 * Lists the logged errors in a read-only grid and lets the user print, mail or clear them.
 * reload() is the one place that fills the grid; the constructor calls it last and the clear
 * button calls it again. Printing reads the log itself and not the grid, so the report has the
 * full texts that the grid cuts short. The order of the rows is the one that entries() delivers.
 */
#include "admin/forms/errorlogform.h"

#include "reportengine/forms/previewwindow.h"
#include "reportengine/listing.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace admin {

ErrorLogForm::ErrorLogForm(platform::ErrorLog &log, platform::Ui &ui, std::function<void()> emailLog,
                           QWidget *parent)
    : QDialog(parent), log_(log), ui_(ui)
{
    setWindowTitle(QStringLiteral("View Error Log"));
    resize(900, 480);
    auto *layout = new QVBoxLayout(this);
    grid_ = new QTableWidget(this);
    // The number and order of these headings must match the cells that reload() builds for each
    // row.
    grid_->setColumnCount(7);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Datetime"), QStringLiteral("Error"),
                                      QStringLiteral("Message"), QStringLiteral("Message1"),
                                      QStringLiteral("Program"), QStringLiteral("Lineno"),
                                      QStringLiteral("What")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);

    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("Print"), this);
    connect(print, &QPushButton::clicked, this, [this] {
        auto entries = log_.entries();
        if (!entries) return;
        // Six columns against the grid's seven: message1 is left out, while the message and the
        // user's words go in uncut.
        std::vector<QStringList> rows;
        for (const auto &e : *entries)
            rows.push_back({e.when.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")), e.error, e.message,
                            e.program, e.lineno, e.what});
        reports::showReport(
            reports::listingReport(QStringLiteral("Error Log"),
                                   {QStringLiteral("Date/Time"), QStringLiteral("Error"),
                                    QStringLiteral("Message"), QStringLiteral("Program"),
                                    QStringLiteral("Line"), QStringLiteral("What the user was doing")},
                                   rows),
            QStringLiteral("Error Log"), ui_, this);
    });
    auto *mail = new QPushButton(QStringLiteral("Email Log"), this);
    // With no mail function the button stays disabled. That matters because its handler calls
    // emailLog without a test, and calling an empty std::function throws.
    mail->setEnabled(bool(emailLog));
    clear_ = new QPushButton(QStringLiteral("Clear Log"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    for (auto *b : {print, mail, clear_, close}) buttons->addWidget(b);
    // Inserted in front of the buttons, the stretch pushes them all to the right.
    buttons->insertStretch(0);
    layout->addLayout(buttons);

    connect(mail, &QPushButton::clicked, this, [emailLog] { emailLog(); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        // The grid is read again even when clearing failed, so it shows what the log really holds.
        if (auto st = log_.clear(); !st) ui_.failure(st.error(), windowTitle());
        reload();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
}

void ErrorLogForm::reload()
{
    // Emptied before reading, so a failed read leaves an empty grid and not outdated rows.
    grid_->setRowCount(0);
    auto entries = log_.entries();
    if (!entries) {
        ui_.failure(entries.error(), windowTitle());
        return;
    }
    // The rows must exist before setItem() can place anything in them.
    grid_->setRowCount(int(entries->size()));
    int row = 0;
    for (const auto &e : *entries) {
        // Times use the 12-hour clock, so 14:05:09 shows as 02:05:09 PM. Long texts are cut for
        // display: of a 300-character message the first 250 remain.
        const QStringList cells = {e.when.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")),
                                   e.error,
                                   e.message.left(250),
                                   e.message1,
                                   e.program,
                                   e.lineno,
                                   e.what.left(50)};
        // The grid takes ownership of each item and deletes it when the rows are reset.
        for (int c = 0; c < cells.size(); ++c) grid_->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
    grid_->resizeColumnsToContents();
}

}  // namespace admin
