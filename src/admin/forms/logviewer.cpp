/*
 * Shows one of the program's logs in a read-only grid, with buttons chosen by its LogKind.
 * addLogCommands() registers a command for each log; running one opens the table, hands it to a
 * LogViewerForm and blocks until that closes. The form owns the table for its whole life, and
 * reload(), print(), exportLog() and clear() each work on it directly, never on the grid's cells.
 * The kind's column list supplies the headings for both grid and report.
 */
#include "admin/forms/logviewer.h"

#include "importexport/excelexport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/listing.h"
#include "shell/menus.h"
#include "xbase/table.h"

namespace admin {

// Takes over the open table. The print, export and clear buttons exist only for kinds that have
// them, while mail and close are always there.
LogViewerForm::LogViewerForm(const LogKind &kind, std::unique_ptr<xbase::Table> log, platform::Ui &ui,
                             std::function<void(const LogKind &)> email, QWidget *parent)
    : QDialog(parent), kind_(kind), log_(std::move(log)), ui_(ui)
{
    setWindowTitle(kind.title);
    auto *lay = new QVBoxLayout(this);
    QStringList headings;
    // The second half of each column pair is the heading.
    for (const auto &c : kind.columns) headings << c.second;
    grid_ = new QTableWidget(0, int(headings.size()), this);
    grid_->setHorizontalHeaderLabels(headings);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(grid_, 1);
    auto *row = new QHBoxLayout;
    if (kind.print) {
        auto *printButton = new QPushButton(QStringLiteral("Print"), this);
        connect(printButton, &QPushButton::clicked, this, &LogViewerForm::print);
        row->addWidget(printButton);
    }
    // Wrapped so that the characters are compared and not the pointers.
    if (QLatin1String(kind.key) == QLatin1String("object")) {
        auto *exportButton = new QPushButton(QStringLiteral("Export Log"), this);
        exportButton->setToolTip(
            QStringLiteral("Write the log to a spreadsheet (.xlsx), oldest change first"));
        connect(exportButton, &QPushButton::clicked, this, &LogViewerForm::exportLog);
        row->addWidget(exportButton);
    }
    auto *mail = new QPushButton(QStringLiteral("Email Log"), this);
    // Without a mail function the button does nothing when clicked.
    connect(mail, &QPushButton::clicked, this, [this, email] {
        if (email) email(kind_);
    });
    row->addWidget(mail);
    if (kind.clear) {
        auto *clearButton = new QPushButton(QStringLiteral("Clear Log"), this);
        connect(clearButton, &QPushButton::clicked, this, &LogViewerForm::clear);
        row->addWidget(clearButton);
    }
    row->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    lay->addLayout(row);
    // Five columns or more get the 1100 width, four or fewer 760.
    resize(kind.columns.size() > 4 ? 1100 : 760, 520);
    reload();
}

// Defined here, where xbase::Table is a complete type, as std::unique_ptr needs that to delete the
// table.
LogViewerForm::~LogViewerForm() = default;

void LogViewerForm::exportLog()
{
    const auto file = ui_.saveFile(QStringLiteral("Export Log"), QStringLiteral("objectlog.xlsx"),
                                   {QStringLiteral("Excel workbooks (*.xlsx)")});
    // A cancelled or empty choice ends the export without a message.
    if (!file || file->isEmpty()) return;
    QString path = *file;
    // Adds the extension unless it is there in any case: "changes" becomes "changes.xlsx",
    // "log.XLSX" stays, and "log.xls" becomes "log.xls.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    QStringList notes;
    // Remarks the exporter leaves in notes are added to the completion message, one to a line.
    auto written = importexport::exportObjectLog(*log_, path.toStdString(), &notes);
    if (!written) {
        ui_.failure(written.error(), QStringLiteral("Export Log"));
        return;
    }
    ui_.message({QStringLiteral("Export Objects Log to Excel Complete") +
                     (notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes.join(QLatin1Char('\n'))),
                 QStringLiteral("Export Complete"), platform::Icon::Information, platform::Buttons::Ok, 0,
                 0});
}

void LogViewerForm::reload()
{
    // Cleared first, so after a failed read the grid is empty and does not show old rows.
    grid_->setRowCount(0);
    auto rows = readLog(*log_, kind_);
    if (!rows) {
        ui_.failure(rows.error(), windowTitle());
        return;
    }
    for (const LogRow &r : *rows) {
        const int i = grid_->rowCount();
        grid_->insertRow(i);
        for (int c = 0; c < r.cells.size(); ++c) grid_->setItem(i, c, new QTableWidgetItem(r.cells[c]));
    }
    grid_->resizeColumnsToContents();
    // Caps each column at 320 after fitting it to its contents: 500 becomes 320, 120 stays. The
    // last column still stretches to fill the window.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnWidth(c, std::min(grid_->columnWidth(c), 320));
}

// Asks before clearing, dropping the five characters of "View " from the title: "View Update Log"
// gives "Clear the Update Log?", and a title without that prefix is used whole.
void LogViewerForm::clear()
{
    if (!ui_.ask(
            QStringLiteral("Clear the %1?").arg(kind_.title.mid(kind_.title.startsWith("View ") ? 5 : 0)),
            windowTitle(), 1))
        return;
    // A failure is reported, and the reload follows either way to show what is left in the log.
    if (auto st = clearLog(*log_, kind_); !st) ui_.failure(st.error(), windowTitle());
    reload();
}

void LogViewerForm::print()
{
    auto rows = readLog(*log_, kind_);
    // A log that cannot be read produces no report and no message here.
    if (!rows) return;
    QStringList headings;
    for (const auto &c : kind_.columns) headings << c.second;
    std::vector<QStringList> cells;
    for (const LogRow &r : *rows) cells.push_back(r.cells);
    // Compared as text through string_view, since key is a plain character pointer. Every key but
    // "update" takes the second title.
    const QString title = std::string_view(kind_.key) == "update" ? QStringLiteral("Update Log Report")
                                                                  : QStringLiteral("Transfer Set Log");
    reports::showReport(reports::listingReport(title, headings, cells), title, ui_, this);
}

// The handlers hold copies of hooks, so the struct passed in may go away, but the ui object it
// points to must outlive the commands.
void addLogCommands(shell::CommandRegistry &commands, const LogHooks &hooks)
{
    auto open = [hooks](const char *key) {
        // Each key registered below has to be one that logKind() knows, because the pointer is
        // used straight away.
        const LogKind *kind = logKind(QString::fromLatin1(key));
        const std::filesystem::path shared = hooks.root / "sharedfiles";
        // Opened anew for each command; on failure the user gets the error and no window appears.
        auto log = openLog(shared, *kind);
        if (!log) {
            hooks.ui->failure(log.error(), kind->title);
            return;
        }
        // Writes the message with the log's files to a temporary .eml file and opens that. The
        // name depends only on the kind, such as curavel-object-log.eml, so mailing the same log
        // again uses the same file.
        auto email = [hooks, shared](const LogKind &k) {
            const QString eml =
                QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                    .filePath(QStringLiteral("curavel-%1-log.eml").arg(QString::fromLatin1(k.key)));
            const QString subject = k.mailSubject + (hooks.mailFrom ? hooks.mailFrom() : QString());
            // Opening is tried only if the file was written; a failure of either step gives the
            // same message.
            if (!platform::writeEml(eml, QString(), subject, k.mailText, logFiles(shared, k)) ||
                !platform::openFile(eml))
                hooks.ui->message({QStringLiteral("Email not sent........"),
                                   QStringLiteral("Message not sent"), platform::Icon::Information,
                                   platform::Buttons::Ok, 0, 0});
        };
        // The table moves into the form and is released with it when the command ends.
        LogViewerForm form(*kind, std::move(*log), *hooks.ui, email, hooks.parent ? hooks.parent() : nullptr);
        form.exec();
    };
    // Command names and log keys are separate sets: "sqllog" opens "search" and "signin_log" opens
    // "signin".
    commands.add(QStringLiteral("updatelog"), [open] { open("update"); });
    commands.add(QStringLiteral("sqllog"), [open] { open("search"); });
    commands.add(QStringLiteral("transferlog"), [open] { open("transfer"); });
    commands.add(QStringLiteral("objectlog"), [open] { open("object"); });
    commands.add(QStringLiteral("signin_log"), [open] { open("signin"); });
}

}  // namespace admin
