/*
 * Puts up the dialogs for labels, for the small object reports and for the appraisal history, and
 * turns what the user enters into a report on screen. The dialogs gather options, the report
 * functions build a Result<Document>, and showReport takes that result with a title. The small
 * runs and the category lists go through findKind with a KindContext, while labels and the history
 * call their report functions directly. The open appraisal's tables are shared, so idRange puts
 * the record position back, and the history command closes the appraisal before it reads and opens
 * it again afterwards.
 */
#include "reports/forms/workingpapers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "reportengine/forms/previewwindow.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace reports {

namespace {

// The first and last object's number, in table order.
std::pair<QString, QString> idRange(appraisals::OpenAppraisal &open)
{
    xbase::Table *t = open.table("object");
    // Without an object table both strings are empty and the dialog starts with blank ID fields.
    if (!t) return {};
    // The preference decides which number the user sees. labelsReport reads the same flag, so the
    // range offered here and the range applied there speak of the same field.
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    // The scan moves the record pointer of a shared table, so the place is noted first.
    const std::uint32_t at = t->recno();
    QString first, last;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        if (!t->go(r) || t->deleted()) continue;
        store::RecordReader rd(*t);
        const QString id =
            own ? rd.text("id_own").value_or({}).trimmed() : QString::number(rd.integer("id").value_or(0));
        // A blank own number leaves first unset: records with "", A1 and A2 give A1 to A2.
        if (first.isEmpty()) first = id;
        last = id;
    }
    // In an empty table the noted position is no record to go back to, hence the range test.
    if (at >= 1 && at <= t->recordCount()) (void)t->go(at);
    return {first, last};
}

}  // namespace

// The sheet is kept by reference and must outlive the dialog; sheet8167() and sheet5160() return
// statics, which do. The widgets are children of the dialog and are deleted with it.
LabelsDialog::LabelsDialog(appraisals::OpenAppraisal &open, const LabelSheet &sheet, platform::Ui &ui,
                           QWidget *parent)
    : QDialog(parent), open_(open), sheet_(sheet), ui_(ui)
{
    setWindowTitle(QStringLiteral("Print Labels-Avery ") + QString::fromLatin1(sheet.name));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const auto [first, last] = idRange(open);
    from_ = new QLineEdit(first, this);
    to_ = new QLineEdit(last, this);
    used_ = new QSpinBox(this);
    // At least one label must stay free: a 5160 sheet has 3 x 10 = 30, so 0 to 29 can be entered.
    used_->setRange(0, sheet.columns * sheet.rows - 1);
    month_ = new QLineEdit(this);
    // The mask keeps its slash in the text, so an untouched field reads "/" and not "". options()
    // relies on that.
    month_->setInputMask(QStringLiteral("99/9999;_"));
    month_->setToolTip(QStringLiteral("mm/yyyy"));
    month_->setPlaceholderText(QStringLiteral("mm/yyyy"));
    form->addRow(QStringLiteral("Starting ID:"), from_);
    form->addRow(QStringLiteral("Ending ID:"), to_);
    form->addRow(QStringLiteral("# of labels already used:"), used_);
    form->addRow(QStringLiteral("Month/Year"), month_);
    lay->addLayout(form);
    values_ = new QCheckBox(QStringLiteral("Print Values"), this);
    values_->setChecked(true);
    code_ = new QCheckBox(QStringLiteral("Code Values"), this);
    lay->addWidget(values_);
    lay->addWidget(code_);
    // On the other sheet thumbnails_ stays null, so code that reads it has to test the pointer.
    if (std::string(sheet.name) == "5160") {
        thumbnails_ = new QCheckBox(QStringLiteral("Print Thumbnail Images"), this);
        lay->addWidget(thumbnails_);
    }
    // A code is a way of printing the value, so it goes off with the values. Ticking the values
    // again enables the box but does not tick it.
    connect(values_, &QCheckBox::toggled, this, [this](bool on) {
        code_->setEnabled(on);
        if (!on) code_->setChecked(false);
    });
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(QStringLiteral("Preview"), this);
    go->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, &LabelsDialog::preview);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the widgets into the plain options that labelsReport takes. The ID texts are passed on as
// typed, apart from outer blanks; labelsReport decides what they mean.
KindOptions LabelsDialog::options() const
{
    KindOptions o;
    o.fromId = from_->text().trimmed();
    o.toId = to_->text().trimmed();
    o.used = used_->value();
    const QString month = month_->text().trimmed();
    o.month = month == QLatin1String("/") ? QString() : month;
    o.values = values_->isChecked();
    // Tested against values_ here too, so a code box ticked through codeBox() while the values are
    // off has no effect.
    o.code = code_->isChecked() && values_->isChecked();
    o.thumbnails = thumbnails_ && thumbnails_->isChecked();
    return o;
}

// Writes the codes if they are wanted, then shows the labels and closes the dialog. The object
// table must be open, as it is dereferenced without a test; the label commands check for it before
// they build the dialog.
void LabelsDialog::preview()
{
    KindOptions o = options();
    // labelsReport calls codeValues again. Records that got their code here already match then and
    // are skipped, so this first call is what lets the dialog name the locked ones.
    if (o.code) {
        // Every object's code is written first; those others hold are named.
        auto locked = codeValues(*open_.table("object"));
        if (!locked) {
            // Returning before accept() keeps the dialog open with its entries.
            ui_.message({QString::fromStdString(locked.error().message), windowTitle(), platform::Icon::Stop,
                         platform::Buttons::Ok, 0, 0});
            return;
        }
        // Locked records are a warning and not a stop: their labels still print, with the code
        // stored in the table.
        if (!locked->isEmpty())
            ui_.message({QStringLiteral(
                             "These objects are being edited elsewhere and their coded values could not be "
                             "written: %1")
                             .arg(locked->join(QStringLiteral(", "))),
                         windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
    }
    showReport(labelsReport(open_, sheet_, o), windowTitle(), ui_, this);
    accept();
}

// Serves six runs with one dialog, steered by three flags taken from which. SubcategoryImages sets
// grouping, sub and images; Summary sets none of them. It ends without a report when the dialog is
// cancelled, no grouping is chosen or the category has no objects.
void runSmallReport(SmallRun which, appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                    platform::Ui &ui, QWidget *parent)
{
    const bool grouping = which != SmallRun::WorkingCopy && which != SmallRun::Summary;
    const bool sub = which == SmallRun::Subcategory || which == SmallRun::SubcategoryImages;
    const bool images = which == SmallRun::CategoryImages || which == SmallRun::SubcategoryImages;
    // The labels table can rename the groupings. singleCategoryReport falls back to the same
    // default words, so dialog and report title agree.
    const QString label = store::firstRecordText(open.table("labels"), sub ? "scat" : "cat").trimmed();
    const QString level =
        label.isEmpty() ? (sub ? QStringLiteral("SubCategory") : QStringLiteral("Category")) : label;
    QDialog d(parent);
    d.setWindowTitle(which == SmallRun::WorkingCopy ? QStringLiteral("Print working copy of body of report")
                     : which == SmallRun::Summary   ? QStringLiteral("Object Summary Report")
                     : images                       ? QStringLiteral("Select %1 for Report").arg(level)
                              : QStringLiteral("Appraisal Report for a Single %1").arg(level));
    auto *lay = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    QComboBox *choice = nullptr;
    if (grouping) {
        choice = new QComboBox(&d);
        // This is a separate read-only handle, so its order and position do not touch the
        // appraisal's tables. If it cannot be opened the list stays empty, and Continue then ends
        // without a report.
        auto list = xbase::Table::open(store::tablePath(root / "sharedfiles", sub ? "scategory" : "category"),
                                       xbase::OpenMode::ReadOnly);
        if (list) {
            (*list)->setDeletedHidden(true);
            if ((*list)->hasIndex()) (void)(*list)->setOrder("category");
            if ((*list)->goTop())
                while (!(*list)->eof()) {
                    store::RecordReader r(**list);
                    const QString name = r.text("category").value_or({}).trimmed();
                    const QString desc = r.text("cat_desc").value_or({}).trimmed();
                    // The list shows name and description, but the item's data is the bare name,
                    // because that is what gets compared with the object's field. "Rugs - Floor
                    // coverings" carries "Rugs".
                    if (!name.isEmpty())
                        choice->addItem(desc.isEmpty() ? name : name + QStringLiteral(" - ") + desc, name);
                    // Without this a failing skip could keep the loop on the same record for good.
                    if (!(*list)->skip(1)) break;
                }
        }
        form->addRow(QStringLiteral("Select %1 for Report").arg(level), choice);
    }
    auto *date = new QDateEdit(QDate::currentDate(), &d);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    form->addRow(QStringLiteral("Enter date for report"), date);
    lay->addLayout(form);
    if (which == SmallRun::WorkingCopy) {
        auto *note = new QLabel(
            QStringLiteral("'This will print a working copy of the body of the appraisal report.  This is "
                           "designed to be used as a worksheet and not a final appraisal report."),
            &d);
        note->setWordWrap(true);
        lay->addWidget(note);
    }
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(grouping ? QStringLiteral("Continue") : QStringLiteral("OK"), &d);
    auto *close = new QPushButton(grouping ? QStringLiteral("Close") : QStringLiteral("Cancel"), &d);
    if (which == SmallRun::WorkingCopy) {
        go->setToolTip(QStringLiteral("Click OK to continue and preview appraisal report--->>>"));
        close->setToolTip(QStringLiteral("Click Cancel to not print the appraisal report--->>>"));
    } else if (which == SmallRun::Summary) {
        go->setToolTip(QStringLiteral("Click OK to continue and print summary report--->>>"));
    }
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    QObject::connect(go, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    // The same runs the command line makes, from the one table of report kinds.
    KindContext c{root, &open, &ui, {}, {}};
    c.options.date = date->date();
    // Images follow from the run chosen; the dialog does not ask. The working-copy and
    // object-summary kinds do not read this option.
    c.options.images = images;
    const char *kind = which == SmallRun::WorkingCopy ? "working-copy"
                       : which == SmallRun::Summary   ? "object-summary"
                       : sub                          ? "single-subcategory"
                                                      : "single-category";
    if (grouping) {
        // An empty list has index -1, and there is then no category to report on.
        if (!choice || choice->currentIndex() < 0) return;
        c.options.category = choice->currentData().toString();
    }
    // findKind returns null for an unknown name and the result is used at once, so the four names
    // above must stay in step with reportKinds().
    auto doc = findKind(QString::fromLatin1(kind))->make(c);
    // An empty category is an ordinary outcome and gets a short notice. Other errors stay in doc
    // and go on to showReport.
    if (!doc && doc.error().code == kNothingInCategory) {
        ui.notice(QStringLiteral("No Objects in this category"), 2);
        return;
    }
    const QString title = which == SmallRun::WorkingCopy ? QStringLiteral("Working Copy")
                          : which == SmallRun::Summary   ? QStringLiteral("Object Summary Report")
                                                         : d.windowTitle();
    // The preview is given parent and not d, since d is destroyed when this function returns.
    showReport(std::move(doc), title, ui, parent);
}

// The lambdas hold copies of the hooks, because they run long after the reference h has ended.
void addReportCommands(shell::CommandRegistry &commands, const ReportHooks &h)
{
    // The lists need no appraisal, so open is passed as null; the two kinds use just the root.
    auto list = [h](bool sub) {
        KindContext c{h.root, nullptr, h.ui, {}, {}};
        showReport(
            findKind(sub ? QStringLiteral("subcategory-list") : QStringLiteral("category-list"))->make(c),
            sub ? QStringLiteral("Subcategory List") : QStringLiteral("Category List"), *h.ui,
            h.parentWidget());
    };
    commands.add(QStringLiteral("categorylist"), [list] { list(false); });
    commands.add(QStringLiteral("scategorylist"), [list] { list(true); });
    auto labels = [h](const LabelSheet &sheet) {
        // The commands can be called with no appraisal open, while LabelsDialog needs the object
        // table.
        if (!h.open || !h.open->table("object")) return;
        LabelsDialog d(*h.open, sheet, *h.ui, h.parentWidget());
        d.exec();
    };
    commands.add(QStringLiteral("labels-print"), [labels] { labels(sheet8167()); });
    commands.add(QStringLiteral("labels-print-5160"), [labels] { labels(sheet5160()); });
    commands.add(QStringLiteral("selectcertreport"), [h] {
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Appraisal History Report"));
        auto *lay = new QVBoxLayout(&d);
        auto *form = new QFormLayout;
        auto *from = new QDateEdit(QDate::currentDate(), &d);
        auto *to = new QDateEdit(QDate::currentDate(), &d);
        for (QDateEdit *e : {from, to}) {
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        }
        form->addRow(QStringLiteral("Start Date"), from);
        form->addRow(QStringLiteral("End Date"), to);
        lay->addLayout(form);
        auto *note = new QLabel(
            QStringLiteral("Here you can select the data range for appraisals to appear on the report.  "
                           "This uses the end date of the appraisal from the client information screen"),
            &d);
        note->setWordWrap(true);
        lay->addWidget(note);
        auto *buttons = new QHBoxLayout;
        auto *go = new QPushButton(QStringLiteral("Continue"), &d);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        buttons->addStretch();
        buttons->addWidget(go);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        QObject::connect(go, &QPushButton::clicked, &d, &QDialog::accept);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        // Leaving here, before anything is closed, keeps the current appraisal open on Close.
        if (d.exec() != QDialog::Accepted) return;
        // Every appraisal's tables are read, the current one's too: it is closed meanwhile.
        const QString current = h.current();
        // The name was taken first because it is needed to open the same appraisal again below.
        h.closeAppraisal();
        auto rows = historyRows(h.root, from->date(), to->date());
        if (!rows) {
            h.ui->message({QString::fromStdString(rows.error().message), d.windowTitle(),
                           platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        } else if (rows->empty()) {
            h.ui->notice(QStringLiteral("No appraisals found in the date range....."), 2);
        } else {
            // The rows are copies of the figures, so the report depends on no open table.
            showReport(historyReport(*rows, from->date(), to->date()),
                       QStringLiteral("Appraisal History Report"), *h.ui, h.parentWidget());
        }
        // The error, the empty result and the finished report all come through here. A return
        // added between closing and this line would leave the user without the appraisal.
        h.openAppraisal(current);
    });
}

}  // namespace reports
