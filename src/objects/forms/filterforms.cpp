/*
 * Lets the user filter and order the objects of an open appraisal, browse them in a read-only
 * grid, and pick the field for a second column. In the filter dialog, filter() turns the state of
 * the inputs into conditions, ranges and an order, and apply() sets these on the object table once
 * the amounts parse. The browsers' grid model works on that same table, so a header click changes
 * the table's order first and then reloads the model. Many captions and headings come from the
 * labels table, with built-in wording where a label is empty.
 */
#include "objects/forms/filterforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "objects/fields.h"
#include "objects/groupings.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using xbase::Table;

namespace {

// An empty result is a normal answer: the callers test for it and then use their own built-in
// wording.
QString labelOf(appraisals::OpenAppraisal &open, const char *field)
{
    return store::firstRecordText(open.table("labels"), field);
}

}  // namespace

// ---- Set Filter

SetFilterDialog::SetFilterDialog(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), open_(open), ui_(ui)
{
    setWindowTitle(QStringLiteral("Set Filter"));
    auto *outer = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Here you can set a filter to display only specific objects.  Select the filter "
                       "and enter the value to filter on up to 75 characters and click the set filter "
                       "button."),
        this);
    intro->setWordWrap(true);
    outer->addWidget(intro);
    auto *blank = new QLabel(
        QStringLiteral("Leaving a field blank will filter for all objects with that field empty"), this);
    blank->setStyleSheet(QStringLiteral("color: rgb(160,0,0)"));
    outer->addWidget(blank);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // Running number of the next cell. The first 14 rows fill grid columns 0 to 2 and later ones
    // columns 3 to 5, so number 13 lands in row 13 on the left and number 14 in row 0 on the
    // right.
    int at = 0;
    auto place = [&](QCheckBox *tick, QLabel *caption, QWidget *input) {
        const int column = at < 14 ? 0 : 3;
        const int row = at < 14 ? at : at - 14;
        grid->addWidget(tick, row, column);
        grid->addWidget(caption, row, column + 1, Qt::AlignRight);
        grid->addWidget(input, row, column + 2);
        ++at;
    };
    // Builds one condition row and records it in rows_, from which filter(), tick() and input()
    // work. Rows placed without this helper are unknown to those lookups and have to be read
    // separately.
    auto addRow = [&](const std::string &field, const QString &tickText, const QString &inputText,
                      QWidget *input) {
        auto *tick = new QCheckBox(tickText, this);
        // The box is ticked before the signal is connected, so the handler does not run here and
        // the input has to be disabled by hand to match.
        tick->setChecked(true);
        input->setEnabled(false);
        auto *caption = new QLabel(inputText, this);
        // The entry is reset on both ticking and unticking, so a row that is opened again starts
        // blank. Index 0 is the empty item each combo box begins with. Focus comes last because a
        // disabled widget cannot take it.
        connect(tick, &QCheckBox::toggled, this, [input](bool all) {
            input->setEnabled(!all);
            if (auto *c = qobject_cast<QComboBox *>(input)) c->setCurrentIndex(0);
            if (auto *l = qobject_cast<QLineEdit *>(input)) l->clear();
            if (!all) input->setFocus();
        });
        rows_.push_back({field, tick, input});
        place(tick, caption, input);
    };
    struct LevelRow {
        const char *field, *label, *tick, *input;
        Level level;
    };
    const LevelRow levels[] = {
        {"category", "cat", "All Categories", "Select Category", Level::Category},
        {"subcat", "scat", "All Subcategories", "Select Subcategory", Level::Subcategory},
        {"chapter", "chap", "All Chapters", "Select Chapter", Level::Chapter},
    };
    // A label of the appraisal's own replaces both captions: with "Room" the row reads "All Room"
    // and "Select Room".
    for (const LevelRow &l : levels) {
        const QString own = labelOf(open, l.label);
        auto *box = new QComboBox(this);
        // The blank first item is needed twice: the toggle handler returns to it, and leaving it
        // selected filters for objects with that field empty.
        box->addItem(QString());
        box->addItems(groupingNames(open, l.level));
        box->setMinimumWidth(170);
        addRow(l.field, own.isEmpty() ? QString::fromLatin1(l.tick) : QStringLiteral("All ") + own,
               own.isEmpty() ? QString::fromLatin1(l.input) : QStringLiteral("Select ") + own, box);
    }
    // This array and kInputs run parallel to kLongTexts: entry i captions field i. A change to the
    // order or length of kLongTexts has to be repeated in both.
    static const char *const kTicks[] = {
        "All Types",        "All Materials",  "All  Dates",       "All Origins",      "All Makers",
        "All Inscriptions", "All Titles",     "All Subjects",     "All Descriptions", "All Features",
        "All Provenance",   "All Conditions", "All Measurements", "All Flex 1",       "All Flex 2",
        "All Flex 3",       "All Flex 4",     "All Flex 5",       "All Flex 6",       "All Flex 7",
        "All Flex 8"};
    static const char *const kInputs[] = {
        "Select Type",       "Enter Material",  "Enter Date",         "Enter Origin",      "Enter Maker",
        "Enter Inscription", "Enter Title",     "Enter Subject",      "Enter Description", "Enter Features",
        "Enter Provenance",  "Enter Condition", "Enter Measurements", "Enter Flex 1",      "Enter Flex 2",
        "Enter Flex 3",      "Enter Flex 4",    "Enter Flex 5",       "Enter Flex 6",      "Enter Flex 7",
        "Enter Flex 8"};
    for (std::size_t i = 0; i < kLongTexts.size(); ++i) {
        const LongText &t = kLongTexts[i];
        const QString own = labelOf(open, t.label);
        auto *box = new QLineEdit(this);
        // Keeps the promise of the introduction, which allows up to 75 characters.
        box->setMaxLength(75);
        box->setMinimumWidth(170);
        QString tick = QString::fromLatin1(kTicks[i]);
        if (!own.isEmpty())
            tick = (QLatin1String(t.field) == QLatin1String("origin") ? QStringLiteral("All")
                                                                      : QStringLiteral("All ")) +
                   own;
        addRow(t.field, tick,
               own.isEmpty() ? QString::fromLatin1(kInputs[i]) : QStringLiteral("Enter ") + own, box);
    }
    // The name field: a text entered here must begin the object's name.
    index_ = new QLineEdit(this);
    index_->setMaxLength(75);
    index_->setToolTip(QStringLiteral("Objects whose name begins with this text; leave empty for all"));
    // The index row has no "all" state, so a hidden tick box only fills the slot that place()
    // expects. The row is not in rows_; filter() reads index_ directly.
    auto *noTick = new QCheckBox(this);
    noTick->hide();
    place(noTick, new QLabel(QStringLiteral("Index"), this), index_);

    // Ranges: the value and the date acquired.
    valueTick_ = new QCheckBox(QStringLiteral("All Values"), this);
    valueTick_->setChecked(true);
    auto *valueRow = new QWidget(this);
    auto *vh = new QHBoxLayout(valueRow);
    vh->setContentsMargins(0, 0, 0, 0);
    valueFrom_ = new QLineEdit(valueRow);
    valueTo_ = new QLineEdit(valueRow);
    valueFrom_->setPlaceholderText(QStringLiteral("from"));
    valueTo_->setPlaceholderText(QStringLiteral("to"));
    vh->addWidget(valueFrom_);
    vh->addWidget(valueTo_);
    valueRow->setEnabled(false);
    // Both ends are cleared on either change, so amounts typed earlier do not come back when the
    // range is opened again.
    connect(valueTick_, &QCheckBox::toggled, this, [this, valueRow](bool all) {
        valueRow->setEnabled(!all);
        valueFrom_->clear();
        valueTo_->clear();
        if (!all) valueFrom_->setFocus();
    });
    // Placed without addRow because a range has two inputs and does not fit a Row; filter()
    // handles it after the conditions.
    place(valueTick_, new QLabel(QStringLiteral("Value between"), this), valueRow);
    dateTick_ = new QCheckBox(QStringLiteral("All Dates Acquired"), this);
    dateTick_->setChecked(true);
    auto *dateRow = new QWidget(this);
    auto *dh = new QHBoxLayout(dateRow);
    dh->setContentsMargins(0, 0, 0, 0);
    // The loop goes over the addresses of the two members so that both editors are created and set
    // up alike, each starting at today.
    for (QDateEdit **d : {&dateFrom_, &dateTo_}) {
        *d = new QDateEdit(QDate::currentDate(), dateRow);
        (*d)->setCalendarPopup(true);
        (*d)->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        dh->addWidget(*d);
    }
    // The range offered runs from the start of the current year to today: opened on 15 June, it
    // spans 1 January to 15 June.
    dateFrom_->setDate(QDate(QDate::currentDate().year(), 1, 1));
    dateRow->setEnabled(false);
    // Unlike the amounts, the dates are kept when the box is ticked again; filter() ignores them
    // while it is ticked.
    connect(dateTick_, &QCheckBox::toggled, this, [dateRow](bool all) { dateRow->setEnabled(!all); });
    place(dateTick_, new QLabel(QStringLiteral("Acquired between"), this), dateRow);
    outer->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Order By"), this));
    order_ = new QComboBox(this);
    // orderings_ is kept beside the combo box because filter() uses the selected index to find the
    // tag. Both must stay in the same order and have the same length.
    orderings_ = filterOrderings(open.table("labels"));
    for (const Ordering &o : orderings_) order_->addItem(o.caption);
    bottom->addWidget(order_);
    bottom->addStretch();
    auto *set = new QPushButton(QStringLiteral("Set Filter"), this);
    set->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(set);
    bottom->addWidget(close);
    outer->addLayout(bottom);
    // The dialog closes only if the filter was set; after a refusal it stays open with the entries
    // intact.
    connect(set, &QPushButton::clicked, this, [this] {
        if (apply()) accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Finds only rows made by addRow. The index, value and date inputs have accessors of their own,
// and asking for them here gives null.
QCheckBox *SetFilterDialog::tick(const std::string &field) const
{
    for (const Row &r : rows_)
        if (r.field == field) return r.tick;
    return nullptr;
}

QWidget *SetFilterDialog::input(const std::string &field) const
{
    for (const Row &r : rows_)
        if (r.field == field) return r.input;
    return nullptr;
}

ObjectFilter SetFilterDialog::filter() const
{
    ObjectFilter f;
    for (const Row &r : rows_) {
        // A ticked box adds no condition at all. An unticked one adds its entry even when it is
        // blank, since blank asks for objects where the field is empty.
        if (r.tick->isChecked()) continue;
        QString entry;
        if (auto *c = qobject_cast<QComboBox *>(r.input))
            entry = c->currentText();
        else if (auto *l = qobject_cast<QLineEdit *>(r.input))
            entry = l->text();
        f.conditions.push_back({r.field, entry});
    }
    // Here blank means no condition, the opposite of the rows above. Trimming serves only the
    // test; the text is passed on as typed.
    if (!index_->text().trimmed().isEmpty()) f.conditions.push_back({"idxentry", index_->text()});
    // Each end is optional: "100" with an empty second box sets valueFrom and leaves valueTo as it
    // was constructed. apply() checks that the amounts parse before it calls this method.
    if (!valueTick_->isChecked()) {
        if (!valueFrom_->text().trimmed().isEmpty()) f.valueFrom = store::Money::parse(valueFrom_->text());
        if (!valueTo_->text().trimmed().isEmpty()) f.valueTo = store::Money::parse(valueTo_->text());
    }
    // A date editor always holds a date, so an open date range sets both ends, never just one.
    if (!dateTick_->isChecked()) {
        f.acquiredFrom = dateFrom_->date();
        f.acquiredTo = dateTo_->date();
    }
    const int o = order_->currentIndex();
    // Without a selection the index is -1, and the order falls back to "id".
    f.order =
        o >= 0 && std::size_t(o) < orderings_.size() ? orderings_[std::size_t(o)].tag : std::string("id");
    return f;
}

bool SetFilterDialog::apply()
{
    // The amounts are checked before the table is touched, so a mistyped one leaves the filter in
    // force unchanged. Blank boxes pass, as they mean an open end. The first bad box is named in
    // the message and gets the focus.
    if (!valueTick_->isChecked()) {
        for (QLineEdit *e : {valueFrom_, valueTo_})
            if (!e->text().trimmed().isEmpty() && !store::Money::parse(e->text())) {
                ui_.message({QStringLiteral("\"%1\" is not an amount.").arg(e->text().trimmed()),
                             windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
                e->setFocus();
                return false;
            }
    }
    Table *object = open_.table("object");
    if (!object) return false;
    if (auto st = setObjectFilter(*object, filter()); !st) {
        ui_.failure(st.error(), windowTitle());
        return false;
    }
    ui_.notice(QStringLiteral("Filter set....Click Release Filter to release"), 1.5);
    return true;
}

// ---- the browsers

std::vector<GridColumn> browseColumns(appraisals::OpenAppraisal &open, int descriptionWidth)
{
    using K = GridColumn::Kind;
    // Decides both the field and the kind of the first column: the appraisal's own ids are shown
    // as text, the built-in ones as numbers.
    const bool own = store::firstRecordFlag(open.table("preferences"), "use_number");
    auto head = [&](const char *label, const char *name) {
        const QString l = labelOf(open, label);
        return l.isEmpty() ? QString::fromLatin1(name) : l;
    };
    std::vector<GridColumn> c;
    // The order of the columns matters to BrowseObjectsDialog::orderBy, which takes column 0 for
    // the id and column 1 for the category. New columns belong after these two.
    c.push_back({own ? "id_own" : "id", QStringLiteral("Id"), own ? K::Text : K::Number, 0, {}, 70});
    c.push_back({"category", head("cat", "Category"), K::Text, 0, {}, 125});
    // The field name is complete as written: xbase field names hold at most ten characters.
    c.push_back({"descriptio", head("desc", "Description"), K::Memo, descriptionWidth, {}, 220});
    c.push_back({"value", QStringLiteral("Value"), K::Money, 0, {}, 100});
    c.push_back({"type", head("type", "Type"), K::Memo, 25, {}, 160});
    // Each entry gives the object field, the labels field and the heading to use when that label
    // is empty.
    const char *rest[][3] = {{"origin", "origin", "Origin"},
                             {"material", "material", "Material"},
                             {"measure", "measure", "Measurements"},
                             {"inscript", "inscript", "Inscription"},
                             {"features", "features", "Features"},
                             {"title", "title", "Title"},
                             {"subject", "subject", "Subject"},
                             {"date", "date", "Date"},
                             {"maker", "maker", "Maker"},
                             {"condition", "condition", "Condition"},
                             {"provenance", "provenance", "Provenance"}};
    for (const auto &r : rest) c.push_back({r[0], head(r[1], r[2]), K::Memo, 60, {}, 150});
    for (int i = 1; i <= 8; ++i) {
        // The same name serves as object field and as labels field: for i = 3 it is "flex3", with
        // "Flex 3" as the fallback heading.
        const std::string f = "flex" + std::to_string(i);
        const QString name = QStringLiteral("Flex %1").arg(i);
        const QString l = labelOf(open, f.c_str());
        c.push_back({f, l.isEmpty() ? name : l, K::Memo, 60, {}, 150});
    }
    c.push_back({"subcat", head("scat", "Subcategory"), K::Text, 0, {}, 125});
    return c;
}

BrowseObjectsDialog::BrowseObjectsDialog(appraisals::OpenAppraisal &open, bool byCategory, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), open_(open)
{
    // Read from the same preference as in browseColumns, so a click on the id header sorts by the
    // id that is actually shown.
    useNumber_ = store::firstRecordFlag(open.table("preferences"), "use_number");
    const QString catLabel = labelOf(open, "cat");
    setWindowTitle(!byCategory          ? QStringLiteral("Browse Objects")
                   : catLabel.isEmpty() ? QStringLiteral("Browse Objects by Category")
                                        : QStringLiteral("Browse Objects by ") + catLabel);
    auto *lay = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    // The object table must be open before this dialog is built; the grid model refers to it from
    // here on.
    Table &object = *open.table("object");
    // categories_ stays null in the plain browser, and the test further down uses that to tell the
    // two modes apart.
    if (byCategory) {
        categories_ = new QListWidget(this);
        categories_->addItems(groupingNames(open, Level::Category));
        categories_->setFixedWidth(200);
        body->addWidget(categories_);
    }
    grid_ = new QTableView(this);
    model_ = new ObjectGridModel(object, browseColumns(open, byCategory ? 25 : 40), this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    // Widths can only be set once the model is attached, because before that the header has no
    // sections.
    for (int i = 0; i < model_->columnCount(); ++i)
        grid_->setColumnWidth(i, model_->columns()[std::size_t(i)].width);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &BrowseObjectsDialog::orderBy);
    body->addWidget(grid_, 1);
    lay->addLayout(body, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    lay->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    if (categories_) {
        // The category order is set before the grid is first filled. The direct call to
        // showCategory() is needed for an empty list, where no row change is signalled.
        connect(categories_, &QListWidget::currentRowChanged, this, [this] { showCategory(); });
        (void)object.setOrder("category");
        if (categories_->count() > 0) categories_->setCurrentRow(0);
        showCategory();
    } else {
        // Opens on the table's current object. At end of file, or when rowOf gives a negative
        // answer because the object is not among the rows, the first row is taken instead.
        model_->reload();
        const int row = object.eof() ? 0 : std::max(0, model_->rowOf(object.recno()));
        if (model_->rowCount() > 0) grid_->selectRow(row);
    }
    resize(1000, 560);
}

void BrowseObjectsDialog::showCategory()
{
    // Without a current item the text is empty, and the filter then matches objects whose category
    // is blank. Both sides are trimmed and case is ignored, so "Chairs " matches "chairs". A
    // category that cannot be read counts as blank.
    const QString cat = categories_->currentItem() ? categories_->currentItem()->text().trimmed() : QString();
    model_->setRowFilter([cat](Table &t) {
        return store::RecordReader(t)
                   .text("category")
                   .value_or({})
                   .trimmed()
                   .compare(cat, Qt::CaseInsensitive) == 0;
    });
    if (model_->rowCount() > 0) grid_->selectRow(0);
}

std::uint32_t BrowseObjectsDialog::highlighted() const
{
    // Record numbers in an xbase table start at 1, so 0 cannot be confused with a real record.
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? model_->recnoAt(i.row()) : 0;
}

void BrowseObjectsDialog::orderBy(int column)
{
    Table &object = *open_.table("object");
    // Clicks on other headers return early and leave order and selection alone. After a change of
    // order the highlight moves to the first row and does not follow the object highlighted
    // before.
    if (column == 0)
        (void)object.setOrder(useNumber_ ? "id_own" : "id");
    else if (column == 1)
        (void)object.setOrder("category");
    else
        return;
    model_->reload();
    if (model_->rowCount() > 0) grid_->selectRow(0);
}

// ---- column 2

Column2Dialog::Column2Dialog(appraisals::OpenAppraisal &open, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Field for Column 2"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Select Field for Column 2:"), this));
    box_ = new QComboBox(this);
    const QString current = store::firstRecordText(open.table("preferences"), "col2");
    int at = 0;
    // An empty preference counts as "Name". The box's count is read before the item is added, so
    // it equals that item's index: a match on the third choice gives 2. With no match the first
    // choice is selected.
    for (const Column2Choice &c : column2Choices(open.table("labels"))) {
        if (c.code.compare(current.isEmpty() ? QStringLiteral("Name") : current, Qt::CaseInsensitive) == 0)
            at = box_->count();
        box_->addItem(c.shown, c.code);
    }
    box_->setCurrentIndex(at);
    lay->addWidget(box_);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    lay->addWidget(close, 0, Qt::AlignRight);
    // The activated signal comes only from a choice by the user, so the preselection above writes
    // nothing. The preferences table is looked up anew each time, which requires the appraisal to
    // outlive the dialog.
    connect(box_, &QComboBox::activated, this, [this, &open](int i) {
        Table *prefs = open.table("preferences");
        // The value can only be written while the table stands on its first record; if it cannot
        // be placed there, the choice is not stored.
        if (store::onFirstRecord(prefs))
            (void)store::RecordWriter(*prefs).text("col2", box_->itemData(i).toString()).replace();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(320, 120);
}

}  // namespace objects
