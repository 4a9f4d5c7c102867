/*
 * Runs the quality check on the open appraisal and shows its issues beside a table of statistics.
 * The user's ticks go from the check boxes through runCheck to checkQuality; the issues that come
 * back fill the grid and, if there are any, a printed report. The date of the last check and the
 * statistics are read from the appraisal again after a successful run, and the statistics also
 * each time the page is shown.
 */
#include "workspace/forms/qualitypage.h"

#include "reportengine/forms/previewwindow.h"
#include "reports/builtin.h"
#include "xbase/table.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "store/record.h"
#include "workspace/quality.h"
#include "workspace/stats.h"
#include "xbase/table.h"

namespace workspace {

// Builds the widgets first and fills the two labels last, since showLastChecked and
// refreshStatistics write into them.
QualityPage::QualityPage(appraisals::OpenAppraisal &open, QString appraiser, platform::Ui &ui,
                         const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), open_(open), appraiser_(std::move(appraiser)), ui_(ui), clock_(clock)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    layout->addLayout(left, 3);
    auto *box = new QGroupBox(QStringLiteral("Quality check"), this);
    auto *bl = new QVBoxLayout(box);
    QString chapter = QStringLiteral("Chapter"), category = QStringLiteral("Category");
    // The appraisal may have its own words for chapter and category. With "Room" stored in "chap"
    // and "cat" blank, the first box speaks of "Room or Category".
    if (xbase::Table *labels = open_.table("labels"); store::onFirstRecord(labels)) {
        store::RecordReader r(*labels);
        if (auto v = r.text("chap").value_or({}).trimmed(); !v.isEmpty()) chapter = v;
        if (auto v = r.text("cat").value_or({}).trimmed(); !v.isEmpty()) category = v;
    }
    groupings_ =
        new QCheckBox(QStringLiteral("Check for Objects/Items with ") + chapter + QStringLiteral(" or ") +
                          category + QStringLiteral(" blank or missing from the groupings"),
                      box);
    zero_ = new QCheckBox(QStringLiteral("Check for Objects/Items where the value is zero"), box);
    images_ = new QCheckBox(QStringLiteral("Check for broken image links"), box);
    blank_ = new QCheckBox(QStringLiteral("Remove blank lines at the end of the fields"), box);
    documents_ =
        new QCheckBox(QStringLiteral("Check for merge codes in the documents with nothing to print"), box);
    documents_->setObjectName(QStringLiteral("documents"));
    // Each check starts ticked, so a plain click on the button runs the full set.
    for (QCheckBox *c : {groupings_, zero_, images_, blank_, documents_}) {
        c->setChecked(true);
        bl->addWidget(c);
    }
    auto *row = new QHBoxLayout;
    check_ = new QPushButton(QStringLiteral("Check Quality"), box);
    lastChecked_ = new QLabel(box);
    row->addWidget(check_);
    row->addWidget(lastChecked_, 1);
    bl->addLayout(row);
    left->addWidget(box);
    issues_ = new QTableWidget(0, 3, this);
    issues_->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Own ID"), QStringLiteral("Issue")});
    issues_->horizontalHeader()->setStretchLastSection(true);
    issues_->verticalHeader()->hide();
    issues_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(issues_, 1);

    auto *statsBox = new QGroupBox(QStringLiteral("Statistics"), this);
    auto *sl = new QVBoxLayout(statsBox);
    stats_ = new QLabel(statsBox);
    stats_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    stats_->setTextFormat(Qt::RichText);
    sl->addWidget(stats_);
    layout->addWidget(statsBox, 2);

    connect(check_, &QPushButton::clicked, this, &QualityPage::runCheck);
    showLastChecked();
    refreshStatistics();
}

// Objects may have been edited while the page was hidden, so the figures are computed anew before
// it appears.
void QualityPage::showEvent(QShowEvent *event)
{
    refreshStatistics();
    QWidget::showEvent(event);
}

// A missing record or an empty date leaves the date invalid, which is shown as "Never".
void QualityPage::showLastChecked()
{
    QDate last;
    if (xbase::Table *c = open_.table("customer"); store::onFirstRecord(c))
        last = store::RecordReader(*c).date("last_ver").value_or({});
    lastChecked_->setText(
        QStringLiteral("Last checked on ") +
        (last.isValid() ? last.toString(QStringLiteral("MM/dd/yyyy")) : QStringLiteral("Never")));
}

void QualityPage::runCheck()
{
    // The button is off while the check runs, so a second click can't start another, and it comes
    // back on before the result is looked at, so a failure leaves it usable.
    check_->setEnabled(false);
    // The flags go in by position and are all of one type, so the compiler would not notice two of
    // them swapped.
    QualityChecks which{groupings_->isChecked(), zero_->isChecked(), images_->isChecked(),
                        blank_->isChecked(), documents_->isChecked()};
    auto result = checkQuality(open_, which, appraiser_, ui_, clock_);
    check_->setEnabled(true);
    // On failure the page returns before the grid is cleared, so the issues of the previous run
    // stay listed.
    if (!result) {
        ui_.failure(result.error(), QStringLiteral("Check Quality"));
        return;
    }
    // The issues listed here, then printed as the verification report.
    issues_->setRowCount(0);
    for (const auto &i : *result) {
        const int r = issues_->rowCount();
        issues_->insertRow(r);
        // An id of 0 is shown as an empty cell rather than as a number.
        issues_->setItem(r, 0, new QTableWidgetItem(i.id ? QString::number(i.id) : QString()));
        issues_->setItem(r, 1, new QTableWidgetItem(i.idOwn));
        issues_->setItem(r, 2, new QTableWidgetItem(i.error));
    }
    showLastChecked();
    refreshStatistics();
    // The issues as the "Appraisal Verification Report".
    if (!result->empty()) {
        // The report reads its rows from the table on disk, opened here for reading. If it can't
        // be opened, the report is left out and the grid still shows the issues.
        auto verify =
            xbase::Table::open(open_.root / "sharedfiles" / "verify.dbf", xbase::OpenMode::ReadOnly);
        if (verify)
            reports::showReport(reports::verifyReport(open_, **verify),
                                QStringLiteral("Appraisal Verification Report"), ui_, this);
    }
}

// Builds the whole HTML table as one string and sets it in a single step, replacing the previous
// figures.
void QualityPage::refreshStatistics()
{
    const Statistics s = statistics(open_);
    QString html = QStringLiteral("<table cellspacing=4>");
    // Both values go into one arg() call, so a "%1" or "%2" inside a caption is not taken for a
    // placeholder.
    auto line = [&html](const QString &k, const QString &v) {
        html += QStringLiteral("<tr><td>%1</td><td align=right><b>%2</b></td></tr>").arg(k, v);
    };
    line(QStringLiteral("Objects"), QString::number(s.objects));
    line(QStringLiteral("Total value"), QStringLiteral("$") + s.value.toDisplay());
    for (int i = 0; i < 4; ++i)
        line(QStringLiteral("Other value %1").arg(i + 1),
             QStringLiteral("$") + s.otherValues[std::size_t(i)].toDisplay());
    line(QStringLiteral("Hours"), s.hours.toString());
    line(QStringLiteral("Extended amount"), QStringLiteral("$") + s.extended.toDisplay());
    line(QStringLiteral("Expenses"), QStringLiteral("$") + s.expenses.toDisplay());
    for (const QString &u : kWeightUnits) {
        // The lookup adds no missing entry, so statistics() has to supply one for each unit of
        // kWeightUnits. A weight of 12.5 over 3 objects reads "12.50 in 3 objects".
        const auto &w = s.weights.at(u);
        line(QStringLiteral("Weight (%1)").arg(u),
             QStringLiteral("%1 in %2 objects").arg(w.weight, 0, 'f', 2).arg(w.objects));
    }
    line(QStringLiteral("Images"), QString::number(s.images));
    line(QStringLiteral("Total image size"), QString::number(s.megabytes, 'f', 2) + QStringLiteral(" MB"));
    html += QStringLiteral("</table>");
    stats_->setText(html);
}

}  // namespace workspace
