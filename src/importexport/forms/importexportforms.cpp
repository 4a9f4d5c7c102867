/*
 * Builds the dialogs that bring objects into and out of an appraisal and registers the four menu
 * commands that run them. The object import passes through two dialogs in turn: one picks a file,
 * then its bytes are read once, a quick backup is made, and the second dialog parses those bytes
 * and shows the rows before they are imported. Undo, export and the import of a previous version
 * each build a small dialog on the stack and act after it was accepted. The dialogs collect
 * choices; the work on the appraisal is left to the functions called once they close.
 */
#include "importexport/forms/importexportforms.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "importexport/commands.h"
#include "importexport/excelexport.h"
#include "importexport/priorversion.h"
#include "platform/desktop.h"
#include "shell/menus.h"
#include "store/datafolder.h"

namespace importexport {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- preview

ImportPreview::ImportPreview(const QByteArray &bytes, QWidget *parent) : QDialog(parent), bytes_(bytes)
{
    // The dialog works on the bytes handed to it and never opens the file, so it can parse them
    // again whenever the header box changes.
    setWindowTitle(QStringLiteral("Import Objects Preview"));
    setSizeGripEnabled(true);
    auto *lay = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("Here you can preview the objects before they are imported.  Each column shows the "
                       "first 50 characters of the information."),
        this);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("# of records to import"), this));
    count_ = new QLineEdit(this);
    count_->setReadOnly(true);
    count_->setMaximumWidth(90);
    row->addWidget(count_);
    header_ = new QCheckBox(QStringLiteral("Import has header row so do not import first row"), this);
    row->addWidget(header_);
    row->addStretch();
    lay->addLayout(row);
    problems_ = new QLabel(this);
    problems_->setWordWrap(true);
    problems_->setStyleSheet(QStringLiteral("color: rgb(170,0,0)"));
    problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(problems_);
    QStringList heads;
    // Headings come from the same column table that the import form lists, so a grid column and
    // the value at that index in a row belong together as long as readImport keeps that order.
    for (const auto &c : importColumns()) heads << QString::fromLatin1(c.caption);
    grid_ = new QTableWidget(0, int(heads.size()), this);
    grid_->setHorizontalHeaderLabels(heads);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnWidth(c, 100);
    lay->addWidget(grid_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *go = new QPushButton(QStringLiteral("Import"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel-Do Not Import"), this);
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking the box does not just hide a row: the whole text is parsed again, which refreshes
    // the count, the grid and the problem list together.
    connect(header_, &QCheckBox::toggled, this, &ImportPreview::read);
    // The first fill has to be asked for, as toggled is not emitted for the box's initial state.
    // It must come after header_, count_, problems_ and grid_ are created, because read() uses all
    // four.
    read();
    resize(1000, 560);
}

// Parses the kept bytes into file_ and redraws everything from it. It may run any number of times;
// each run replaces the former result whole, so the widgets and file_ agree afterwards.
void ImportPreview::read()
{
    file_ = readImport(bytes_, header_->isChecked());
    count_->setText(QString::number(file_.rows.size()));
    // Rows are appended below at the current row count, so without this reset each toggle of the
    // header box would add the rows a second time.
    grid_->setRowCount(0);
    for (const ImportRow &r : file_.rows) {
        const int i = grid_->rowCount();
        grid_->insertRow(i);
        // The row label is the line the parser recorded, not the grid position, so a row can be
        // found again in the source even where rejected rows leave gaps in the numbers.
        grid_->setVerticalHeaderItem(i, new QTableWidgetItem(QString::number(r.line)));
        for (std::size_t c = 0; c < r.values.size(); ++c) {
            // Whitespace is collapsed before the cut, so a line break inside a value does not
            // spoil the cell and the 50 characters hold more text: "Oak", two spaces, "table"
            // shows as "Oak table". This touches the displayed copy; the value in file_ stays
            // whole.
            QString v = r.values[c].simplified();
            grid_->setItem(i, int(c), new QTableWidgetItem(v.left(50)));
        }
    }
    QStringList lines;
    for (const auto &p : file_.problems) lines << p.reason;
    // With no problems the label is hidden and also emptied, so reasons from an earlier parse
    // cannot linger after the header box is toggled.
    problems_->setVisible(!lines.isEmpty());
    problems_->setText(lines.isEmpty() ? QString()
                                       : QStringLiteral("These rows will not be imported:\n") +
                                             lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------- the import form

ImportObjectsForm::ImportObjectsForm(platform::Ui &ui, QWidget *parent) : QDialog(parent), ui_(ui)
{
    // This form settles which file is meant and does not read it. It keeps a reference to ui,
    // which must therefore outlive the dialog.
    setWindowTitle(QStringLiteral("Import Objects"));
    auto *lay = new QVBoxLayout(this);
    auto *select = new QPushButton(QStringLiteral("Select CSV or Text file to import"), this);
    lay->addWidget(select);
    auto *form = new QFormLayout;
    shown_ = new QLineEdit(this);
    shown_->setReadOnly(true);
    shown_->setMinimumWidth(420);
    form->addRow(QStringLiteral("File to import:"), shown_);
    auto *kind = new QHBoxLayout;
    // Both radio buttons have the form as parent, which makes them exclusive: checking one in
    // choose() unchecks the other without further code.
    comma_ = new QRadioButton(QStringLiteral("Comma"), this);
    tab_ = new QRadioButton(QStringLiteral("Tab"), this);
    comma_->setChecked(true);
    kind->addWidget(comma_);
    kind->addWidget(tab_);
    kind->addStretch();
    form->addRow(QStringLiteral("Delimiter:"), kind);
    lay->addLayout(form);
    auto *info = new QLabel(
        QStringLiteral("<a href=\"#\">Important Info about Importing Objects-Must Read!</a>"), this);
    info->setToolTip(QStringLiteral("The columns an import file has, in order"));
    connect(info, &QLabel::linkActivated, this, [this] {
        QStringList cols;
        int n = 1;
        // The list is built at each click from the column table, so its numbers, from 1 upward,
        // and the total in the message follow any change to the columns.
        for (const auto &c : importColumns())
            cols << QStringLiteral("%1. %2").arg(n++).arg(QString::fromLatin1(c.caption));
        ui_.message(
            {QStringLiteral(
                 "Each row of the file is one object with these %1 columns in this order (a spreadsheet "
                 "saved as CSV, or an Excel workbook's first sheet):\n\n%2\n\nAmounts are written as "
                 "1200.50 or $1,200.50, dates as MM/DD/YYYY. A row that cannot be read whole is named "
                 "by its line and not imported.")
                 .arg(cols.size())
                 .arg(cols.join(QStringLiteral(", "))),
             QStringLiteral("Importing Objects"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    });
    lay->addWidget(info);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    preview_ = new QPushButton(QStringLiteral("Preview"), this);
    // Preview stays disabled until choose() accepts a file, so the dialog cannot be accepted
    // through this button without one.
    preview_->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(preview_);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(select, &QPushButton::clicked, this, [this] {
        const auto chosen =
            ui_.openFile(QStringLiteral("Locate the file to import"), QString(),
                         {QStringLiteral("Comma Delimited (*.csv)"), QStringLiteral("Tab Delimited (*.txt)"),
                          QStringLiteral("Excel Workbook (*.xlsx)")});
        // Cancelling the file picker changes nothing: a file chosen earlier stays selected.
        if (chosen) choose(*chosen);
    });
    // Accepting merely closes the form; the preview dialog is opened afterwards by the command
    // that ran it.
    connect(preview_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Judges the file by its extension alone and keeps one rule: Preview is enabled exactly when file_
// holds an accepted path. TXT and CSV also set the delimiter button, while XLSX passes through and
// leaves the buttons as they are.
void ImportObjectsForm::choose(const QString &file)
{
    // Upper-casing makes the test ignore case, and suffix() takes what follows the last dot, so
    // "list.old.Csv" gives "CSV". A name without a dot gives an empty text and is refused below.
    const QString ext = QFileInfo(file).suffix().trimmed().toUpper();
    if (ext == QLatin1String("TXT")) {
        ui_.message(
            {QStringLiteral(
                 "This looks like a tab delimited file so will automatically select the Tab Delimited option "
                 "below"),
             QStringLiteral("Looks Like Tab Delimited"), platform::Icon::Information, platform::Buttons::Ok,
             0, 3});
        tab_->setChecked(true);
    } else if (ext == QLatin1String("CSV")) {
        ui_.message(
            {QStringLiteral(
                 "This looks like a comma delimited file so will automatically select the Comma Delimited "
                 "option below"),
             QStringLiteral("Looks Like Comma Delimited"), platform::Icon::Information, platform::Buttons::Ok,
             0, 3});
        comma_->setChecked(true);
    } else if (ext != QLatin1String("XLSX")) {
        ui_.message({QStringLiteral("This does not appear to be a comma or tab separated file, try again"),
                     QStringLiteral("Not a correct file"), platform::Icon::Information, platform::Buttons::Ok,
                     0, 0});
        comma_->setChecked(true);
        // A refused file also drops the one accepted before it, so the path shown, file_ and the
        // button go back to the empty state together.
        file_.clear();
        shown_->clear();
        preview_->setEnabled(false);
        return;
    }
    file_ = file;
    shown_->setText(file);
    preview_->setEnabled(true);
}

// ---------------------------------------------------------------- commands

void addImportExportCommands(shell::CommandRegistry &commands, const ImportExportHooks &h)
{
    // Each command captures the hooks by value, since it runs long after this function has
    // returned. The copy still holds the ui pointer, so that object must live as long as the
    // commands do.
    commands.add(QStringLiteral("importobjectsfromcsv"), [h] {
        const QString name = h.current();
        ImportObjectsForm form(*h.ui, h.parentWidget());
        if (form.exec() != QDialog::Accepted || form.file().isEmpty()) return;
        const auto bytes = readImportFile(h, form.file());
        // The order matters: a file that cannot be read ends the command before any backup is
        // made, and a backup that does not succeed ends it before the preview. The backup thus
        // exists even when the user then cancels the preview.
        if (!bytes || !quickBackupFirst(h, name)) return;
        ImportPreview preview(*bytes, h.parentWidget());
        if (preview.exec() != QDialog::Accepted) {
            h.ui->notice(QStringLiteral("Import cancelled....."), 2);
            return;
        }
        // The rows come from the preview's own parse, so the import follows the header choice made
        // there and is unaffected if the file on disk changes meanwhile.
        importPreviewed(h, preview.file());
    });

    commands.add(QStringLiteral("importobjectsfromcsvundo"), [h] {
        const auto last = lastImportToUndo(h);
        // Without an import to undo the command ends here and no dialog appears.
        if (!last) return;
        const ImportLogRow row = *last;
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Undo Last Object Import"));
        auto *lay = new QVBoxLayout(&d);
        auto *text = new QLabel(
            QStringLiteral("Curavel found the following showing as the last import of objects into this "
                           "appraisal.  Click the Undo Last Import button to remove these objects or close "
                           "to cancel."),
            &d);
        text->setWordWrap(true);
        lay->addWidget(text);
        auto *form = new QFormLayout;
        // Adds one captioned read-only line to the form. Capturing by reference is fine because
        // the helper is used within this call alone.
        auto field = [&](const QString &caption, const QString &value) {
            auto *e = new QLineEdit(value, &d);
            e->setReadOnly(true);
            e->setMinimumWidth(220);
            form->addRow(caption, e);
        };
        // Capital MM is the month and small mm the minutes; AP switches hh to the 12-hour clock,
        // so 14:05 is shown as 02:05 PM.
        field(QStringLiteral("Date:"), row.when.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")));
        field(QStringLiteral("Appraisal:"), row.appraisal);
        field(QStringLiteral("Number of Objects:"), QString::number(row.objects));
        field(QStringLiteral("Starting Serial Number:"), QString::number(row.startSn));
        field(QStringLiteral("Ending Serial Number:"), QString::number(row.endSn));
        lay->addLayout(form);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *undo = new QPushButton(QStringLiteral("Undo Last Import"), &d);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        buttons->addWidget(undo);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        QObject::connect(undo, &QPushButton::clicked, &d, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        // The very row shown in the dialog is passed on, so what is undone is what the user
        // confirmed, without looking up the last import again.
        if (d.exec() == QDialog::Accepted) undoLastImport(h, row);
    });

    commands.add(QStringLiteral("exportobj"), [h] {
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Export to Excel"));
        auto *lay = new QVBoxLayout(&d);
        auto *note = new QLabel(
            QStringLiteral("The objects of this appraisal are written to an Excel workbook (.xlsx) that any "
                           "spreadsheet program opens."),
            &d);
        note->setWordWrap(true);
        lay->addWidget(note);
        auto *box = new QGroupBox(QStringLiteral("Columns"), &d);
        auto *v = new QVBoxLayout(box);
        auto *titled = new QRadioButton(QStringLiteral("With this appraisal's field captions"), box);
        auto *importable =
            new QRadioButton(QStringLiteral("In the order Import Objects reads (to import elsewhere)"), box);
        titled->setChecked(true);
        v->addWidget(titled);
        v->addWidget(importable);
        lay->addWidget(box);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *go = new QPushButton(QStringLiteral("Export"), &d);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        buttons->addWidget(go);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        QObject::connect(go, &QPushButton::clicked, &d, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        if (d.exec() != QDialog::Accepted) return;
        // Suggests a file in the documents folder named after the current appraisal. The extension
        // is appended as text, not swapped in, so a name with a dot keeps all of it: "Lot 1.5"
        // becomes "Lot 1.5.xlsx".
        const auto to = h.ui->saveFile(
            QStringLiteral("Export to Excel"),
            QString::fromStdString((platform::ShellFolders::system().documents.toStdString() /
                                    fs::path((h.current() + QStringLiteral(".xlsx")).toStdString()))
                                       .string()),
            {QStringLiteral("Excel Workbook (*.xlsx)")});
        // The radio button can still be read here because the closed dialog lives until the
        // command returns. Cancelling the save picker exports nothing.
        if (to) exportObjects(h, *to, importable->isChecked() ? ExportLayout::Import : ExportLayout::Titled);
    });

    commands.add(QStringLiteral("importv2appraisal"), [h] {
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Import a Curavel previous version appraisal"));
        auto *lay = new QVBoxLayout(&d);
        auto *text = new QLabel(
            QStringLiteral("This program will import an appraisal from a previous version into the current "
                           "appraisal.  Click the Select Folder button to locate an folder containing a "
                           "previous version appraisal"),
            &d);
        text->setWordWrap(true);
        lay->addWidget(text);
        auto *form = new QFormLayout;
        auto *where = new QLineEdit(&d);
        where->setReadOnly(true);
        where->setMinimumWidth(420);
        form->addRow(QStringLiteral("Location of appraisal to import:"), where);
        lay->addLayout(form);
        auto *buttons = new QHBoxLayout;
        auto *select = new QPushButton(QStringLiteral("Select Folder"), &d);
        auto *go = new QPushButton(QStringLiteral("Import"), &d);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        // Import is enabled just while the location field holds a folder that passed the check
        // below; every branch of the folder picker keeps the two in step.
        go->setEnabled(false);
        buttons->addWidget(select);
        buttons->addStretch();
        buttons->addWidget(go);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        // The handler captures local variables by reference, which holds because it can fire only
        // while d.exec() is running in this same scope.
        QObject::connect(select, &QPushButton::clicked, &d, [&] {
            const auto folder = h.ui->folder(
                QStringLiteral("Locate the folder with a previous version appraisal"), where->text());
            // Cancelling here clears a folder accepted earlier, unlike the file picker of the
            // object import form, which keeps the previous choice.
            if (!folder) {
                where->clear();
                go->setEnabled(false);
                return;
            }
            // The folder is checked at the moment of choice, so a wrong one is reported while the
            // dialog is still open and another can be picked.
            if (!isPriorAppraisal(fs::path(folder->toStdString()))) {
                h.ui->notice(
                    QStringLiteral(" Cannot find a previous version appraisal in this folder.....try again"),
                    3);
                where->clear();
                go->setEnabled(false);
                return;
            }
            where->setText(*folder);
            go->setEnabled(true);
        });
        QObject::connect(go, &QPushButton::clicked, &d, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        // The read-only field is the sole store of the chosen folder, so its text is turned back
        // into a path here.
        if (d.exec() == QDialog::Accepted) importPriorVersion(h, fs::path(where->text().toStdString()));
    });
}

}  // namespace importexport
