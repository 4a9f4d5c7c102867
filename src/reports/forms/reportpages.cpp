/*
 * Builds the page where report sections, format, font and PDF output are chosen, and the page that
 * runs the report, chart, working papers and labels. The two pages share no widgets: the settings
 * page writes each choice to the first record of preferences as it is made, and the report page
 * reads that record again when it is shown and when it runs. A report run goes from a dialog for
 * page counts and date, through the layout fonts, to the report itself and then a preview that
 * carries the collected notes. The layouts must be prepared before the report is run.
 */
#include "reports/forms/reportpages.h"
#include "reports/forms/workingpapers.h"

#include "objects/filter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "platform/errorlog.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/layout.h"
#include "reportengine/pdffinish.h"
#include "reports/appraisalreport.h"
#include "reports/chart.h"
#include "reports/forms/chartwindow.h"
#include "reports/selection.h"
#include "store/record.h"

namespace reports {

namespace {

// These strings are both the button captions and the values stored in report_f. Rewording one
// would leave a stored choice that matches no button, so the page would open with no format
// selected.
const char *const kFormats[] = {"Use Report Format A", "Use Report Format B", "Use Report Format C",
                                "Use Report Format D", "Use Report Format E", "Use Report Format F",
                                "Use Report Format G", "Use Report Format H", "Vehicle Appraisal",
                                "Aircraft Appraisal",  "Condensed (Table)"};

}  // namespace

// Builds the controls from the stored values and wires them to write back at once, so the page
// needs no save step. Stored values are put into the controls before their handlers are connected,
// which keeps opening the page from writing anything.
ReportSettingsPage::ReportSettingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui)
{
    // The format and font handlers below keep this pointer, so the table has to stay open as long
    // as the page exists.
    xbase::Table *prefs = open.table("preferences");
    auto *outer = new QHBoxLayout(this);
    auto *sections = new QGroupBox(QStringLiteral("Choose Report Sections"), this);
    auto *grid = new QGridLayout(sections);
    grid->setVerticalSpacing(2);
    // Reads the appraisal's own name for a grouping and falls back when it is blank. With chap
    // blank the caption reads "Include summary totals by chapter report section"; with chap set to
    // "Room" it says "by Room".
    auto label = [&](const char *field, const QString &fallback) {
        const QString l = store::firstRecordText(open.table("labels"), field).trimmed();
        return l.isEmpty() ? fallback : l;
    };
    // The first part of each pair is the logical field in preferences, the object name of its
    // check box and its key in boxes_; the order here is the order on the page.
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
    // Counts on past the check boxes: they take rows 0 to 21 and the defaults button below them
    // gets row 22.
    int row = 0;
    for (const auto &[field, caption] : boxes) {
        auto *c = new QCheckBox(caption, sections);
        c->setObjectName(QString::fromLatin1(field));
        c->setChecked(store::firstRecordFlag(prefs, field));
        boxes_[field] = c;
        // A plain copy for the handler to capture, as a structured binding cannot be captured
        // portably. The pointer stays good after the list is gone because it points to a string
        // literal.
        const char *f = field;
        // The user's ticks only (clicked): a box set by the page itself asks nothing.
        connect(c, &QCheckBox::clicked, this, [this, f](bool on) { ticked(f, on); });
        grid->addWidget(c, row++, 0);
    }
    auto *defaults =
        new QPushButton(QStringLiteral("Click here to use these selections for future reports"), sections);
    connect(defaults, &QPushButton::clicked, this, [this] {
        // Needs nothing from the check boxes, since ticked() has already written their state to
        // preferences. A failure shows its text and leaves before the success message.
        if (auto saved = saveSelectionsAsDefaults(open_, open_.root); !saved) {
            ui_.message({QString::fromStdString(saved.error().text()), QStringLiteral("Defaults Saved"),
                         platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
            return;
        }
        ui_.message({QStringLiteral("These selections set as default for future appraisal reports....."),
                     QStringLiteral("Defaults Saved"), platform::Icon::Information, platform::Buttons::Ok, 0,
                     3});
    });
    grid->addWidget(defaults, row++, 0);
    // Has to follow the loop: box() finds a check box only once it is in boxes_.
    enableDependents();
    outer->addWidget(sections, 3);

    auto *right = new QVBoxLayout;
    auto *formats = new QGroupBox(QStringLiteral("Choose Report Format"), this);
    auto *fl = new QVBoxLayout(formats);
    auto *group = new QButtonGroup(this);
    // Trimmed because the comparison with the captions below is exact, and trailing blanks from a
    // fixed-width field would make it fail. A blank or unknown value checks no button.
    const QString current = store::firstRecordText(prefs, "report_f").trimmed();
    for (const char *f : kFormats) {
        auto *b = new QRadioButton(QString::fromLatin1(f), formats);
        b->setChecked(current == QLatin1String(f));
        group->addButton(b);
        fl->addWidget(b);
        // Changing the format fires toggled twice, once for the button going off and once for the
        // one going on. Testing `on` writes the new format alone, and onFirstRecord makes sure
        // there is a record to replace.
        connect(b, &QRadioButton::toggled, this, [prefs, f](bool on) {
            if (on && store::onFirstRecord(prefs))
                (void)store::RecordWriter(*prefs).text("report_f", QString::fromLatin1(f)).replace();
        });
    }
    right->addWidget(formats);
    auto *fonts = new QGroupBox(QStringLiteral("Choose Report Font"), this);
    auto *fontLay = new QVBoxLayout(fonts);
    auto *font = new QComboBox(fonts);
    font->addItems(appraisals::reportFonts());
    const QString chosen = store::firstRecordText(prefs, "rep_font").trimmed();
    // Done before the handler is connected, so showing the stored font, or the default for a blank
    // one, does not write it to the record.
    font->setCurrentText(chosen.isEmpty() ? kDefaultReportFace : chosen);
    // What the chosen face prints with, written in it.
    auto *printed = new QLabel(fonts);
    // Shows the face that printedFace gives for the choice, which may differ from the chosen name,
    // and sets the label in that face. It captures just the label pointer, so the copy held by the
    // font handler works after the constructor ends.
    auto showPrinted = [printed](const QString &t) {
        const QString face = printedFace(t.isEmpty() ? kDefaultReportFace : t);
        printed->setText(QStringLiteral("Printed with %1").arg(face));
        QFont f(face);
        printed->setFont(f);
    };
    // Called by hand for the opening state, because the handler that calls it on later changes is
    // not connected yet. A blank choice is turned into the default inside.
    showPrinted(chosen);
    // The label is updated even if there is no preferences record to write the choice to.
    connect(font, &QComboBox::currentTextChanged, this, [prefs, showPrinted](const QString &t) {
        if (store::onFirstRecord(prefs)) (void)store::RecordWriter(*prefs).text("rep_font", t).replace();
        showPrinted(t);
    });
    fontLay->addWidget(font);
    fontLay->addWidget(printed);
    right->addWidget(fonts);
    // How the PDF is saved: for the client's archive, PDF/A (the user's choice, every appraisal).
    auto *output = new QGroupBox(QStringLiteral("Choose PDF Output"), this);
    auto *outLay = new QVBoxLayout(output);
    auto *archival =
        new QCheckBox(QStringLiteral("Save PDF files for long-term archiving (PDF/A-2b)"), output);
    archival->setObjectName(QStringLiteral("archivalPdf"));
    archival->setToolTip(
        QStringLiteral("Fonts embedded, colours defined, no transparency: a file that opens "
                       "alike for years; slightly larger"));
    // Unlike the other choices on this page, this one is not a field of the appraisal's
    // preferences table; it is read and stored through its own two functions.
    archival->setChecked(archivalPdfChosen());
    connect(archival, &QCheckBox::toggled, this, [](bool on) { chooseArchivalPdf(on); });
    outLay->addWidget(archival);
    right->addWidget(output);
    // Draft mode is read once, while the page is built, so a later change of the flag neither adds
    // nor removes this notice.
    if (store::firstRecordFlag(open.table("customer"), "draftmode")) {
        draft_ = new QLabel(
            QStringLiteral("Appraisal is in Draft Mode-Objects will not be renumbered.  Double click here to "
                           "change"),
            this);
        draft_->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        draft_->setWordWrap(true);
        // QLabel has no double-click signal, so the page watches the label's events and reacts in
        // eventFilter().
        draft_->installEventFilter(this);
        right->addWidget(draft_);
    }
    right->addStretch();
    outer->addLayout(right, 2);
}

// Keeps the stored flag and its check box in step. setChecked emits toggled but not clicked, so
// calling this from ticked() does not start ticked() again.
void ReportSettingsPage::setFlag(const char *field, bool on)
{
    xbase::Table *prefs = open_.table("preferences");
    if (store::onFirstRecord(prefs)) (void)store::RecordWriter(*prefs).logical(field, on).replace();
    if (QCheckBox *c = box(field)) c->setChecked(on);
}

// Returns null for a field that has no check box here, so callers test the result before using it.
QCheckBox *ReportSettingsPage::box(const char *field) const
{
    auto it = boxes_.find(field);
    return it == boxes_.end() ? nullptr : it->second;
}

// Stores the user's tick first, then shows what has to be said about the section, and may take the
// tick back. Clearing a box asks nothing. Example: ticking use_uspap and answering No stores false
// for use_uspap and use_certs, and enableDependents() then greys out the signature box.
void ReportSettingsPage::ticked(const char *field, bool on)
{
    setFlag(field, on);
    if (on) {
        const QString format = store::firstRecordText(open_.table("preferences"), "report_f");
        // This note informs and does not stop the checks: the tick stays, and the section's own
        // question may still follow it.
        if (auto note = insideDetailNote(format, field))
            ui_.message({note->text, note->title, platform::Icon::Information, platform::Buttons::Ok, 0, 0});
        // Without yesNo the text is a notice and the tick stays. With yesNo the tick survives on
        // Yes alone, so any other answer undoes it.
        if (auto q = questionForSection(open_, field)) {
            if (!q->yesNo) {
                ui_.message({q->text, q->title, platform::Icon::Information, platform::Buttons::Ok, 0, 0});
            } else if (ui_.message({q->text, q->title, platform::Icon::Question, platform::Buttons::YesNo, 0,
                                    0}) != platform::Answer::Yes) {
                setFlag(field, false);
                // No transmittal: no signature on it either.
                if (std::string_view(field) == "use_uspap") setFlag("use_certs", false);
            }
        }
    }
    // Runs last, for ticks and clears alike, because it reads the stored flags and must see them
    // after a refused question has reset them.
    enableDependents();
}

// Greys boxes in or out from the stored flags and changes neither ticks nor stored values. If
// p_index is cleared while indx_ord is set, indx_ord stays set but disabled, and ticking p_index
// again enables it with its old tick.
void ReportSettingsPage::enableDependents()
{
    xbase::Table *prefs = open_.table("preferences");
    // Reads the table rather than the check boxes, because use_chap, use_cat and use_sub have no
    // box on this page.
    auto flag = [&](const char *f) { return store::firstRecordFlag(prefs, f); };
    // A switch that depends on another is enabled only with it; the summaries only for the levels in use.
    const std::vector<std::pair<const char *, bool>> rules = {
        {"use_certs", flag("use_uspap")}, {"p_images_f", flag("p_images")}, {"indx_ord", flag("p_index")},
        {"print_chap", flag("use_chap")}, {"use_summ", flag("use_cat")},    {"print_sub", flag("use_sub")}};
    for (const auto &[field, enabled] : rules)
        if (QCheckBox *c = box(field)) c->setEnabled(enabled);
}

// Turns a double click on the draft notice into setupRequested(). The event is still passed on to
// the base class, so the label handles it as usual.
bool ReportSettingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == draft_ && event->type() == QEvent::MouseButtonDblClick) emit setupRequested();
    return QWidget::eventFilter(watched, event);
}

// Captions that depend on labels or p_itm_obj are fixed when the page is built. The settings shown
// under the buttons are left to showEvent(), since they can change on the settings page in the
// meantime.
CreateReportPage::CreateReportPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                                   platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), root_(root), ui_(ui)
{
    auto *outer = new QHBoxLayout(this);
    auto *lay = new QVBoxLayout;
    outer->addLayout(lay, 1);
    // The working papers beside the report.
    auto *papersBox = new QGroupBox(QStringLiteral("Working Papers"), this);
    auto *papers = new QVBoxLayout(papersBox);
    outer->addWidget(papersBox, 0, Qt::AlignTop);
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
    // Collects the data anew on each click, so the chart follows changes to the appraisal. A
    // failure or an empty result is reported and no window opens. The window gets catLabel as
    // read, blank if there is no label; the word "Category" is a fallback for the button alone.
    connect(chart, &QPushButton::clicked, this, [this, catLabel] {
        auto data = chartByCategory(open_);
        if (!data) {
            ui_.failure(data.error(), QStringLiteral("Chart"));
            return;
        }
        if (!data->emptyText.isEmpty()) {
            ui_.message({data->emptyText, data->emptyTitle, platform::Icon::Information,
                         platform::Buttons::Ok, 0, 0});
            return;
        }
        ChartWindow w(*data, catLabel, ui_, this);
        w.exec();
    });
    // Working papers: a worksheet, a summary, one grouping's detail.
    {
        // Decides whether the summary button says "Item" or "Object"; the run it starts is the
        // same.
        const bool items = store::firstRecordFlag(open_.table("preferences"), "p_itm_obj");
        const QString cat = store::firstRecordText(open_.table("labels"), "cat").trimmed();
        const QString scat = store::firstRecordText(open_.table("labels"), "scat").trimmed();
        // Pairs a caption with the run it starts. With cat set to "Room" the two category buttons
        // end in "Single Room" and "Single Room with Images"; with it blank they say "Category".
        const std::vector<std::pair<QString, SmallRun>> runs = {
            {QStringLiteral("Display/Print Appraisal Report Working Copy"), SmallRun::WorkingCopy},
            {items ? QStringLiteral("Item Summary Report") : QStringLiteral("Object Summary Report"),
             SmallRun::Summary},
            {QStringLiteral("Appraisal Detail Report for a Single ") +
                 (cat.isEmpty() ? QStringLiteral("Category") : cat),
             SmallRun::Category},
            {QStringLiteral("Appraisal Detail Report for a Single ") +
                 (cat.isEmpty() ? QStringLiteral("Category") : cat) + QStringLiteral(" with Images"),
             SmallRun::CategoryImages},
            {QStringLiteral("Appraisal Detail Report for a Single ") +
                 (scat.isEmpty() ? QStringLiteral("SubCategory") : scat),
             SmallRun::Subcategory},
            {QStringLiteral("Appraisal Detail Report for a Single ") +
                 (scat.isEmpty() ? QStringLiteral("SubCategory") : scat) + QStringLiteral(" with Images"),
             SmallRun::SubcategoryImages}};
        for (const auto &[caption, which] : runs) {
            auto *b = new QPushButton(caption, papersBox);
            b->setMinimumHeight(30);
            papers->addWidget(b);
            // Copied so that the handler owns its value: the list is gone by the time a button is
            // clicked.
            const SmallRun w = which;
            connect(b, &QPushButton::clicked, this,
                    [this, w] { runSmallReport(w, open_, root_, ui_, this); });
        }
    }
    // Working papers: labels to stick on the objects.
    for (const LabelSheet *sheet : {&sheet8167(), &sheet5160()}) {
        auto *b = new QPushButton(QStringLiteral("Print Labels Avery ") + QString::fromLatin1(sheet->name),
                                  papersBox);
        b->setMinimumHeight(30);
        papers->addWidget(b);
        // The handler keeps the sheet's address for as long as the button lives, so sheet8167()
        // and sheet5160() must return references to objects that outlast the page.
        connect(b, &QPushButton::clicked, this, [this, sheet] {
            LabelsDialog d(open_, *sheet, ui_, this);
            d.exec();
        });
    }
    auto *note = new QLabel(
        QStringLiteral("The report prints the sections chosen on the Report Settings page."), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    // What the report will use, read when the page is shown.
    current_ = new QLabel(this);
    current_->setTextFormat(Qt::RichText);
    lay->addWidget(current_);
    lay->addStretch();
    connect(with, &QPushButton::clicked, this, [this] { run(true); });
    connect(without, &QPushButton::clicked, this, [this] { run(false); });
}

// Rereads the printer and the preferences every time the page is shown, so choices made on the
// settings page appear here without a signal between the pages.
void CreateReportPage::showEvent(QShowEvent *e)
{
    xbase::Table *prefs = open_.table("preferences");
    const QString printer = QPrinterInfo::defaultPrinterName();
    // The values go into rich text, so they are escaped: "A&B" would otherwise be read as markup.
    // The printer name is cut to 250 characters before escaping, which cannot split an entity.
    // Filling all four places in one arg() call keeps a "%2" inside a printer name from being
    // replaced.
    current_->setText(
        QStringLiteral("<table cellspacing=3>"
                       "<tr><td>Current Default Printer:</td><td><b>%1</b></td></tr>"
                       "<tr><td>Current Font Selected:</td><td><b>%2</b></td></tr>"
                       "<tr><td>Current Report Format:</td><td><b>%3</b></td></tr>"
                       "<tr><td>Current Page Setting:</td><td><b>%4</b></td></tr></table>")
            .arg((printer.isEmpty() ? QStringLiteral("(none; choose one when printing)") : printer.left(250))
                     .toHtmlEscaped(),
                 describeReportFont(store::firstRecordText(prefs, "rep_font")).toHtmlEscaped(),
                 store::firstRecordText(prefs, "report_f").trimmed().toHtmlEscaped(),
                 store::firstRecordFlag(prefs, "p_newpage")
                     ? QStringLiteral("Print each object on a new page")
                     : QStringLiteral("Print each object continuously")));
    QWidget::showEvent(e);
}

// Asks for page counts and date, collects options and reminders, refreshes the layouts, runs the
// report and shows the preview. It returns early on Cancel, on a failed run and on a report with
// no pages.
void CreateReportPage::run(bool images)
{
    // No "set your default printer first" warning: pages are laid out in points
    // whatever the printer, and the preview's Print asks which printer to use.
    // The report dialog: pages inserted before and after, the report date.
    QDialog d(this);
    d.setWindowTitle(
        images ? QStringLiteral("Report with images-Enter cover and end page numbers and report date")
               : QStringLiteral("Report with no images-Enter cover and end page numbers and report date"));
    auto *form = new QFormLayout(&d);
    auto *before = new QSpinBox(&d);
    auto *after = new QSpinBox(&d);
    for (auto *s : {before, after}) s->setRange(0, 999);
    auto *date = new QDateEdit(QDate::currentDate(), &d);
    date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));  // the program's one date format
    date->setCalendarPopup(true);
    form->addRow(QStringLiteral("Enter # of pages you are inserting before the report"), before);
    form->addRow(QStringLiteral("Enter # of pages you are inserting after the report"), after);
    form->addRow(QStringLiteral("Enter date for report"), date);
    // Stays a null date when customer has no record or last_ver is blank; isValid() then fails and
    // the dialog shows a red "Never".
    const QDate checked =
        store::onFirstRecord(open_.table("customer"))
            ? store::RecordReader(*open_.table("customer")).date("last_ver").value_or(QDate())
            : QDate();
    auto *notice = new QLabel(
        QStringLiteral("This appraisal was last quality checked on the date shown below.  If you have "
                       "made any changes since the last quality check it is recommended to perform the "
                       "quality check again from the quality check tab before you print the final "
                       "report."),
        &d);
    notice->setWordWrap(true);
    form->addRow(notice);
    auto *last = new QLabel(
        checked.isValid() ? checked.toString(QStringLiteral("MM/dd/yyyy")) : QStringLiteral("Never"), &d);
    if (!checked.isValid()) last->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(QStringLiteral("Last Quality Check On:"), last);
    auto *help = new QLabel(
        QStringLiteral("Entering 2 pages before makes the report start on page 3 and adds 2 to the total "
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
    // Cancel leaves before any layout or report work starts. After OK the dialog is hidden but
    // still exists until the function ends, so its page counts and date can be read further down.
    if (d.exec() != QDialog::Accepted) return;

    ReportOptions o;
    xbase::Table *prefs = open_.table("preferences");
    auto flag = [prefs](const char *f) { return store::firstRecordFlag(prefs, f); };
    // Own numbering: by the own numbers, or by the groupings first.
    if (flag("use_number") && !flag("use_sort")) {
        // Asked when own numbering is on and use_sort is off; otherwise groupingsOrder keeps the
        // default from ReportOptions.
        QDialog ask(this);
        ask.setWindowTitle(QStringLiteral("Select Object Order"));
        auto *lay = new QVBoxLayout(&ask);
        auto *text = new QLabel(
            QStringLiteral("You have the Use Own Numbering turned on.  Would you like the objects sorted by "
                           "your own ID or by groupings.  Select the order below."),
            &ask);
        text->setWordWrap(true);
        lay->addWidget(text);
        auto *ownOrder = new QRadioButton(QStringLiteral("Own ID Order"), &ask);
        auto *groupings = new QRadioButton(QStringLiteral("Groupings Order"), &ask);
        ownOrder->setChecked(true);
        lay->addWidget(ownOrder);
        lay->addWidget(groupings);
        auto *go = new QPushButton(QStringLiteral("Continue"), &ask);
        lay->addWidget(go, 0, Qt::AlignRight);
        connect(go, &QPushButton::clicked, &ask, &QDialog::accept);
        // The result is not looked at: closing the window goes on with the report in the order
        // selected at that moment, which is own ID order unless the user changed it.
        ask.exec();
        o.groupingsOrder = groupings->isChecked();
    }
    // Reminders go beside the preview: they never hold the report back.
    QStringList reminders;
    if (flag("p_gloss"))
        reminders << QStringLiteral(
            "You have the glossary section selected to print.  Be sure to rebuild the glossary if you "
            "have made any changes to the glossary library or to the appraisal.");
    if (flag("p_maker"))
        reminders << QStringLiteral(
            "You have the artist/maker section selected to print.  Be sure to rebuild the artist/maker "
            "section if you have made any changes to the artist/maker library or to the appraisal.");
    // A filter narrows the objects the report walks.
    o.filterSet = objects::objectFilterSet();
    if (o.filterSet)
        reminders << QStringLiteral("Reminder that a filter is set, the report may not include all objects.");
    o.images = images;
    // Both values are numbers of inserted pages, from 0 to 999, not page numbers. A 2 here is what
    // makes the report begin on page 3.
    o.startPages = before->value();
    o.endPages = after->value();
    o.date = date->date();
    const std::filesystem::path folder = root_ / "reports";
    ui_.status(QStringLiteral("Checking the font setting and updating...."));
    // Comes before the run so that the report uses layouts with the chosen font. Layouts that
    // cannot be read are returned by name and do not stop the run; they are added to the preview's
    // notes below.
    const QStringList skipped = prepareLayouts(open_, root_);
    ui_.status(QStringLiteral("Finished checking the font settings...."));
    auto r = runAppraisalReport(open_, folder, o, ui_);
    // Sent before the result is checked, so listeners also hear of runs that failed or gave no
    // pages.
    emit reportRan();
    if (!r) {
        ui_.failure(r.error(), QStringLiteral("Appraisal Report"));
        return;
    }
    // Tested after the failure check, because r holds a document only on success, and before the
    // document is moved into the preview.
    if (r->document.pages.empty()) {
        // Nothing ticked (or nothing to print in what is): say so, and show where to tick.
        ui_.message({kNothingToPrint, QStringLiteral("Appraisal Report"), platform::Icon::Information,
                     platform::Buttons::Ok, 0, 0});
        emit settingsRequested();
        return;
    }
    // Starts the notes with what went wrong, so problems stand above the reminders in the preview.
    QStringList problems = r->warnings + r->problems;
    for (const QString &s : skipped)
        problems
            << QStringLiteral("The layout %1 could not be read; its fonts were left as they are.").arg(s);
    // Moves the document out of the result, so r->document must not be read after this. The
    // reminders and PDF details used below are separate members and keep their values.
    PreviewWindow preview(std::move(r->document), QStringLiteral("Appraisal Report"), this);
    // Order matters to removeDuplicates(), which keeps the first of equal texts: a reminder that
    // the run and this method both give appears once, at the run's place.
    QStringList notes = problems + r->reminders + reminders;
    notes.removeDuplicates();
    preview.setNotes(notes);
    preview.setFileName(open_.global);
    preview.setPdfInfo(r->pdf);
    // Blocks until the preview is closed, which keeps the preview and the result r alive for as
    // long as the window is open.
    preview.exec();
}

}  // namespace reports
