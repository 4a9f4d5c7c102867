#include "reports/forms/reportpages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "reports/appraisalreport.h"
#include "reports/chart.h"
#include "reports/forms/chartwindow.h"
#include "reports/engine/layout.h"
#include "reports/forms/previewwindow.h"
#include "store/record.h"

namespace reports {

namespace {

const char *const kFormats[] = {"Use Report Format A", "Use Report Format B", "Use Report Format C", "Use Report Format D",
                                "Use Report Format E", "Use Report Format F", "Use Report Format G", "Use Report Format H",
                                "Vehicle Appraisal",   "Aircraft Appraisal",  "Condensed (Table)"};

}  // namespace

ReportSettingsPage::ReportSettingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent) : QWidget(parent)
{
    (void)ui;
    xbase::Table *prefs = open.table("preferences");
    auto *outer = new QHBoxLayout(this);
    auto *sections = new QGroupBox(QStringLiteral("Choose Report Sections"), this);
    auto *grid = new QGridLayout(sections);
    grid->setVerticalSpacing(2);
    auto label = [&](const char *field, const QString &fallback) {
        const QString l = store::firstRecordText(open.table("labels"), field).trimmed();
        return l.isEmpty() ? fallback : l;
    };
    const std::vector<std::pair<const char *, QString>> boxes = {
        {"use_title", "Include title page"},
        {"use_toc", "Include table of contents"},
        {"use_uspap", "Include transmittal and certification report section"},
        {"use_certs", "Include electronic signature on transmittal and certification sections"},
        {"p_addsig", "Include additional appraiser signatures report section"},
        {"use_cov_pg", "Include cover documents report section"},
        {"use_valsum", "Include value summary report section"},
        {"print_chap", "Include summary totals by " + label("chap", "chapter") + " report section"},
        {"use_summ", "Include summary totals by " + label("cat", "category") + " report section"},
        {"print_sub", "Include summary totals by " + label("scat", "subcategory") + " report section"},
        {"print_det", "Include object detail report section"},
        {"print_com", "Include comparables report section"},
        {"p_set", "Include set details report section"},
        {"p_images", "Include more images report section"},
        {"p_images_f", "Print more images report section 9 to a page (2 per page if not checked)"},
        {"p_addimg", "Include addendum images report section"},
        {"p_gloss", "Include glossary report section"},
        {"p_maker", "Include artist/maker report section"},
        {"p_addendum", "Include addendum report section"},
        {"p_index", "Include index report section"},
        {"indx_ord", "Order index alphabetically"},
        {"p_newpage", "Print each object on a new page"}};
    int row = 0;
    for (const auto &[field, caption] : boxes) {
        auto *c = new QCheckBox(caption, sections);
        c->setChecked(store::firstRecordFlag(prefs, field));
        const char *f = field;
        connect(c, &QCheckBox::toggled, this, [prefs, f](bool on) {
            if (store::onFirstRecord(prefs)) (void)store::RecordWriter(*prefs).logical(f, on).replace();
        });
        grid->addWidget(c, row++, 0);
    }
    outer->addWidget(sections, 3);

    auto *right = new QVBoxLayout;
    auto *formats = new QGroupBox(QStringLiteral("Choose Report Format"), this);
    auto *fl = new QVBoxLayout(formats);
    auto *group = new QButtonGroup(this);
    const QString current = store::firstRecordText(prefs, "report_f").trimmed();
    for (const char *f : kFormats) {
        auto *b = new QRadioButton(QString::fromLatin1(f), formats);
        b->setChecked(current == QLatin1String(f));
        group->addButton(b);
        fl->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [prefs, f](bool on) {
            if (on && store::onFirstRecord(prefs)) (void)store::RecordWriter(*prefs).text("report_f", QString::fromLatin1(f)).replace();
        });
    }
    right->addWidget(formats);
    auto *fonts = new QGroupBox(QStringLiteral("Choose Report Font"), this);
    auto *fontLay = new QVBoxLayout(fonts);
    auto *font = new QComboBox(fonts);
    font->addItems(appraisals::reportFonts());
    font->setCurrentText(store::firstRecordText(prefs, "rep_font").trimmed());
    connect(font, &QComboBox::currentTextChanged, this, [prefs](const QString &t) {
        if (store::onFirstRecord(prefs)) (void)store::RecordWriter(*prefs).text("rep_font", t).replace();
    });
    fontLay->addWidget(font);
    right->addWidget(fonts);
    if (store::firstRecordFlag(open.table("customer"), "draftmode")) {
        auto *draft = new QLabel(QStringLiteral("Appraisal is in Draft Mode-Objects will not be renumbered."), this);
        draft->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        draft->setWordWrap(true);
        right->addWidget(draft);
    }
    right->addStretch();
    outer->addLayout(right, 2);
}

CreateReportPage::CreateReportPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                                   QWidget *parent)
    : QWidget(parent), open_(open), root_(root), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Create Report"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold"));
    lay->addWidget(title);
    auto *with = new QPushButton(QStringLiteral("Display/Print Appraisal Report"), this);
    auto *without = new QPushButton(QStringLiteral("Display/Print Appraisal Report No Images"), this);
    for (auto *b : {with, without}) {
        b->setMinimumHeight(36);
        b->setMaximumWidth(420);
        lay->addWidget(b);
    }
    // The value chart, under the appraisal's own name for categories.
    const QString catLabel = store::firstRecordText(open_.table("labels"), "cat").trimmed();
    auto *chart = new QPushButton(catLabel.isEmpty() ? QStringLiteral("Chart Value by Category")
                                                     : QStringLiteral("Chart Value by ") + catLabel,
                                  this);
    chart->setMinimumHeight(36);
    chart->setMaximumWidth(420);
    lay->addWidget(chart);
    connect(chart, &QPushButton::clicked, this, [this, catLabel] {
        auto data = chartByCategory(open_);
        if (!data) {
            ui_.message({QString::fromStdString(data.error().text()), QStringLiteral("Chart"), platform::Icon::Stop,
                         platform::Buttons::Ok, 0, 0});
            return;
        }
        if (!data->emptyText.isEmpty()) {
            ui_.message({data->emptyText, data->emptyTitle, platform::Icon::Information, platform::Buttons::Ok, 0, 0});
            return;
        }
        ChartWindow w(*data, catLabel, ui_, this);
        w.exec();
    });
    auto *note = new QLabel(QStringLiteral("The report prints the sections chosen on the Report Settings page."), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    lay->addStretch();
    connect(with, &QPushButton::clicked, this, [this] { run(true); });
    connect(without, &QPushButton::clicked, this, [this] { run(false); });
}

void CreateReportPage::run(bool images)
{
    // The report dialog: pages inserted before and after, the report date.
    QDialog d(this);
    d.setWindowTitle(images ? QStringLiteral("Report with images-Enter cover and end page numbers and report date")
                            : QStringLiteral("Report with no images-Enter cover and end page numbers and report date"));
    auto *form = new QFormLayout(&d);
    auto *before = new QSpinBox(&d);
    auto *after = new QSpinBox(&d);
    for (auto *s : {before, after}) s->setRange(0, 999);
    auto *date = new QDateEdit(QDate::currentDate(), &d);
    date->setCalendarPopup(true);
    form->addRow(QStringLiteral("Enter # of pages you are inserting before the report"), before);
    form->addRow(QStringLiteral("Enter # of pages you are inserting after the report"), after);
    form->addRow(QStringLiteral("Enter date for report"), date);
    const QDate checked = store::onFirstRecord(open_.table("customer"))
                              ? store::RecordReader(*open_.table("customer")).date("last_ver").value_or(QDate())
                              : QDate();
    auto *last = new QLabel(checked.isValid() ? checked.toString(QStringLiteral("MM/dd/yyyy")) : QStringLiteral("Never"), &d);
    if (!checked.isValid()) last->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(QStringLiteral("Last Quality Check On:"), last);
    auto *help = new QLabel(QStringLiteral("Entering 2 pages before makes the report start on page 3 and adds 2 to the total "
                                           "page count."),
                            &d);
    help->setWordWrap(true);
    form->addRow(help);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), &d);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &d);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;

    ReportOptions o;
    o.images = images;
    o.startPages = before->value();
    o.endPages = after->value();
    o.date = date->date();
    const std::filesystem::path folder = root_ / "reports";
    (void)installLayouts(folder);
    ui_.notice(QStringLiteral("Checking the font setting and updating...."), 0.5);
    const QStringList skipped = rewriteFonts(folder, store::firstRecordText(open_.table("preferences"), "rep_font"));
    ui_.notice(QStringLiteral("Finished checking the font settings...."), 0.5);
    auto r = runAppraisalReport(open_, folder, o, ui_);
    if (!r) {
        ui_.message({QString::fromStdString(r.error().text()), QStringLiteral("Appraisal Report"), platform::Icon::Stop,
                     platform::Buttons::Ok, 0, 0});
        return;
    }
    QStringList problems = r->problems;
    for (const QString &s : skipped) problems << QStringLiteral("The layout %1 could not be read; its fonts were left as they are.").arg(s);
    if (!problems.isEmpty())
        ui_.message({problems.join(QLatin1Char('\n')), QStringLiteral("Appraisal Report"), platform::Icon::Exclamation,
                     platform::Buttons::Ok, 0, 0});
    PreviewWindow preview(std::move(r->document), QStringLiteral("Appraisal Report"), this);
    preview.exec();
}

}  // namespace reports
