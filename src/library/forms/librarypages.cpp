/*
 * Brings library material into an open appraisal from inside its documents pages.
 * decorateDocumentsPage is the way in: it walks the page's editors, puts a bibliography panel or a
 * document pick list beside those that have room for one, and on addendum pages adds the glossary
 * and artist/maker tabs. Both tabs run through the same helpers for title, steps, build and
 * preview, and read their search choices from one shared SearchAreas object. The side panels keep
 * a fixed order on a double click: save the editor, run the library call, load the editor again.
 * Tables work through a current record, so the code moves to a record before it reads or writes
 * one.
 */
#include "library/forms/librarypages.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "library/forms/libraryforms.h"
#include "library/makers.h"
#include "platform/forms/fieldguard.h"
#include "reportengine/forms/previewwindow.h"
#include "reports/appraisalreport.h"
#include "reports/builtin.h"
#include "reports/forms/documentpages.h"
#include "store/record.h"
#include "xbase/table.h"

namespace library {

using xbase::Table;

namespace {

QLabel *step(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(0,0,128)"));
    l->setWordWrap(true);
    return l;
}

// Counts by visiting records 1 to recordCount() and skipping the deleted ones, so 5 records with 2
// deleted give 3. A null table counts as 0. The walk moves the table's current record, so a caller
// must not rely on its position afterwards.
int liveCount(Table *t)
{
    int n = 0;
    if (t)
        for (std::uint32_t r = 1; r <= t->recordCount(); ++r)
            if (t->go(r) && !t->deleted()) ++n;
    return n;
}

// Reads the date from the first preferences record. "Never" stands for several cases alike: no
// first record to read, no value in the field, or a value that is not a valid date.
QString lastBuilt(appraisals::OpenAppraisal &open, const char *field)
{
    Table *prefs = open.table("preferences");
    if (!store::onFirstRecord(prefs)) return QStringLiteral("Never");
    const QDateTime d = store::RecordReader(*prefs).dateTime(field).value_or(QDateTime());
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy hh:mm AP")) : QStringLiteral("Never");
}

// The section title line bound to a preferences field (85 characters).
QLineEdit *titleLine(appraisals::OpenAppraisal &open, const char *field, platform::Ui &ui, QWidget *parent)
{
    auto *e = new QLineEdit(store::firstRecordText(open.table("preferences"), field), parent);
    e->setMaxLength(85);
    if (Table *prefs = open.table("preferences"))
        platform::guardText(e, *prefs, field, QStringLiteral("The section title"));
    // The lambda keeps references to open and ui and the bare field pointer, so these must outlive
    // the line edit; the callers pass string literals for field. The table is looked up again at
    // each edit instead of being captured.
    QObject::connect(e, &QLineEdit::editingFinished, parent, [&open, e, field, &ui] {
        Table *prefs = open.table("preferences");
        // editingFinished also fires on Enter or loss of focus without any typing. isModified() is
        // true only after a user's edit, so just visiting the field writes nothing.
        if (!e->isModified() || !store::onFirstRecord(prefs)) return;
        if (auto st = store::RecordWriter(*prefs).text(field, e->text()).replace(); !st)
            ui.failure(st.error(), QStringLiteral("Section title"));
        // Qt does not clear this flag by itself when editing ends, so without this line the next
        // loss of focus would write the same text again.
        e->setModified(false);
    });
    return e;
}

// The document is an argument, so the caller has already built it when the row count is checked.
// The count only decides between showing it and giving the notice in its place; a null table
// counts as empty.
void showPreview(xbase::Result<reports::Document> doc, const QString &empty, Table *rows,
                 const QString &title, platform::Ui &ui, QWidget *parent)
{
    if (liveCount(rows) == 0) {
        ui.notice(empty, 2);
        return;
    }
    reports::showReport(std::move(doc), title, ui, parent);
}

// The build, edit and preview steps of a library page and the facts under them.
struct Steps {
    // These point to widgets that belong to the parent passed to addSteps; the struct owns nothing
    // and can be dropped once the page has copied what it needs.
    QPushButton *build, *edit, *preview;
    QLabel *last, *count;
};
// Fills grid rows downward from the given row: two for each step, one for the facts, then an empty
// stretching row. Starting at 5, the steps take rows 5 to 10, the facts row 11, and row 12
// stretches. The caller must keep those rows free and connect the buttons itself.
Steps addSteps(QGridLayout *lay, int row, int span, QWidget *parent, const QString &buildStep,
               const QString &buildCaption, const QString &editStep, const QString &editCaption,
               const QString &previewStep, const QString &previewCaption, const QString &countLabel)
{
    Steps s{};
    // Captures row by reference and advances it twice per call, so the order of the three calls
    // below is the order on screen.
    auto pair = [&](const QString &stepText, const QString &caption) {
        lay->addWidget(step(stepText, parent), row++, 0, 1, span);
        auto *b = new QPushButton(caption, parent);
        // The button covers at most two columns, even where the step text spans three as on the
        // glossary page.
        lay->addWidget(b, row++, 0, 1, std::min(span, 2));
        return b;
    };
    s.build = pair(buildStep, buildCaption);
    s.edit = pair(editStep, editCaption);
    s.preview = pair(previewStep, previewCaption);
    auto *facts = new QHBoxLayout;
    facts->addWidget(new QLabel(QStringLiteral("Last Built:"), parent));
    s.last = new QLabel(parent);
    facts->addWidget(s.last);
    facts->addSpacing(20);
    facts->addWidget(new QLabel(countLabel, parent));
    s.count = new QLabel(parent);
    facts->addWidget(s.count);
    facts->addStretch();
    lay->addLayout(facts, row++, 0, 1, span);
    // row is now one past the facts line. Giving this empty row the stretch takes up spare height,
    // so the steps stay together at the top.
    lay->setRowStretch(row, 1);
    lay->setColumnStretch(1, 1);
    return s;
}

// A build run from a page: the button's captions while it runs and when done,
// the count message, the page's counters refreshed.
struct BuildTexts {
    // The callers fill this by position, so reordering the fields would silently swap captions. An
    // empty busy text leaves the button's caption unchanged during the build.
    QString busy, complete, normal, errorTitle, what, title;  // what: "Glossary" / "Artist/Maker"
};
// Runs the build synchronously and reports its result. On success the callback's number goes into
// the message; on failure the normal caption comes back and the error is shown. Refreshing the
// page's counters is left to the caller, which does so in both cases.
void runBuild(QPushButton *button, platform::Ui &ui, const BuildTexts &t,
              const std::function<xbase::Result<int>()> &build)
{
    if (!t.busy.isEmpty()) button->setText(t.busy);
    auto n = build();
    if (!n) {
        button->setText(t.normal);
        ui.failure(n.error(), t.errorTitle);
        return;
    }
    button->setText(t.complete);
    // With what set to "Glossary" and a count of 12 this reads "Glossary build is complete. 12
    // Glossary entries added to this appraisal. Click ok to continue".
    ui.message({t.what + QStringLiteral(" build is complete. ") + QString::number(*n) + QLatin1Char(' ') +
                    t.what + QStringLiteral(" entries added to this appraisal.") +
                    QStringLiteral(" Click ok to continue"),
                t.title, platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    // The "Build Complete" caption lasts only until the message call returns.
    button->setText(t.normal);
}

}  // namespace

// ---- glossary page

GlossaryPage::GlossaryPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root,
                           platform::Ui &ui, std::shared_ptr<SearchAreas> areas, QWidget *parent)
    : QWidget(parent), open_(open), root_(root), ui_(ui), areas_(std::move(areas))
{
    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Glossary Section Title"), this), 0, 0);
    title_ = titleLine(open, "ti_glo", ui, this);
    lay->addWidget(title_, 0, 1, 1, 2);
    lay->addWidget(step(QStringLiteral("Step 1-Select Optional Areas to Search"), this), 1, 0, 1, 3);
    // The order of these labels is a contract: the toggled handler and the changed handler below
    // both address the boxes by index, so a new or moved label means changing all three places.
    const QStringList labels = {
        QStringLiteral("Search transmittal letter also"), QStringLiteral("Search certification also"),
        QStringLiteral("Search set details also"),        QStringLiteral("Search cover documents also"),
        QStringLiteral("Search addendum documents also"), QStringLiteral("Search comparables also")};
    auto *boxes = new QGridLayout;
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QCheckBox(labels[i], this);
        boxes_.push_back(b);
        // Two boxes to a row: index 3 lands in row 1, column 1.
        boxes->addWidget(b, i / 2, i % 2);
        // Any toggle collects the state of all six boxes, not just the one that changed. It
        // indexes boxes_ directly, so it must not fire before the loop has added the last box.
        connect(b, &QCheckBox::toggled, this, [this] {
            // Filled by position, so the box order must match the field order of ExtraTexts.
            ExtraTexts a{boxes_[0]->isChecked(), boxes_[1]->isChecked(), boxes_[2]->isChecked(),
                         boxes_[3]->isChecked(), boxes_[4]->isChecked(), boxes_[5]->isChecked()};
            areas_->set(a);
        });
    }
    lay->addLayout(boxes, 2, 0, 1, 3);
    // Runs for a change made on either page, including this one, since set() notifies every
    // listener.
    connect(areas_.get(), &SearchAreas::changed, this, [this] {
        const bool v[] = {areas_->areas.transmittal,       areas_->areas.certification,
                          areas_->areas.setDetails,        areas_->areas.coverDocuments,
                          areas_->areas.addendumDocuments, areas_->areas.comparables};
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            // Without the blocker, the first box to change would fire its toggled handler while
            // later boxes still hold old ticks, and those old values would be written back over
            // the new shared state.
            const QSignalBlocker quiet(boxes_[i]);
            boxes_[i]->setChecked(v[i]);
        }
    });
    lay->addWidget(
        step(QStringLiteral("Step 2-Select the Glossary Library Types to search for this report"), this), 3,
        0, 1, 3);
    types_ = new QTableWidget(0, 2, this);
    types_->setHorizontalHeaderLabels(
        {QStringLiteral("Glossary Entry Type to Search"), QStringLiteral("Use")});
    types_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    types_->verticalHeader()->hide();
    types_->setMaximumHeight(170);
    // Stops typing into the cells. The Use ticks still work, because they depend on the item's
    // checkable flag and not on the edit triggers.
    types_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(types_, 4, 0, 1, 2);
    auto *typeButtons = new QVBoxLayout;
    auto *selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto *unselectAll = new QPushButton(QStringLiteral("Unselect All"), this);
    typeButtons->addWidget(selectAll);
    typeButtons->addWidget(unselectAll);
    typeButtons->addStretch();
    lay->addLayout(typeButtons, 4, 2);
    // Only changes the check states. Signals stay on here on purpose: each box that really changes
    // raises itemChanged, and that handler stores the choice in the table.
    auto setAll = [this](bool on) {
        for (int r = 0; r < types_->rowCount(); ++r)
            types_->item(r, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    connect(selectAll, &QPushButton::clicked, this, [setAll] { setAll(true); });
    connect(unselectAll, &QPushButton::clicked, this, [setAll] { setAll(false); });
    connect(types_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        Table *t = open_.table("glossarylibtype");
        // Only the Use column holds a record number and a tick; changes to the type text are
        // ignored.
        if (!t || item->column() != 1) return;
        // The record number comes from the item, because sorting makes the row number useless for
        // finding the record. Records count from 1, so 0 means that no number was stored.
        const std::uint32_t r = item->data(Qt::UserRole).toUInt();
        if (r && t->go(r))
            (void)store::RecordWriter(*t).logical("use", item->checkState() == Qt::Checked).replace();
    });
    const Steps steps = addSteps(
        lay, 5, 3, this, QStringLiteral("Step 3-Click Build Glossary to start the build"),
        QStringLiteral("Build Glossary"),
        QStringLiteral(
            "Step 4-Add or edit additional glossary entries after building the glossary (optional)"),
        QStringLiteral("Edit Built Glossary"), QStringLiteral("Step 5-Preview the Glossary (optional)"),
        QStringLiteral("Click here to preview the glossary"), QStringLiteral("Glossary Entries Included:"));
    build_ = steps.build;
    last_ = steps.last;
    count_ = steps.count;
    auto *edit = steps.edit;
    auto *previewButton = steps.preview;
    connect(build_, &QPushButton::clicked, this, &GlossaryPage::build);
    connect(edit, &QPushButton::clicked, this, &GlossaryPage::editBuilt);
    connect(previewButton, &QPushButton::clicked, this, &GlossaryPage::preview);
    // Must come after last_, count_ and types_ are set, since refresh() writes to all three.
    refresh();
}

// Rebuilds the type list from the table's undeleted records, storing each record number in its Use
// item so that a later tick can find its record.
void GlossaryPage::fillTypes()
{
    Table *t = open_.table("glossarylibtype");
    // Filling the cells would otherwise raise itemChanged and write values back to the table while
    // it is being read. The block ends when the method returns.
    const QSignalBlocker quiet(types_);
    types_->setRowCount(0);
    if (!t) return;
    for (std::uint32_t r = 1; r <= t->recordCount(); ++r) {
        if (!t->go(r) || t->deleted()) continue;
        store::RecordReader rd(*t);
        const int row = types_->rowCount();
        types_->insertRow(row);
        types_->setItem(row, 0, new QTableWidgetItem(rd.text("type").value_or({}).trimmed()));
        auto *use = new QTableWidgetItem;
        // Leaves out the editable and selectable flags, so the cell can only be ticked.
        use->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        use->setCheckState(rd.logical("use").value_or(false) ? Qt::Checked : Qt::Unchecked);
        // Set before the item goes into the table, so the item is never there without its record
        // number.
        use->setData(Qt::UserRole, r);
        types_->setItem(row, 1, use);
    }
    // Sorting once after the fill keeps row valid during the loop; with sorting active, a row
    // could move between its two setItem calls. Whole rows move, so each tick stays with its type.
    types_->sortItems(0);
}

void GlossaryPage::refresh()
{
    fillTypes();
    last_->setText(lastBuilt(open_, "dglossbd"));
    count_->setText(QString::number(liveCount(open_.table("glossary"))));
}

// Tables may have changed while another tab was in front, so the page reads them again whenever it
// is shown.
void GlossaryPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    refresh();
}

void GlossaryPage::build()
{
    // The first text is empty, so the button keeps its caption until the build ends. The areas are
    // read when the callback runs, so they include ticks made on the artist/maker page.
    runBuild(build_, ui_,
             {QString(), QStringLiteral("Build Glossary (Build Complete...)"),
              QStringLiteral("Build Glossary"), QStringLiteral("Build Glossary"), QStringLiteral("Glossary"),
              QStringLiteral("Glossary build complete")},
             [this] { return buildGlossary(open_, areas_->areas, ui_); });
    refresh();
}

void GlossaryPage::editBuilt()
{
    if (!open_.table("glossary")) return;
    // exec() blocks until the form closes, so the refresh after it sees the edited entries.
    AppraisalGlossaryForm f(open_, ui_, this);
    f.exec();
    refresh();
}

void GlossaryPage::preview()
{
    showPreview(reports::glossaryPreview(open_, root_ / "reports"),
                QStringLiteral("No glossary entries found for this appraisal...Try to build a glossary."),
                open_.table("glossary"), QStringLiteral("Glossary"), ui_, this);
}

// ---- artist/maker page

MakerPage::MakerPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                     std::shared_ptr<SearchAreas> areas, QWidget *parent)
    : QWidget(parent), open_(open), root_(root), ui_(ui), areas_(std::move(areas))
{
    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Artist/Maker Section Title"), this), 0, 0);
    title_ = titleLine(open, "ti_maker", ui, this);
    lay->addWidget(title_, 0, 1);
    lay->addWidget(step(QStringLiteral("Step 1-Select Optional Areas to Search"), this), 1, 0, 1, 2);
    // Five boxes, without the certification one. As on the glossary page, both handlers below
    // depend on this order.
    const QStringList labels = {
        QStringLiteral("Search transmittal letter also"), QStringLiteral("Search set details also"),
        QStringLiteral("Search cover documents also"), QStringLiteral("Search addendum documents also"),
        QStringLiteral("Search comparables also")};
    auto *boxes = new QGridLayout;
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QCheckBox(labels[i], this);
        boxes_.push_back(b);
        boxes->addWidget(b, i / 2, i % 2);
        connect(b, &QCheckBox::toggled, this, [this] {
            // Starts from the shared state instead of an empty one, so that the certification
            // choice, which has no box here, survives a toggle on this page.
            ExtraTexts a = areas_->areas;
            a.transmittal = boxes_[0]->isChecked();
            a.setDetails = boxes_[1]->isChecked();
            a.coverDocuments = boxes_[2]->isChecked();
            a.addendumDocuments = boxes_[3]->isChecked();
            a.comparables = boxes_[4]->isChecked();
            areas_->set(a);
        });
    }
    // Kept out of boxes_, so it does not shift the indices used by the handlers. The five boxes
    // end at row 2, column 0, which leaves the cell beside it free.
    all_ = new QCheckBox(QStringLiteral("Search All"), this);
    boxes->addWidget(all_, 2, 1);
    connect(all_, &QCheckBox::toggled, this, [this](bool on) {
        // Signals are left on, so each box that changes updates the shared areas and with them the
        // glossary page. Certification is not touched by this.
        for (QCheckBox *b : boxes_) b->setChecked(on);
    });
    lay->addLayout(boxes, 2, 0, 1, 2);
    connect(areas_.get(), &SearchAreas::changed, this, [this] {
        const bool v[] = {areas_->areas.transmittal, areas_->areas.setDetails, areas_->areas.coverDocuments,
                          areas_->areas.addendumDocuments, areas_->areas.comparables};
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            // Blocked for the same reason as on the glossary page: a half-updated row of boxes
            // must not be written back to the shared areas.
            const QSignalBlocker quiet(boxes_[i]);
            boxes_[i]->setChecked(v[i]);
        }
    });
    const Steps steps =
        addSteps(lay, 3, 2, this, QStringLiteral("Step 2-Click Build Maker/Artist to start the build"),
                 QStringLiteral("Build Artist/Maker Report Section"),
                 QStringLiteral("Step 3-Add or edit additional maker/artist entries after building the "
                                "maker/artist report section "
                                "(optional)"),
                 QStringLiteral("Edit Built Artist Maker Report Section"),
                 QStringLiteral("Step 4-Preview the Artist/Maker Report Section (optional)"),
                 QStringLiteral("Click here to preview the artist/maker report section"),
                 QStringLiteral("Artist/Makers Included:"));
    build_ = steps.build;
    last_ = steps.last;
    count_ = steps.count;
    auto *edit = steps.edit;
    auto *previewButton = steps.preview;
    connect(build_, &QPushButton::clicked, this, &MakerPage::build);
    connect(edit, &QPushButton::clicked, this, &MakerPage::editBuilt);
    connect(previewButton, &QPushButton::clicked, this, &MakerPage::preview);
    // Needs last_ and count_, so it comes after addSteps has supplied them.
    refresh();
}

void MakerPage::refresh()
{
    last_->setText(lastBuilt(open_, "dmakerbd"));
    count_->setText(QString::number(liveCount(open_.table("maker"))));
}

void MakerPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    refresh();
}

void MakerPage::build()
{
    // Unlike the glossary build, this one sets a busy caption before it starts.
    runBuild(build_, ui_,
             {QStringLiteral("Building Artist/Maker Report Section....."),
              QStringLiteral("Build Artist Maker (Build Complete...)"),
              QStringLiteral("Build Artist/Maker Report Section"), QStringLiteral("Build Artist/Maker"),
              QStringLiteral("Artist/Maker"), QStringLiteral("Artist/Maker build complete")},
             [this] { return buildMakers(open_, areas_->areas, ui_); });
    refresh();
}

void MakerPage::editBuilt()
{
    if (!open_.table("maker")) return;
    AppraisalMakerForm f(open_, ui_, this);
    f.exec();
    refresh();
}

void MakerPage::preview()
{
    showPreview(reports::makerPreview(open_, root_ / "reports"),
                QStringLiteral("No artist/maker entries found for this appraisal...Try to build an "
                               "artist/maker report section."),
                open_.table("maker"), QStringLiteral("Artist/Maker"), ui_, this);
}

// ---- bibliography

BibliographyPanel::BibliographyPanel(appraisals::OpenAppraisal &open, reports::DocumentEditor &editor,
                                     platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), editor_(editor), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("Double click document to add to appraisal"), this));
    list_ = new QTableWidget(0, 2, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("Author"), QStringLiteral("Title")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setColumnWidth(0, 130);
    list_->setMinimumWidth(320);
    lay->addWidget(list_, 1);
    append_ = new QCheckBox(QStringLiteral("Append to bibliography"), this);
    // Starts ticked, so a first double click adds to the bibliography unless the user unticks the
    // box.
    append_->setChecked(true);
    lay->addWidget(append_);
    auto *clear = new QPushButton(QStringLiteral("Clear Bibliography"), this);
    lay->addWidget(clear);  // the page's own button previews the addendum documents
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row) { addRow(row); });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { fill(c == 0 ? "author" : "title"); });
    connect(clear, &QPushButton::clicked, this, [this] {
        editor_.textEdit()->setPlainText(QString());
        // setPlainText() leaves the document marked as unmodified. Marking it again makes the
        // clearing count as an edit before save() is called.
        editor_.textEdit()->document()->setModified(true);
        editor_.save();
    });
    fill("author");
}

// Lists the library in the order of the named index. It runs once at the start and again on each
// click on a column heading, where column 0 means author and the other title.
void BibliographyPanel::fill(const char *order)
{
    Table *b = open_.table("biblio");
    list_->setRowCount(0);
    if (!b) return;
    // A copy of the current order name, so that the table can be handed back in the order other
    // users of it expect.
    const std::string was = b->order();
    (void)b->setOrder(order);
    if (b->goTop()) {
        while (!b->eof()) {
            const int row = list_->rowCount();
            list_->insertRow(row);
            store::RecordReader r(*b);
            auto *author = new QTableWidgetItem(r.text("author").value_or({}).trimmed());
            // Rows follow the index and not the record sequence, so addRow needs the record number
            // kept here to find the entry.
            author->setData(Qt::UserRole, b->recno());
            list_->setItem(row, 0, author);
            list_->setItem(row, 1, new QTableWidgetItem(r.text("title").value_or({}).trimmed()));
            // Leaves the loop if the move fails; otherwise a failed skip short of the end would
            // list the same record forever.
            if (!b->skip(1)) break;
        }
    }
    (void)b->setOrder(was);
}

// Adds the citation of the chosen row to the customer table and shows the result in the editor. A
// missing table, a row outside the list or a record that cannot be reached ends it quietly, before
// anything is saved.
void BibliographyPanel::addRow(int row)
{
    Table *b = open_.table("biblio");
    Table *customer = open_.table("customer");
    if (!b || !customer || row < 0 || !list_->item(row, 0)) return;
    if (!b->go(list_->item(row, 0)->data(Qt::UserRole).toUInt())) return;
    editor_.save();  // what was typed first
    // biblioEntry() takes only the table, so it depends on the go() above having made the chosen
    // record current.
    auto added = addCitation(*customer, citation(biblioEntry(*b)), append_->isChecked(), ui_);
    if (!added) {
        ui_.failure(added.error(), QStringLiteral("Bibliography"));
        return;
    }
    // Unticking the box therefore holds for one successful addition only. After a failure the
    // method has already returned and the box stays as the user left it.
    append_->setChecked(true);  // a second double click appends
    editor_.load();
    QPlainTextEdit *t = editor_.textEdit();
    t->setFocus();
    t->moveCursor(QTextCursor::End);
}

// ---- document pick lists

DocumentPickList::DocumentPickList(appraisals::OpenAppraisal &open, const DocumentSlot &slot,
                                   reports::DocumentEditor &editor, platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), slot_(slot), editor_(editor), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // As a string_view, the comparisons below test the characters and not a pointer.
    const std::string_view page = slot.page;
    const QString header = page == "Resources"    ? QStringLiteral("Resource Documents Description")
                           : page == "Addendum 5" ? QStringLiteral("Documents Description")
                                                  : QStringLiteral("Document Description");
    list_ = new QTableWidget(0, 1, this);
    list_->setHorizontalHeaderLabels({header});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(20);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumWidth(260);
    list_->setToolTip(QStringLiteral("Double click a library document to copy it into this document"));
    lay->addWidget(list_, 1);
    append_ = new QCheckBox(QString::fromLatin1(slot.appendBox), this);
    lay->addWidget(append_);
    // The library's documents, whatever their type, in description order.
    if (Table *lib = open.table("template")) {
        // Order and position are both noted here and put back after the scan, so that building the
        // list does not disturb other code working on this table.
        const std::string was = lib->order();
        const std::uint32_t at = lib->recno();
        if (lib->setOrder("desc") && lib->goTop()) {
            while (!lib->eof()) {
                store::RecordReader r(*lib);
                // Descriptions and contents are copied when the list is built. pick() works from
                // these copies, so later changes in the library appear only in a newly built list.
                docs_.emplace_back(r.text("descriptio").value_or({}).trimmed(),
                                   r.text("content").value_or({}));
                if (!lib->skip(1)) break;
            }
        }
        (void)lib->setOrder(was);
        // The saved position may lie outside the records, such as 11 in a table of 10 when it
        // stood past the end; then there is no record to go back to.
        if (at >= 1 && at <= lib->recordCount()) (void)lib->go(at);
    }
    // Row numbers and docs_ indices match one to one, and pick() relies on it. Sorting the widget
    // would break that link.
    for (const auto &d : docs_) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        list_->setItem(row, 0, new QTableWidgetItem(d.first));
    }
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int row) { pick(row); });
}

// Puts the chosen library document into the stored one, by way of the copies in docs_. The row is
// checked against docs_ first, since the method is public and can be called with any number.
void DocumentPickList::pick(int row)
{
    if (row < 0 || std::size_t(row) >= docs_.size()) return;
    // Text still in the editor has to be stored first, because fillDocument() does not get the
    // editor and load() afterwards refills it.
    editor_.save();
    auto done = fillDocument(open_, slot_, docs_[std::size_t(row)].first, docs_[std::size_t(row)].second,
                             append_->isChecked(), ui_);
    if (!done) {
        ui_.failure(done.error(), QStringLiteral("Document Library"));
        return;
    }
    // The opposite of the bibliography panel: appending must be chosen again for each document. A
    // failed copy returns earlier and keeps the tick.
    append_->setChecked(false);
    editor_.load();
    QPlainTextEdit *t = editor_.textEdit();
    t->setFocus();
    t->moveCursor(QTextCursor::End);
}

// areas must not be null when addendum is true, because both page constructors connect to it at
// once. root is copied by the pages, while open and ui are held by reference and must outlive the
// widgets.
void decorateDocumentsPage(reports::DocumentsPage &page, appraisals::OpenAppraisal &open,
                           const std::filesystem::path &root, platform::Ui &ui, bool addendum,
                           std::shared_ptr<SearchAreas> areas)
{
    for (reports::DocumentEditor *e : page.editors()) {
        // The editor's object name serves as the field name, and it selects both the side area and
        // the kind of panel.
        const QString field = e->textEdit()->objectName();
        QVBoxLayout *side = page.side(field);
        if (!side) continue;
        if (field == QLatin1String("biblio")) {
            side->addWidget(new BibliographyPanel(open, *e, ui, e), 1);
        } else if (const DocumentSlot *slot = documentSlot(field)) {
            // The list keeps a reference to the slot, so what documentSlot() returns must stay
            // valid as long as the widget. A field with no slot gets no list.
            side->addWidget(new DocumentPickList(open, *slot, *e, ui, e), 1);
        }
    }
    if (addendum) {
        // Both tabs receive the same areas pointer; with separate objects, ticks would no longer
        // carry over between the pages.
        page.tabs()->addTab(new GlossaryPage(open, root, ui, areas, page.tabs()), QStringLiteral("Glossary"));
        page.tabs()->addTab(new MakerPage(open, root, ui, areas, page.tabs()),
                            QStringLiteral("Artist/Maker Bio"));
    }
}

}  // namespace library
