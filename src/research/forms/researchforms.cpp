/*
 * Puts the object search and the research library on the screen, together with the command that
 * builds and opens the library and a web search entry in text boxes' shortcut menus. The search
 * form turns its condition rows into a query, checks, logs and runs it, and lists the hits; after
 * it closes, the caller asks it for the chosen record number. The browser's page builders register
 * their widgets in shared lists, and one load step fills them from the library's current record.
 * Browser and search form work on the same open table, so its cursor is shared: code that moves it
 * must put it back before an edit is written, since a write goes to the current record.
 */
#include "research/forms/researchforms.h"

#include "appraisals/open.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "appraisals/create.h"
#include "images/forms/imagepages.h"
#include "images/forms/picturedialogs.h"
#include "objects/fields.h"
#include "platform/desktop.h"
#include "platform/forms/fieldguard.h"
#include "research/library.h"
#include "shell/forms/helpforms.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace research {

namespace {

// A column the table does not have gives an empty string instead of a failed read, so callers may
// ask for caption or flex columns without testing for them first. The result is trimmed, which
// commit() relies on when it compares old and new text.
QString text(xbase::Table &t, const std::string &field)
{
    if (t.fieldIndex(field) < 0) return {};
    return store::RecordReader(t).text(field).value_or({}).trimmed();
}

// A weight of zero counts as not entered and shows as blank. Otherwise the number gets two
// decimals and the unit from wmeas: 2.5 with the unit "ct" becomes "2.50 ct".
QString weight(xbase::Table &t)
{
    if (t.fieldIndex("weight") < 0) return {};
    const double w = store::RecordReader(t).number("weight").value_or(0);
    return w == 0 ? QString() : QString::number(w, 'f', 2) + QLatin1Char(' ') + text(t, "wmeas");
}

// A missing column gives an empty string, while a column that is there but cannot be read shows as
// a dollar sign with the default amount. Blank therefore means the table has no such field.
QString money(xbase::Table &t, const std::string &field)
{
    if (t.fieldIndex(field) < 0) return {};
    return QStringLiteral("$") + store::RecordReader(t).money(field).value_or({}).toDisplay();
}

// The window lives on the stack and runs modally, so this returns after the user has closed it.
void help(QWidget *parent, const QString &page)
{
    shell::HelpWindow w(parent);
    w.showPage(page);
    w.exec();
}

// The href is a dummy: a label emits linkActivated just for an anchor, and the target itself is
// ignored. The caption is escaped because the label holds markup, and the parent is the
// connection's context, so the action is dropped when the parent goes.
QLabel *link(const QString &caption, QWidget *parent, std::function<void()> action)
{
    auto *l = new QLabel(QStringLiteral("<a href=\"x\">%1</a>").arg(caption.toHtmlEscaped()), parent);
    QObject::connect(l, &QLabel::linkActivated, parent, [action] { action(); });
    return l;
}

// A path of nothing but spaces counts as no picture and brings up the notice instead of the
// viewer. Callers can connect a picture slot's click to this without checking whether the slot is
// filled.
void viewPicture(const QString &path, const QString &caption, const QString &appraiser, platform::Ui &ui,
                 QWidget *parent)
{
    if (path.trimmed().isEmpty()) {
        ui.message(
            {QStringLiteral("Sorry %1, There is no image to preview.  Add an image first.").arg(appraiser),
             QStringLiteral("No image to view"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
        return;
    }
    images::PictureViewer v(path.trimmed(), caption, parent);
    v.exec();
}

// The descriptive fields of the browser's first page, with their caption columns.
struct Described {
    // The data column, and the column of the same record that holds the caption saved with it. An
    // empty caption column falls back to a built-in English caption.
    const char *field, *captionColumn;
};
// The order here is the order on the screen, both in the browser's first page and in the search
// form's hit. A field added here also needs an entry in the fallback map of showHit(), which looks
// it up with at() and would throw without one; load() has a similar map keyed by the caption
// column.
const Described kDescribed[] = {
    {"descriptio", "nlabdesc"}, {"material", "nlabmat"},   {"measure", "nlabmeas"},
    {"inscript", "nlabinsc"},   {"features", "nlabfeat"},  {"title", "nlabtitle"},
    {"subject", "nlabsub"},     {"date", "nlabdate"},      {"maker", "nlabmaker"},
    {"type", "nlabtype"},       {"condition", "nlabcond"}, {"provenance", "nlabprov"},
    {"origin", "nlaborigin"}};

}  // namespace

// ---------------------------------------------------------------- the search

struct SearchForm::Row {
    // Null in the first row, like join: there is no earlier condition to join to, so the first row
    // cannot be switched off.
    QCheckBox *ignore = nullptr;
    QComboBox *join = nullptr, *field = nullptr, *op = nullptr;
    QLineEdit *value = nullptr;
    // Shares one grid cell with value; fieldChosen() shows one and hides the other according to
    // the kind of field.
    QDateEdit *date = nullptr;
    // A row without an Ignore box is in use by definition, which makes the first row count in
    // every query.
    bool inUse() const { return !ignore || !ignore->isChecked(); }
};

// Builds the four condition rows and the hidden result side first, then connects the signals, then
// fills the rows, because the handlers reach into rows_ and the result widgets and need all of
// them to exist.
SearchForm::SearchForm(Setup setup, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), s_(std::move(setup)), ui_(ui)
{
    // Kept apart from the window title, which search() replaces, so that startOver() can put it
    // back.
    baseTitle_ = s_.library ? QStringLiteral("Search for Objects in the Research Database")
                            : QStringLiteral("Search for Objects in the Object Database");
    setWindowTitle(baseTitle_);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Field"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Operator"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 4);
    for (int k = 0; k < 4; ++k) {
        auto row = std::make_unique<Row>();
        if (k > 0) {
            row->ignore = new QCheckBox(QStringLiteral("Ignore"), this);
            row->ignore->setChecked(true);
            // Just the second row can be switched on at the start. Each later row is unlocked when
            // the one before it comes into use, which keeps the rows in use in one unbroken run
            // from the top; query() depends on that.
            row->ignore->setEnabled(k == 1);
            row->join = new QComboBox(this);
            row->join->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
            row->join->setEnabled(false);
            grid->addWidget(row->ignore, k + 1, 0);
            grid->addWidget(row->join, k + 1, 1);
        }
        row->field = new QComboBox(this);
        row->field->setMinimumWidth(170);
        row->op = new QComboBox(this);
        row->value = new QLineEdit(this);
        row->value->setMaxLength(50);
        row->value->setMinimumWidth(220);
        // Both editors are made for each row at once, so changing the field needs no more than a
        // show and a hide.
        row->date = new QDateEdit(QDate::currentDate(), this);
        row->date->setCalendarPopup(true);  // the calendar button
        row->date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        row->date->hide();
        grid->addWidget(row->field, k + 1, 2);
        grid->addWidget(row->op, k + 1, 3);
        auto *value = new QHBoxLayout;
        value->addWidget(row->value);
        value->addWidget(row->date);
        grid->addLayout(value, k + 1, 4);
        // Rows after the first stay greyed out until their Ignore box is cleared; ignoreToggled()
        // enables the same widgets again.
        if (k > 0)
            for (QWidget *w : std::initializer_list<QWidget *>{row->field, row->op, row->value, row->date})
                w->setEnabled(false);
        rows_.push_back(std::move(row));
    }
    left->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *go = new QPushButton(QStringLiteral("Search"), this);
    go->setToolTip(QStringLiteral("Click here to start the search"));
    go->setDefault(true);
    auto *again = new QPushButton(QStringLiteral("Start Over"), this);
    again->setToolTip(QStringLiteral("Click here to reset and start a new search"));
    // Hidden until there is a statement to show: search() brings the button up and startOver()
    // takes it away.
    sql_ = new QPushButton(QStringLiteral("SQL?"), this);
    sql_->hide();
    flex_ = new QPushButton(QStringLiteral("Flex Fields"), this);
    flex_->hide();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setToolTip(QStringLiteral("Click here to close the search screen"));
    for (QPushButton *b : {go, again, sql_, flex_}) buttons->addWidget(b);
    buttons->addWidget(
        link(QStringLiteral("What is search?"), this, [this] { help(this, QStringLiteral("research")); }));
    buttons->addStretch();
    buttons->addWidget(close);
    left->addLayout(buttons);
    left->addStretch();
    outer->addLayout(left);

    resultPanel_ = new QWidget(this);
    auto *panel = new QHBoxLayout(resultPanel_);
    auto *listSide = new QVBoxLayout;
    listSide->addWidget(new QLabel(QStringLiteral("Search Results-Click to view"), resultPanel_));
    results_ = new QTableWidget(0, 2, resultPanel_);
    results_->setHorizontalHeaderLabels({QStringLiteral("Appraisal ID"), QStringLiteral("ID")});
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->verticalHeader()->hide();
    results_->setMinimumWidth(230);
    listSide->addWidget(results_);
    panel->addLayout(listSide);
    auto *hitSide = new QVBoxLayout;
    detail_ = new QLabel(resultPanel_);
    detail_->setTextFormat(Qt::RichText);
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea(resultPanel_);
    scroll->setWidget(detail_);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(380);
    hitSide->addWidget(scroll, 1);
    picture_ = new images::PictureSlot(QSize(180, 140), resultPanel_);
    hitSide->addWidget(picture_, 0, Qt::AlignHCenter);
    panel->addLayout(hitSide, 1);
    outer->addWidget(resultPanel_, 1);
    resultPanel_->hide();

    for (int k = 0; k < 4; ++k) {
        connect(rows_[std::size_t(k)]->field, &QComboBox::currentIndexChanged, this,
                [this, k] { fieldChosen(k); });
        if (k > 0)
            connect(rows_[std::size_t(k)]->ignore, &QCheckBox::toggled, this,
                    [this, k](bool on) { ignoreToggled(k, on); });
    }
    connect(go, &QPushButton::clicked, this, &SearchForm::search);
    connect(again, &QPushButton::clicked, this, &SearchForm::startOver);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Covers both mouse and keyboard movement in the list. search() blocks this signal while it
    // fills the rows and calls showHit() itself.
    connect(results_, &QTableWidget::currentCellChanged, this, [this] { showHit(); });
    connect(picture_, &images::PictureSlot::clicked, this,
            [this] { viewPicture(picture_->path(), QString(), s_.appraiser, ui_, this); });
    connect(sql_, &QPushButton::clicked, this, [this] {
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("SQL Statement"));
        auto *lay = new QVBoxLayout(&d);
        auto *box = new QPlainTextEdit(statement_, &d);
        box->setReadOnly(true);
        lay->addWidget(box);
        auto *c = new QPushButton(QStringLiteral("Close"), &d);
        connect(c, &QPushButton::clicked, &d, &QDialog::accept);
        lay->addWidget(c, 0, Qt::AlignRight);
        d.resize(560, 220);
        d.exec();
    });
    connect(flex_, &QPushButton::clicked, this, [this] {
        // The hit is read through the table's cursor, so the record has to be made current before
        // its fields are read. With no hit selected chosen() gives 0 and nothing opens.
        const std::uint32_t r = chosen();
        if (!r || !s_.table || !s_.table->go(r)) return;
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("Search Results Flex Fields"));
        auto *form = new QFormLayout(&d);
        for (int i = 1; i <= 8; ++i) {
            auto *v = new QLineEdit(text(*s_.table, "flex" + std::to_string(i)), &d);
            v->setReadOnly(true);
            // The caption saved with the record wins; without one the row is numbered, for example
            // "Flex Field 3".
            const QString cap = text(*s_.table, "nlabflex" + std::to_string(i));
            form->addRow(cap.isEmpty() ? QStringLiteral("Flex Field %1").arg(i) : cap, v);
        }
        auto *c = new QPushButton(QStringLiteral("Close"), &d);
        connect(c, &QPushButton::clicked, &d, &QDialog::accept);
        form->addRow(c);
        d.exec();
    });
    refillFields();
    // refillFields() changes the field boxes with their signals blocked, so the operators and
    // value editors are still empty at this point and have to be set up by hand for each row.
    for (int k = 0; k < 4; ++k) fieldChosen(k);
}

// Defined here because Row is complete only in this source file, and destroying the rows needs the
// complete type.
SearchForm::~SearchForm() = default;

// Rows are numbered from 1 in these accessors. The first row has no Ignore box and gives null; a
// number outside 1 to 4 makes at() throw, since 0 wraps round to a huge index.
QCheckBox *SearchForm::ignoreBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->ignore;
}
// Null for row 1, which has nothing before it to join to.
QComboBox *SearchForm::joinBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->join;
}
QComboBox *SearchForm::fieldBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->field;
}
QComboBox *SearchForm::operatorBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->op;
}
QLineEdit *SearchForm::valueBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->value;
}
QDateEdit *SearchForm::dateBox(int row) const
{
    return rows_.at(std::size_t(row - 1))->date;
}

// Rebuilds the field lists whenever the number of conditions in use changes, keeping each row's
// field where it is still offered. A row whose field has gone falls back to the first entry and
// has its operators and value reset to match.
void SearchForm::refillFields()
{
    // With more than one condition in use, "All Text Fields" is not offered.
    int inUse = 0;
    for (const auto &r : rows_) inUse += r->inUse() ? 1 : 0;
    for (const auto &r : rows_) {
        // Remembered by field name, not by position, since positions shift when entries are left
        // out.
        const QString was = r->field->currentData().toString();
        // clear() and addItem() would otherwise fire fieldChosen() and wipe the value the user has
        // already typed into this row.
        const QSignalBlocker quiet(r->field);
        r->field->clear();
        for (const SearchField &f : s_.fields)
            if (inUse <= 1 || f.show) r->field->addItem(f.caption, QString::fromStdString(f.field));
        const int at = r->field->findData(was);
        r->field->setCurrentIndex(at >= 0 ? at : 0);
        // The blocker has swallowed the change signal, so the new field's operators are set up
        // directly. An empty previous name means the first fill, which the constructor finishes
        // itself. The row number is taken from the element's place in the vector.
        if (at < 0 && !was.isEmpty()) fieldChosen(int(&r - &rows_[0]));
    }
}

// Matches the operators and the editor to the kind of field, and resets the value as it does so.
// Calling it for a field that has not changed therefore loses what was typed.
void SearchForm::fieldChosen(int k)
{
    Row &r = *rows_[std::size_t(k)];
    const std::string field = r.field->currentData().toString().toStdString();
    const Kind kind = kindOf(field);
    const QSignalBlocker quiet(r.op);
    r.op->clear();
    if (kind == Kind::Text) {
        r.op->addItem(QStringLiteral("Contains"));
        // A validator left over from a money field would refuse ordinary letters, so it is taken
        // off before the box is used for text.
        r.value->setValidator(nullptr);
        r.value->clear();
        r.value->show();
        r.date->hide();
    } else if (kind == Kind::Date) {
        r.op->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<")});
        r.value->hide();
        r.date->setDate(QDate::currentDate());
        r.date->show();
    } else {
        r.op->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"), QStringLiteral("<")});
        // Allows an optional dollar sign, up to 13 digits or commas, and up to two decimals:
        // "$1,250.50" can be typed, "1.234" cannot. The line edit is the validator's parent and so
        // frees it.
        r.value->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\$?[0-9,]{0,13}(\\.[0-9]{0,2})?")), r.value));
        r.value->setText(QStringLiteral("0"));
        r.value->show();
        r.date->hide();
    }
}

// Switches one of the later rows on or off. Switching on unlocks the next row's box; switching off
// takes all the rows below along, so that no gap can arise between conditions in use.
void SearchForm::ignoreToggled(int k, bool ignore)
{
    Row &r = *rows_[std::size_t(k)];
    if (!ignore) {
        for (QWidget *w : std::initializer_list<QWidget *>{r.join, r.field, r.op, r.value, r.date})
            w->setEnabled(true);
        r.join->setCurrentIndex(0);
        // The last row has no successor to unlock.
        if (k + 1 < int(rows_.size())) rows_[std::size_t(k + 1)]->ignore->setEnabled(true);
        // The list is rebuilt first, because this row now counts as in use and fields not marked
        // show may drop out; index 0 then refers to the new list.
        refillFields();
        r.field->setCurrentIndex(0);
        // Choosing index 0 emits nothing when it was current already, so the row is reset outright
        // to cover that case as well.
        fieldChosen(k);
    } else {
        // This row and every row after it are reset and out of use.
        for (int j = k; j < int(rows_.size()); ++j) {
            Row &x = *rows_[std::size_t(j)];
            // Without the blocker, ticking each lower row's box would call this method again for
            // that row.
            const QSignalBlocker quiet(x.ignore);
            x.ignore->setChecked(true);
            // Just the row that was switched off can be switched on again next. If rows 2 to 4 are
            // in use and row 3 is ignored, rows 3 and 4 go out, the box of row 3 stays live and
            // that of row 4 is locked.
            x.ignore->setEnabled(j == k);
            x.join->setCurrentIndex(0);
            x.value->clear();
            for (QWidget *w : std::initializer_list<QWidget *>{x.join, x.field, x.op, x.value, x.date})
                w->setEnabled(false);
        }
        // Back at a single condition, the full field list is offered again.
        refillFields();
    }
}

// Collects the rows from the top down to the first one ignored. There is one join fewer than there
// are rows: the join stored at k - 1 links row k to the row before it.
Query SearchForm::query() const
{
    Query q;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const Row &r = *rows_[k];
        // Stopping here is enough, since every row below an ignored one is ignored too.
        if (!r.inUse()) break;
        Criterion c;
        c.field = r.field->currentData().toString().toStdString();
        const QString op = r.op->currentText();
        // Taken from the operator's visible text, so the captions set in fieldChosen() must stay
        // in step with these. Any other text means Contains, the single operator offered for text
        // fields.
        c.op = op == QLatin1String("=")    ? Op::Equal
               : op == QLatin1String("<>") ? Op::NotEqual
               : op == QLatin1String(">")  ? Op::Greater
               : op == QLatin1String("<")  ? Op::Less
                                           : Op::Contains;
        switch (kindOf(c.field)) {
            case Kind::Text:
                c.text = r.value->text();
                break;
            case Kind::Date:
                c.date = r.date->date();
                break;
            case Kind::Money:
                // An empty money box counts as 0, and text that cannot be parsed, such as a lone
                // dollar sign if the parser refuses it, falls back to a default amount instead of
                // stopping the search.
                c.money = store::Money::parse(r.value->text().trimmed().isEmpty() ? QStringLiteral("0")
                                                                                  : r.value->text())
                              .value_or(store::Money{});
                break;
        }
        if (k > 0) q.joins.push_back(r.join->currentIndex() == 1 ? Join::Or : Join::And);
        q.rows.push_back(c);
    }
    return q;
}

// Works in a fixed order: a query that fails the check is reported before anything is logged or
// run, and the result side is changed once there are hits to show. A failed check or run leaves
// the conditions as typed, so the user can correct them.
void SearchForm::search()
{
    if (!s_.table) return;
    const Query q = query();
    if (auto st = check(q); !st) {
        ui_.message({QString::fromStdString(st.error().message), windowTitle(), platform::Icon::Exclamation,
                     platform::Buttons::Ok, 0, 0});
        return;
    }
    const QString table = s_.library ? QStringLiteral("objectarchive") : QStringLiteral("object");
    statement_ = statementText(q, table);
    // The log is a side matter: its result is dropped so that a failed write does not hold up the
    // search, and without a shared folder it is skipped.
    if (!s_.shared.empty()) (void)logSearch(s_.shared, q, table, s_.appraiser, QDateTime::currentDateTime());
    auto hits = run(*s_.table, q);
    if (!hits) {
        ui_.message({QString::fromStdString(hits.error().message), windowTitle(), platform::Icon::Stop,
                     platform::Buttons::Ok, 0, 0});
        return;
    }
    if (hits->empty()) {
        ui_.message({QStringLiteral("No results match the search, please try again"),
                     QStringLiteral("No Search Results"), platform::Icon::Exclamation, platform::Buttons::Ok,
                     0, 3});
        // Clears the conditions along with any earlier results, which leaves the form as it was
        // when first opened.
        startOver();
        return;
    }
    // Set before the list is filled, because chosen() uses the current list row as an index into
    // these hits.
    hits_ = std::move(*hits);
    // Stays in force to the end of the method. Filling and selecting rows would otherwise run
    // showHit() halfway through, which moves the table's cursor.
    const QSignalBlocker quiet(results_);
    results_->setRowCount(0);
    for (const Hit &h : hits_) {
        if (!s_.table->go(h.recno)) continue;
        const int row = results_->rowCount();
        results_->insertRow(row);
        results_->setItem(row, 0, new QTableWidgetItem(text(*s_.table, "app_id")));
        results_->setItem(
            row, 1,
            new QTableWidgetItem(QString::number(store::RecordReader(*s_.table).integer("id").value_or(0))));
    }
    // Has to come before showHit(): chosen() gives 0 as long as the panel is hidden, and the first
    // hit would not be drawn.
    resultPanel_->show();
    sql_->show();
    // The flex field window is offered for library records alone, whose captions are saved with
    // each record.
    flex_->setVisible(s_.library);
    setWindowTitle(QStringLiteral("Search Results"));
    results_->selectRow(0);
    // The selection signal is blocked here, so the first hit is shown by a direct call.
    showHit();
    // Grows the form where needed but does not shrink one the user has already made larger.
    resize(std::max(width(), 1100), std::max(height(), 520));
    // The wider form stays on the screen.
    if (QScreen *scr = screen()) {
        const QRect room = scr->availableGeometry();
        // The right edge is corrected first and the left edge last, so a form wider than the
        // screen keeps its left side in view. On a screen 1920 wide, a form 1100 wide at x = 1000
        // ends at 2099 and is moved to x = 820.
        QRect g = frameGeometry();
        if (g.right() > room.right()) g.moveRight(room.right());
        if (g.left() < room.left()) g.moveLeft(room.left());
        move(g.topLeft());
    }
}

// The hits go first, so that any signal from emptying the list finds nothing to show. Switching
// off row 2 then resets rows 2 to 4 in one go, and the first row, which has no Ignore box, is
// reset separately.
void SearchForm::startOver()
{
    hits_.clear();
    results_->setRowCount(0);
    resultPanel_->hide();
    sql_->hide();
    flex_->hide();
    statement_.clear();
    ignoreToggled(1, true);
    rows_[0]->value->clear();
    refillFields();
    rows_[0]->field->setCurrentIndex(0);
    // Called directly because setting index 0 is silent when the first field was chosen already.
    fieldChosen(0);
    setWindowTitle(baseTitle_);
    adjustSize();
}

// Gives the record number of the current hit, or 0 for none. The panel is tested with isHidden(),
// not isVisible(), since callers ask after the dialog has closed: by then nothing is visible, but
// the panel still counts as not hidden. The first hit is selected after each successful search, so
// closing the form straight away returns that one.
std::uint32_t SearchForm::chosen() const
{
    const int row = results_->currentRow();
    if (row < 0 || row >= int(hits_.size()) || resultPanel_->isHidden()) return 0;
    return hits_[std::size_t(row)].recno;
}

// Moves the table's cursor to the hit and leaves it there. Whoever lent the table has to find its
// own record again afterwards.
void SearchForm::showHit()
{
    const std::uint32_t r = chosen();
    if (!r || !s_.table->go(r)) return;
    xbase::Table &t = *s_.table;
    // A library record carries its captions in its own columns, as it may come from any appraisal;
    // a plain object search asks the caption callback instead. The fallback steps in when either
    // gives nothing.
    auto cap = [&](const std::string &field, const char *column, const QString &fallback) {
        QString c;
        if (s_.library && column)
            c = text(t, column);
        else if (s_.caption)
            c = s_.caption(field);
        return (c.isEmpty() ? fallback : c) + QLatin1Char(':');
    };
    QString html = QStringLiteral("<table cellspacing=3>");
    // The value is escaped before its line breaks become markup; the other way round, the break
    // tags themselves would show as text. Both arguments go in with one arg() call, so a "%2"
    // inside a caption is not taken for a placeholder.
    auto line = [&](const QString &caption, const QString &value) {
        html += QStringLiteral("<tr><td valign=top><b>%1</b></td><td>%2</td></tr>")
                    .arg(caption.toHtmlEscaped(),
                         value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    };
    line(QStringLiteral("Appraisal ID:"), text(t, "app_id"));
    // For an object search the caller may name this line itself; searchObjects() does so with
    // "Item #" when the preferences ask for it.
    const QString idCaption = !s_.library && s_.caption ? s_.caption("id") : QString();
    line(idCaption.isEmpty() ? QStringLiteral("Object ID:") : idCaption + QLatin1Char(':'),
         QString::number(store::RecordReader(t).integer("id").value_or(0)));
    line(QStringLiteral("Own Object ID:"), text(t, "id_own"));
    line(QStringLiteral("Unique ID:"), text(t, "guid"));
    line(QStringLiteral("Appraiser:"), text(t, "appraiser"));
    const QDate acq = store::RecordReader(t).date("acq_date").value_or(QDate());
    line(QStringLiteral("Date Acquired:"),
         acq.isValid() ? acq.toString(QStringLiteral("MM/dd/yyyy")) : QString());
    line(QStringLiteral("Weight:"), weight(t));
    line(cap("category", "nlabcat", QStringLiteral("Category")), text(t, "category"));
    line(cap("subcat", "nlabscat", QStringLiteral("SubCategory")), text(t, "subcat"));
    for (const Described &d : kDescribed) {
        static const std::map<std::string, QString> fallback = {{"descriptio", QStringLiteral("Description")},
                                                                {"material", QStringLiteral("Material")},
                                                                {"measure", QStringLiteral("Measurements")},
                                                                {"inscript", QStringLiteral("Inscription")},
                                                                {"features", QStringLiteral("Features")},
                                                                {"title", QStringLiteral("Title")},
                                                                {"subject", QStringLiteral("Subject")},
                                                                {"date", QStringLiteral("Date")},
                                                                {"maker", QStringLiteral("Maker")},
                                                                {"type", QStringLiteral("Type")},
                                                                {"condition", QStringLiteral("Condition")},
                                                                {"provenance", QStringLiteral("Provenance")},
                                                                {"origin", QStringLiteral("Origin")}};
        // at() throws for a field missing from the map above, so the map has to cover every entry
        // of kDescribed.
        line(cap(d.field, d.captionColumn, fallback.at(d.field)), text(t, d.field));
    }
    const char *values[] = {"value", "val1", "val2", "val3", "val4"};
    for (int i = 0; i < 5; ++i) {
        // The caption numbers run one ahead of the value fields: val1 takes its caption from
        // nvalue2 and, without one, is called "Other Value 2".
        QString c = s_.library ? text(t, "nvalue" + std::to_string(i + 1))
                               : (s_.caption ? s_.caption(values[i]) : QString());
        if (c.isEmpty()) c = i == 0 ? QStringLiteral("Value") : QStringLiteral("Other Value %1").arg(i + 1);
        line(c + QLatin1Char(':'), money(t, values[i]));
    }
    html += QStringLiteral("</table>");
    detail_->setText(html);
    picture_->showPicture(text(t, "image1"), text(t, "image1c"));
}

// ---------------------------------------------------------------- the browser

ResearchBrowser::ResearchBrowser(const fs::path &root, const QString &current, const QString &appraiser,
                                 platform::Ui &ui, QWidget *parent)
    : QDialog(parent), root_(root), current_(current), appraiser_(appraiser), ui_(ui)
{
    setWindowTitle(QStringLiteral("Object Research Database"));
    const fs::path shared = root / "sharedfiles";
    // Gives null when the table cannot be opened, and leaves it to the caller to decide whether
    // that matters. Deleted records are hidden, and the order is set only if the table has an
    // index; if setting it fails, the table is still used.
    auto open = [&](const char *name, const char *order) -> std::unique_ptr<xbase::Table> {
        auto t = xbase::Table::open(store::tablePath(shared, name), xbase::OpenMode::Shared);
        if (!t) return nullptr;
        (*t)->setDeletedHidden(true);
        if (order && (*t)->hasIndex()) (void)(*t)->setOrder(order);
        return std::move(*t);
    };
    library_ = open("objectarchive", "appandid");
    comparables_ = open("comparchive", "cappserial");
    sets_ = open("setarchive", "cappserial");
    // The library is the one table the browser cannot do without. The other two may be null:
    // load() tests for them and shows no comparables or set lines. After this return the list and
    // pages do not exist, so the methods that use them test library_ first.
    if (!library_) {
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("The research library could not be opened."), this));
        return;
    }

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    count_ = new QLabel(this);
    left->addWidget(count_);
    list_ = new QTableWidget(0, 3, this);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("Appraisal ID"), QStringLiteral("Object ID"), QStringLiteral("Type")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumWidth(330);
    // The list with its spinner: up for the previous object, down for the next.
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(list_, 1);
    auto *spin = new QVBoxLayout;
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setToolTip(QStringLiteral("Previous object"));
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setToolTip(QStringLiteral("Next object"));
    spin->addStretch();
    spin->addWidget(up);
    spin->addWidget(down);
    spin->addStretch();
    listRow->addLayout(spin);
    left->addLayout(listRow, 1);
    // Moves the selection by one row and leaves the loading to the list's own signal. At either
    // end the selection stays put and a short notice appears instead.
    auto step = [this](int by) {
        const int rows = list_->rowCount();
        if (!rows) return;
        const int at = list_->currentRow() + by;
        if (at < 0)
            ui_.notice(QStringLiteral("You are on the first object"), 2);
        else if (at >= rows)
            ui_.notice(QStringLiteral("You are on the last object..."), 2);
        else
            list_->selectRow(at);
    };
    connect(up, &QToolButton::clicked, this, [step] { step(-1); });
    connect(down, &QToolButton::clicked, this, [step] { step(1); });
    auto *nav = new QGridLayout;
    // The steps -1 and 1 are relative moves, while -2 and 2 are markers for the first and last row
    // and are not added to the position.
    const struct {
        const char *text, *tip;
        int step;
    } moves[] = {{"First", "Click here to show first object", -2},
                 {"Previous", "", -1},
                 {"Next", "", 1},
                 {"Last", "", 2}};
    int i = 0;
    for (const auto &m : moves) {
        auto *b = new QPushButton(QString::fromLatin1(m.text), this);
        if (*m.tip) b->setToolTip(QString::fromLatin1(m.tip));
        const int step = m.step;
        connect(b, &QPushButton::clicked, this, [this, step] {
            const int rows = list_->rowCount();
            if (!rows) return;
            const int at = list_->currentRow();
            if (step == -1 && at <= 0) {
                ui_.notice(QStringLiteral("You are on the first object"), 2);
                return;
            }
            if (step == 1 && at >= rows - 1) {
                ui_.notice(QStringLiteral("You are on the last object..."), 2);
                return;
            }
            // Reached for -1 and 1 only when the target row exists, since both ends have been
            // dealt with above.
            list_->selectRow(step == -2 ? 0 : step == 2 ? rows - 1 : at + step);
        });
        // Two buttons to a row: indexes 0 to 3 land at (0,0), (0,1), (1,0) and (1,1).
        nav->addWidget(b, i / 2, i % 2);
        navigation_.push_back(b);
        ++i;
    }
    left->addLayout(nav);
    outer->addLayout(left);

    auto *right = new QVBoxLayout;
    pages_ = new QTabWidget(this);
    // The order of the tabs matters: load() renames tabs 3 and 4 by number, and the page change
    // handler tests for pages below 3 and for page 5. Each page builder also adds its widgets to
    // the shared lists, so all of them must run before the guards below and before fill().
    pages_->addTab(informationPage(), QStringLiteral("Object Information"));
    pages_->addTab(flexPage(), QStringLiteral("Flex Fields"));
    pages_->addTab(imagesPage(), QStringLiteral("Object Images"));
    pages_->addTab(comparablesPage(), QStringLiteral("Comparables-0"));
    pages_->addTab(setPage(), QStringLiteral("Set Details - None"));
    pages_->addTab(historyPage(), QStringLiteral("History"));
    // The texts the library keeps take only what its table can store.
    if (library_) {
        for (const auto &[field, box] : boxes_) {
            // The guard's messages use the long text's own name where there is one, and the bare
            // field name otherwise.
            const auto *t = objects::longText(QString::fromStdString(field));
            platform::guardText(box, *library_, field,
                                t ? QString::fromLatin1(t->name) : QString::fromStdString(field));
        }
        for (std::size_t i = 0; i < pictureCaptions_.size(); ++i)
            platform::guardText(pictureCaptions_[i], *library_, "image" + std::to_string(i + 1) + "c",
                                QStringLiteral("Caption %1").arg(i + 1));
    }
    pages_->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { color: rgb(0,0,200); font-weight: bold; }"));
    right->addWidget(pages_, 1);
    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("Copy to Appraisal"), this);
    copy->setToolTip(QStringLiteral("Click here to copy object to current appraisal"));
    auto *search = new QPushButton(QStringLiteral("Search"), this);
    search->setToolTip(QStringLiteral("Click here to search"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(link(QStringLiteral("What is Object Research?"), this,
                            [this] { help(this, QStringLiteral("research")); }));
    buttons->addStretch();
    for (QPushButton *b : {copy, search, close}) buttons->addWidget(b);
    right->addLayout(buttons);
    outer->addLayout(right, 1);

    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The row can be -1 while the list is being emptied, and a freshly inserted row has no
        // item yet.
        if (row < 0 || !list_->item(row, 0)) return;
        moveTo(list_->item(row, 0)->data(Qt::UserRole).toUInt());
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // The navigation is hidden on the comparables, set and history pages.
        for (QPushButton *b : navigation_) b->setVisible(page < 3);
        if (page != 5 && history_) history_->clearSelection();
    });
    connect(copy, &QPushButton::clicked, this, &ResearchBrowser::copyToAppraisal);
    connect(search, &QPushButton::clicked, this, &ResearchBrowser::openSearch);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last, because it loads the first record and so needs every page, box and caption in
    // place.
    fill();
    resize(1150, 720);
}

ResearchBrowser::~ResearchBrowser() = default;

// Lists the library in its current index order. Each row keeps its record number as hidden data in
// the first column, which is how list rows and table records are matched from then on.
void ResearchBrowser::fill()
{
    // Inserting and selecting rows would load records while the table is being walked and move the
    // cursor that the walk depends on.
    const QSignalBlocker quiet(list_);
    list_->setRowCount(0);
    xbase::Table &t = *library_;
    if (!t.goTop()) return;
    while (!t.eof()) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        auto *a = new QTableWidgetItem(text(t, "app_id"));
        a->setData(Qt::UserRole, t.recno());
        list_->setItem(row, 0, a);
        list_->setItem(
            row, 1, new QTableWidgetItem(QString::number(store::RecordReader(t).integer("id").value_or(0))));
        list_->setItem(row, 2, new QTableWidgetItem(text(t, "type").left(25)));
        // A failed skip ends the walk; going on would read the same record again and again.
        if (!t.skip(1)) break;
    }
    count_->setText(QStringLiteral("# of Objects: %1").arg(list_->rowCount()));
    if (list_->rowCount() > 0) {
        list_->selectRow(0);
        // Loads the first record by hand, as the selection above was made with signals blocked.
        moveTo(list_->item(0, 0)->data(Qt::UserRole).toUInt());
    }
}

// Gives 0 when the library is not open or stands past its last record, so callers need no separate
// test.
std::uint32_t ResearchBrowser::current() const
{
    return library_ && !library_->eof() ? library_->recno() : 0;
}

// The common way to a record, whether it comes from the list, the first fill or a search. A record
// number of 0 or one that cannot be reached leaves the page as it is.
void ResearchBrowser::moveTo(std::uint32_t recno)
{
    if (!library_ || !recno || !library_->go(recno)) return;
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(Qt::UserRole).toUInt() == recno && list_->currentRow() != row) {
            // The selection change would otherwise come back here through the list's signal and
            // load the same record twice.
            const QSignalBlocker quiet(list_);
            list_->selectRow(row);
        }
    load();
}

// Makes the widgets without any values. Boxes are registered by field name and labels by caption
// column, and load() fills both for each record.
QWidget *ResearchBrowser::informationPage()
{
    auto *page = new QWidget(this);
    auto *scroll = new QScrollArea(this);
    auto *inner = new QWidget(scroll);
    auto *grid = new QGridLayout(inner);
    int row = 0;
    // The row counter moves on with the box, not the label, so that both end up on the same grid
    // row.
    auto fixed = [&](const QString &caption, const std::string &field) {
        grid->addWidget(new QLabel(caption, inner), row, 0);
        auto *v = new QLineEdit(inner);
        v->setReadOnly(true);
        grid->addWidget(v, row++, 1);
        boxes_.emplace_back(field, v);
    };
    fixed(QStringLiteral("Appraisal ID:"), "app_id");
    fixed(QStringLiteral("Object ID:"), "id");
    fixed(QStringLiteral("Own Object ID:"), "id_own");
    fixed(QStringLiteral("Unique ID:"), "guid");
    fixed(QStringLiteral("Appraiser:"), "appraiser");
    fixed(QStringLiteral("Quantity:"), "quantity");
    fixed(QStringLiteral("Date Acquired:"), "acq_date");
    fixed(QStringLiteral("Weight:"), "weight");
    // Read-only like the fields above, but captioned from the record, since these two can carry
    // their own names.
    for (const auto &[field, column] : {std::pair{"category", "nlabcat"}, std::pair{"subcat", "nlabscat"}}) {
        auto *c = new QLabel(inner);
        captions_.emplace_back(column, c);
        grid->addWidget(c, row, 0);
        auto *v = new QLineEdit(inner);
        v->setReadOnly(true);
        grid->addWidget(v, row++, 1);
        boxes_.emplace_back(field, v);
    }
    for (const Described &d : kDescribed) {
        auto *c = new QLabel(inner);
        captions_.emplace_back(d.captionColumn, c);
        grid->addWidget(c, row, 0, Qt::AlignTop);
        auto *box = new QPlainTextEdit(inner);
        // Room for two lines of text plus 12 pixels for the frame: with a line height of 15 the
        // box is 42 high.
        box->setFixedHeight(box->fontMetrics().height() * 2 + 12);
        box->setToolTip(QStringLiteral("Double click to edit"));
        grid->addWidget(box, row++, 1);
        boxes_.emplace_back(d.field, box);
        const std::string field = d.field;
        // The filter goes on both objects because a double click arrives at the viewport and a
        // loss of focus at the box. Both carry the field name, which is how eventFilter() knows
        // the field whichever of them it is called for.
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
        box->setProperty("field", QString::fromStdString(field));
        box->viewport()->setProperty("field", QString::fromStdString(field));
    }
    for (int i = 0; i < 5; ++i) {
        auto *c = new QLabel(inner);
        captions_.emplace_back("nvalue" + std::to_string(i + 1), c);
        grid->addWidget(c, row, 0);
        auto *v = new QLineEdit(inner);
        v->setReadOnly(true);
        v->setAlignment(Qt::AlignRight);
        grid->addWidget(v, row++, 1);
        // The first amount is in "value" and the rest in val1 to val4, one behind their caption
        // columns: nvalue3 belongs to val2.
        boxes_.emplace_back(i == 0 ? std::string("value") : "val" + std::to_string(i), v);
    }
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto *lay = new QHBoxLayout(page);
    lay->addWidget(scroll, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Image 1 Preview"), page));
    preview_ = new images::PictureSlot(QSize(220, 180), page);
    // Path and caption are read when the picture is clicked, so they belong to the record shown at
    // that moment.
    connect(preview_, &images::PictureSlot::clicked, this,
            [this] { viewPicture(preview_->path(), text(*library_, "image1c"), appraiser_, ui_, this); });
    side->addWidget(preview_);
    side->addStretch();
    lay->addLayout(side);
    return page;
}

// Captions and boxes are registered as on the information page, with the same filter and field
// property, so the flex fields are saved and open in the larger editor in the same way.
QWidget *ResearchBrowser::flexPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    for (int i = 1; i <= 8; ++i) {
        auto *c = new QLabel(page);
        captions_.emplace_back("nlabflex" + std::to_string(i), c);
        grid->addWidget(c, i - 1, 0, Qt::AlignTop);
        auto *box = new QPlainTextEdit(page);
        box->setFixedHeight(box->fontMetrics().height() * 2 + 12);
        box->setToolTip(QStringLiteral("Double click to edit"));
        const std::string field = "flex" + std::to_string(i);
        box->setProperty("field", QString::fromStdString(field));
        box->viewport()->setProperty("field", QString::fromStdString(field));
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
        grid->addWidget(box, i - 1, 1);
        boxes_.emplace_back(field, box);
    }
    // The empty row below the eight fields takes up the spare height and keeps them together at
    // the top.
    grid->setRowStretch(8, 1);
    return page;
}

QWidget *ResearchBrowser::imagesPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto *slot = new images::PictureSlot(QSize(200, 150), page);
        auto *caption = new QLineEdit(page);
        const std::string field = "image" + std::to_string(i + 1) + "c";
        connect(caption, &QLineEdit::editingFinished, this, [this, caption, field] {
            // Enter and the later loss of focus can both end the same edit. Clearing the flag
            // after the first keeps the second from being taken for a new change.
            if (caption->isModified()) commit(field, caption->text());
            caption->setModified(false);
        });
        connect(slot, &images::PictureSlot::clicked, this,
                [this, slot, caption] { viewPicture(slot->path(), caption->text(), appraiser_, ui_, this); });
        // Each picture has its caption in the grid row below, three to a line: the fifth, i = 4,
        // goes to row 2, column 1, with its caption in row 3.
        grid->addWidget(slot, (i / 3) * 2, i % 3);
        grid->addWidget(caption, (i / 3) * 2 + 1, i % 3);
        pictures_.push_back(slot);
        pictureCaptions_.push_back(caption);
    }
    lay->addLayout(grid);
    auto *links = new QPushButton(QStringLiteral("View Links"), page);
    links->setToolTip(QStringLiteral("Click here to view the location of these images on your computer"));
    connect(links, &QPushButton::clicked, this, [this] {
        QDialog d(this);
        d.setWindowTitle(QStringLiteral("Research Database Image Links"));
        auto *form = new QFormLayout(&d);
        for (int i = 1; i <= 6; ++i) {
            // Shows the path as stored in the record, whether or not a file is there, which helps
            // to find out why a slot is blank.
            auto *v = new QLineEdit(text(*library_, "image" + std::to_string(i)), &d);
            v->setReadOnly(true);
            v->setMinimumWidth(460);
            form->addRow(QStringLiteral("Image %1").arg(i), v);
        }
        form->addRow(link(QStringLiteral("How do I troubleshoot image problems?"), &d,
                          [&d] { help(&d, QStringLiteral("objects")); }));
        auto *c = new QPushButton(QStringLiteral("Close"), &d);
        connect(c, &QPushButton::clicked, &d, &QDialog::accept);
        form->addRow(c);
        d.exec();
        load();
    });
    lay->addWidget(links, 0, Qt::AlignLeft);
    lay->addStretch();
    return page;
}

// The list and the detail beside it are filled by load(); moving in the list calls
// loadComparable() with the row.
QWidget *ResearchBrowser::comparablesPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QHBoxLayout(page);
    compList_ = new QTableWidget(0, 1, page);
    compList_->setHorizontalHeaderLabels({QStringLiteral("Comparable Name")});
    compList_->horizontalHeader()->setStretchLastSection(true);
    compList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    compList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    compList_->verticalHeader()->hide();
    compList_->setMaximumWidth(300);
    lay->addWidget(compList_);
    auto *side = new QVBoxLayout;
    compDetail_ = new QLabel(page);
    compDetail_->setWordWrap(true);
    compDetail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    compDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(compDetail_, 1);
    compPicture_ = new images::PictureSlot(QSize(240, 180), page);
    connect(compPicture_, &images::PictureSlot::clicked, this,
            [this] { viewPicture(compPicture_->path(), QString(), appraiser_, ui_, this); });
    side->addWidget(compPicture_, 0, Qt::AlignHCenter);
    lay->addLayout(side, 1);
    connect(compList_, &QTableWidget::currentCellChanged, this, [this](int row) { loadComparable(row); });
    return page;
}

// Display only: the lines, title and totals are worked out anew in load() for each record.
QWidget *ResearchBrowser::setPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QVBoxLayout(page);
    setTitle_ = new QLabel(page);
    lay->addWidget(setTitle_);
    setLines_ = new QTableWidget(0, 4, page);
    setLines_->setHorizontalHeaderLabels({QStringLiteral("Set Item Description"),
                                          QStringLiteral("Value Each"), QStringLiteral("Quantity"),
                                          QStringLiteral("Extended")});
    setLines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    setLines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setLines_->verticalHeader()->hide();
    lay->addWidget(setLines_, 1);
    setTotals_ = new QLabel(page);
    lay->addWidget(setTotals_);
    return page;
}

// Selecting a row shows that entry's values and picture beside the list; the record being browsed
// stays the same.
QWidget *ResearchBrowser::historyPage()
{
    auto *page = new QWidget(this);
    auto *lay = new QHBoxLayout(page);
    history_ = new QTableWidget(0, 2, page);
    history_->setHorizontalHeaderLabels({QStringLiteral("Appraisal ID"), QStringLiteral("Type of Object")});
    history_->horizontalHeader()->setStretchLastSection(true);
    history_->setSelectionBehavior(QAbstractItemView::SelectRows);
    history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_->verticalHeader()->hide();
    lay->addWidget(history_, 1);
    auto *side = new QVBoxLayout;
    historyPicture_ = new images::PictureSlot(QSize(220, 170), page);
    side->addWidget(historyPicture_);
    historyDetail_ = new QLabel(page);
    historyDetail_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    side->addWidget(historyDetail_, 1);
    lay->addLayout(side);
    connect(history_, &QTableWidget::currentCellChanged, this, [this](int row) { loadHistory(row); });
    return page;
}

// Fills every page from the library's current record. All fields of that record are read before
// the history is gathered, because the history comes from the same table and moves its cursor.
void ResearchBrowser::load()
{
    if (!library_ || library_->eof()) return;
    // Setting the boxes is not an edit by the user; while this flag is up, commit() writes
    // nothing.
    loading_ = true;
    xbase::Table &t = *library_;
    store::RecordReader r(t);
    // The field name decides the format: whole numbers, date, weight, amounts (any name starting
    // with "val"), and plain text for the rest. A new amount field whose name starts otherwise
    // would show unformatted.
    for (const auto &[field, w] : boxes_) {
        QString v;
        if (field == "id" || field == "quantity")
            v = QString::number(r.integer(field).value_or(0));
        else if (field == "acq_date") {
            const QDate d = r.date(field).value_or(QDate());
            v = d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        } else if (field == "weight")
            v = weight(t);
        else if (field == "value" || field.rfind("val", 0) == 0)
            v = money(t, field);
        else
            v = text(t, field);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->setPlainText(v);
            // Marks the text as unedited, so that merely leaving the box does not cause a write.
            p->document()->setModified(false);
        }
    }
    static const std::map<std::string, QString> fallback = {
        {"nlabcat", QStringLiteral("Category")},      {"nlabscat", QStringLiteral("SubCategory")},
        {"nlabdesc", QStringLiteral("Description")},  {"nlabmat", QStringLiteral("Material")},
        {"nlabmeas", QStringLiteral("Measurements")}, {"nlabinsc", QStringLiteral("Inscription")},
        {"nlabfeat", QStringLiteral("Features")},     {"nlabtitle", QStringLiteral("Title")},
        {"nlabsub", QStringLiteral("Subject")},       {"nlabdate", QStringLiteral("Date")},
        {"nlabmaker", QStringLiteral("Maker")},       {"nlabtype", QStringLiteral("Type")},
        {"nlabcond", QStringLiteral("Condition")},    {"nlabprov", QStringLiteral("Provenance")},
        {"nlaborigin", QStringLiteral("Origin")},     {"nvalue1", QStringLiteral("Value")}};
    // The caption saved with the record comes first, then the fixed English one. Numbered columns
    // build theirs from the digits after the prefix: "nlabflex3" gives "Flex Field 3" and
    // "nvalue2" gives "Other Value 2".
    for (const auto &[column, label] : captions_) {
        QString c = text(t, column);
        if (c.isEmpty()) {
            auto it = fallback.find(column);
            if (it != fallback.end())
                c = it->second;
            else if (column.rfind("nlabflex", 0) == 0)
                c = QStringLiteral("Flex Field %1").arg(QString::fromStdString(column.substr(8)));
            else if (column.rfind("nvalue", 0) == 0)
                c = QStringLiteral("Other Value %1").arg(QString::fromStdString(column.substr(6)));
        }
        label->setText(c + QLatin1Char(':'));
    }
    for (int i = 0; i < 6; ++i) {
        const QString path = text(t, "image" + std::to_string(i + 1));
        const QString caption = text(t, "image" + std::to_string(i + 1) + "c");
        // A slot shows its own field's file when it is there; blank otherwise.
        pictures_[std::size_t(i)]->showPicture(path, caption);
        pictureCaptions_[std::size_t(i)]->setText(caption);
        pictureCaptions_[std::size_t(i)]->setModified(false);
    }
    preview_->showPicture(text(t, "image1"), text(t, "image1c"));

    const QString appId = text(t, "app_id");
    // Appraisal ID and serial number together tie comparables and set lines to the object, so both
    // are read before any cursor moves.
    const qint64 serial = r.integer("serialno").value_or(0);
    // Stays empty when the comparables table is not open, and loadComparable() then returns before
    // it touches that table.
    compRows_ = comparables_ ? relatedRecords(*comparables_, appId, serial) : std::vector<std::uint32_t>{};
    pages_->setTabText(3, QStringLiteral("Comparables-%1").arg(compRows_.size()));
    {
        const QSignalBlocker quiet(compList_);
        compList_->setRowCount(0);
        for (std::uint32_t rec : compRows_) {
            if (!comparables_->go(rec)) continue;
            const int row = compList_->rowCount();
            compList_->insertRow(row);
            compList_->setItem(row, 0, new QTableWidgetItem(text(*comparables_, "name")));
        }
    }
    if (!compRows_.empty()) compList_->selectRow(0);
    // A direct call, so that an object without comparables, row -1, has the previous object's
    // detail and picture cleared.
    loadComparable(compRows_.empty() ? -1 : 0);

    // The tab goes by the object's own use_set flag, not by whether any set lines are found below.
    pages_->setTabText(4, r.logical("use_set").value_or(false) ? QStringLiteral("Set Details - Yes")
                                                               : QStringLiteral("Set Details - None"));
    setLines_->setRowCount(0);
    qint64 quantity = 0;
    store::Money total;
    QString title;
    if (sets_)
        for (std::uint32_t rec : relatedRecords(*sets_, appId, serial)) {
            if (!sets_->go(rec)) continue;
            store::RecordReader s(*sets_);
            const qint64 q = s.integer("quantity").value_or(0);
            const store::Money each = s.money("priceeach").value_or({});
            // The title is taken from the first line that has one; the later lines' titles are
            // ignored.
            if (title.isEmpty()) title = text(*sets_, "settitle");
            const int row = setLines_->rowCount();
            setLines_->insertRow(row);
            setLines_->setItem(row, 0, new QTableWidgetItem(text(*sets_, "desc")));
            setLines_->setItem(row, 1, new QTableWidgetItem(each.toDisplay()));
            setLines_->setItem(row, 2, new QTableWidgetItem(QString::number(q)));
            setLines_->setItem(row, 3, new QTableWidgetItem(each.times(q).toDisplay()));
            // Adds up pieces and extended amounts, not lines: 3 at $25.00 and 2 at $10.00 give a
            // quantity of 5 and a value of $95.00.
            quantity += q;
            total += each.times(q);
        }
    setTitle_->setText(QStringLiteral("Set Details Title: ") + title);
    setTotals_->setText(
        QStringLiteral("Total Quantity: %1     Total Value: $%2").arg(quantity).arg(total.toDisplay()));

    // Entries with the same unique ID in this very table. Reading them moves the library's cursor,
    // so after the loop it goes back to the record number kept in the selected list row, or to
    // record 1 if no row is selected.
    historyRows_ = historyOf(t, text(t, "guid"));
    {
        const QSignalBlocker quiet(history_);
        history_->setRowCount(0);
        for (std::uint32_t rec : historyRows_) {
            if (!t.go(rec)) continue;
            const int row = history_->rowCount();
            history_->insertRow(row);
            history_->setItem(row, 0, new QTableWidgetItem(text(t, "app_id")));
            history_->setItem(row, 1, new QTableWidgetItem(text(t, "type").left(100)));
        }
        (void)t.go(list_->currentRow() >= 0 ? list_->item(list_->currentRow(), 0)->data(Qt::UserRole).toUInt()
                                            : 1);
    }
    // Empties the detail beside the history, which would otherwise still show an entry of the
    // previous object.
    loadHistory(-1);
    loading_ = false;
}

// A row outside the list or a record that cannot be reached clears the detail. The row is tested
// first, which also protects against a comparables table that is not open, as compRows_ is empty
// then.
void ResearchBrowser::loadComparable(int row)
{
    if (row < 0 || row >= int(compRows_.size()) || !comparables_->go(compRows_[std::size_t(row)])) {
        compDetail_->clear();
        compPicture_->showPicture({}, {});
        return;
    }
    xbase::Table &c = *comparables_;
    const QDate d = store::RecordReader(c).date("date").value_or(QDate());
    // The label holds markup, so free text from the record is escaped before it goes in.
    compDetail_->setText(
        QStringLiteral("<b>Date:</b> %1<br><b>Value:</b> %2<br><b>Value Type:</b> %3<br><b>Comparable "
                       "Description:</b> %4<br><b>Image File Location:</b> %5")
            .arg(d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString(), money(c, "value"),
                 text(c, "valuetype").toHtmlEscaped(), text(c, "desc").toHtmlEscaped(),
                 text(c, "image").toHtmlEscaped()));
    compPicture_->showPicture(text(c, "image"), text(c, "name"));
}

// Reads another record of the library for a moment and then returns to the one being browsed; a
// row of -1 just clears the detail.
void ResearchBrowser::loadHistory(int row)
{
    if (row < 0 || row >= int(historyRows_.size())) {
        historyDetail_->clear();
        historyPicture_->showPicture({}, {});
        return;
    }
    xbase::Table &t = *library_;
    // Edits and copies act on the current record. Without the return to this number, the next
    // commit() would write into the history entry instead of the object on the screen.
    const std::uint32_t back = t.recno();
    if (!t.go(historyRows_[std::size_t(row)])) return;
    QString html;
    for (int i = 0; i < 5; ++i) {
        QString c = text(t, "nvalue" + std::to_string(i + 1));
        if (c.isEmpty()) c = i == 0 ? QStringLiteral("Value") : QStringLiteral("Other Value %1").arg(i + 1);
        html += QStringLiteral("<b>%1:</b> %2<br>")
                    .arg(c.toHtmlEscaped(), money(t, i == 0 ? "value" : "val" + std::to_string(i)));
    }
    historyDetail_->setText(html);
    historyPicture_->showPicture(text(t, "image1"), text(t, "image1c"));
    (void)t.go(back);
}

// Writes one field of the library's current record at once; there is no separate save step. The
// cursor must therefore still be on the record that the box was filled from.
void ResearchBrowser::commit(const std::string &field, const QString &value)
{
    if (loading_ || !library_ || library_->eof()) return;
    // Compared without surrounding spaces, as the stored text is read trimmed. Adding a blank at
    // the end is no change and does not mark the library as edited.
    if (text(*library_, field) == value.trimmed()) return;
    if (auto st = store::RecordWriter(*library_).text(field, value).replace(); !st) {
        ui_.message({QString::fromStdString(st.error().message), windowTitle(), platform::Icon::Stop,
                     platform::Buttons::Ok, 0, 0});
        return;
    }
    // Set after a successful write alone; the command that opened the browser uses it to decide
    // whether the word index has to be built again.
    edited_ = true;
}

// Handles the multi-line boxes: leaving an edited one saves it, and a double click opens a larger
// editor. Objects without the field property go straight to the base class.
bool ResearchBrowser::eventFilter(QObject *watched, QEvent *event)
{
    const QString field = watched->property("field").toString();
    if (!field.isEmpty()) {
        QPlainTextEdit *box = nullptr;
        for (const auto &[f, w] : boxes_)
            if (QString::fromStdString(f) == field) box = qobject_cast<QPlainTextEdit *>(w);
        // The modified flag is tested so that a box which was just visited costs no read or write.
        if (box && event->type() == QEvent::FocusOut && box->document()->isModified()) {
            commit(field.toStdString(), box->toPlainText());
            box->document()->setModified(false);
        }
        if (box && event->type() == QEvent::MouseButtonDblClick) {
            // The larger editor on this field, with the record's first three pictures.
            QDialog d(this);
            d.setWindowTitle(QStringLiteral("Edit %1").arg(field));
            auto *lay = new QVBoxLayout(&d);
            auto *big = new QPlainTextEdit(box->toPlainText(), &d);
            lay->addWidget(big, 1);
            auto *pics = new QHBoxLayout;
            for (int i = 1; i <= 3; ++i) {
                auto *slot = new images::PictureSlot(QSize(140, 105), &d);
                const QString path = text(*library_, "image" + std::to_string(i));
                const QString caption = text(*library_, "image" + std::to_string(i) + "c");
                slot->showPicture(path, caption);
                slot->setToolTip(caption.isEmpty() ? QStringLiteral("Click on picture to view larger image")
                                                   : caption);
                connect(slot, &images::PictureSlot::clicked, &d, [this, slot, caption, &d] {
                    viewPicture(slot->path(), caption, appraiser_, ui_, &d);
                });
                pics->addWidget(slot);
            }
            lay->addLayout(pics);
            auto *close = new QPushButton(QStringLiteral("Close"), &d);
            close->setToolTip(QStringLiteral("Click here to save and close this screen"));
            connect(close, &QPushButton::clicked, &d, &QDialog::accept);
            lay->addWidget(close, 0, Qt::AlignRight);
            d.resize(640, 480);
            d.exec();
            // The way the window was closed is not looked at, so Escape keeps the text just as
            // Close does. The small box is updated as well, and its modified flag cleared so that
            // leaving it does not save a second time.
            box->setPlainText(big->toPlainText());
            commit(field.toStdString(), big->toPlainText());
            box->document()->setModified(false);
            // The double click is used up here; passed on, it would also select a word in the
            // small box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Lets the user pick an appraisal and hands the current record to the library's copy routine.
// Nothing happens if the appraisal register cannot be read.
void ResearchBrowser::copyToAppraisal()
{
    if (!library_ || library_->eof()) return;
    auto reg = appraisals::readRegister(root_);
    if (!reg) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Copy object from research database to current appraisal"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(QStringLiteral("Copy this object into the appraisal:"), &d));
    auto *choice = new QComboBox(&d);
    // The sample appraisal is left out as a target unless it is the one currently open.
    for (const auto &row : *reg)
        if (row.name.trimmed().toUpper() != QLatin1String("SAMPLE") || row.name == current_)
            choice->addItem(row.name);
    // The current appraisal is offered first, matched without regard to case. If it is not in the
    // list, findText() gives -1 and max() turns that into the first entry.
    choice->setCurrentIndex(std::max(0, choice->findText(current_, Qt::MatchFixedString)));
    lay->addWidget(choice);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(buttons);
    // The text can be empty even after OK, when the register has no appraisal to offer.
    if (d.exec() != QDialog::Accepted || choice->currentText().isEmpty()) return;
    // The copy is given the browser's own table and may move its cursor, so the position is
    // restored before the result is looked at, on success and failure alike.
    const std::uint32_t at = library_->recno();
    // The namespace is needed: a plain copyToAppraisal here would find this method itself, not the
    // library routine.
    auto copied = research::copyToAppraisal(*library_, root_, choice->currentText());
    (void)library_->go(at);
    if (!copied) {
        ui_.message({QString::fromStdString(copied.error().message), QStringLiteral("Copy to Appraisal"),
                     platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return;
    }
    ui_.notice(QStringLiteral("Object copied to %1 Appraisal").arg(choice->currentText()), 1.5);
}

void ResearchBrowser::openSearch()
{
    if (!library_) return;
    SearchForm::Setup s;
    // The form searches the browser's own open table and does not own it, so the browser must
    // outlive the form and set the cursor again afterwards.
    s.table = library_.get();
    s.library = true;
    // The captions of the current appraisal's labels and preferences.
    const fs::path folder = store::appraisalFolder(root_, current_);
    auto labels = xbase::Table::open(store::tablePath(folder, "labels"), xbase::OpenMode::ReadOnly);
    auto prefs = xbase::Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::ReadOnly);
    // Either table may have failed to open and is then passed as null, so the search still opens
    // without this appraisal's captions.
    s.fields = searchFields(labels ? labels->get() : nullptr, prefs ? prefs->get() : nullptr);
    s.shared = root_ / "sharedfiles";
    s.appraiser = appraiser_;
    // The last resort if there is neither a hit nor a list row to return to.
    const std::uint32_t at = library_->recno();
    SearchForm form(std::move(s), ui_, this);
    form.exec();
    const std::uint32_t hit = form.chosen();
    // Loads the chosen hit. Without one the browser goes to the first object in the list, since
    // the search may have left the cursor anywhere.
    moveTo(hit ? hit : (list_->rowCount() ? list_->item(0, 0)->data(Qt::UserRole).toUInt() : at));
}

void ResearchBrowser::done(int r)
{
    // An edit still in a box is written before closing.
    if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
    QDialog::done(r);
}

// ---------------------------------------------------------------- commands

void addResearchCommands(shell::CommandRegistry &commands, const ResearchHooks &h)
{
    // The hooks are copied into the command, since it runs long after this function has returned.
    // The Ui they point to is not copied and has to live as long as the command.
    commands.add(QStringLiteral("objectarchive-all"), [h] {
        platform::Ui &ui = *h.ui;
        const QDate last = lastBuilt(h.root);
        const QString middle = QStringLiteral(
            "This program will build a view of all objects, comparables,\nand set details for all appraisals "
            "ever created "
            "where the Include this appraisal in research library is checked on the appraisal setup tab. ");
        // The first build is announced with a single OK button and always goes ahead; just a
        // rebuild can be declined.
        bool build = true;
        std::error_code ec;
        // The error code form keeps a drive that cannot be read from throwing; the library then
        // counts as not there.
        const bool there = fs::exists(store::tablePath(h.root / "sharedfiles", "objectarchive"), ec);
        // Either sign is enough: a build date without the table, or a table without a date, is
        // treated as a first build.
        if (!last.isValid() || !there) {
            ui.message(
                {QStringLiteral("The object research library has never been built \n\n") + middle +
                     QStringLiteral(
                         "\n\nThis may take some time depending on how many appraisals you have.  Click ok "
                         "to build the research library for the first time."),
                 QStringLiteral("Object Research Library - First Time"), platform::Icon::Information,
                 platform::Buttons::Ok, 0, 0});
        } else {
            build = ui.message(
                        {QStringLiteral("The object research library was last built on ") +
                             last.toString(QStringLiteral("MM/dd/yyyy")) + QStringLiteral("\n\n") + middle +
                             QStringLiteral(
                                 "\n\nThis may take some time depending on how many appraisals you have.  "
                                 "Click Yes to rebuild the research library \nor click No to open the last "
                                 "built research library."),
                         QStringLiteral("Object Research Library"), platform::Icon::Question,
                         platform::Buttons::YesNo, 0, 0}) == platform::Answer::Yes;
        }
        // The name has to be fetched before the appraisal is closed. From here on each way out
        // must open it again, the failed build as well as the normal end.
        const QString current = h.current();
        h.closeAppraisal();
        if (build) {
            auto built = buildLibrary(h.root, QDate::currentDate(), &ui);
            if (!built) {
                ui.message({QString::fromStdString(built.error().message),
                            QStringLiteral("Object Research Library"), platform::Icon::Stop,
                            platform::Buttons::Ok, 0, 0});
                h.openAppraisal(current);
                return;
            }
        }
        {
            // The appraiser hook may be unset, which gives an empty name; the other hooks are
            // called without a test and must be there.
            ResearchBrowser browser(h.root, current, h.appraiser ? h.appraiser() : QString(), ui,
                                    h.parentWidget());
            browser.exec();
            const bool edited = browser.edited();
            // The browser's tables close with it; an edited library gets its word index again.
            if (edited) (void)reindexWords(h.root);
        }
        h.openAppraisal(current);
    });
}

// ---------------------------------------------------------------- the text shortcut menu

namespace {

// Adds web and auction searches for the selected text to the standard shortcut menu of line edits
// and text boxes. One object serves the whole application, so new boxes need no set-up of their
// own.
class TextMenu : public QObject {
public:
    explicit TextMenu(fs::path root, QObject *parent) : QObject(parent), root_(std::move(root)) {}

protected:
    // Returns false for whatever it does not handle, so that the event goes on its normal way, and
    // true once its own menu has been shown.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees every event of every object, so the cheap
        // type test comes before any casts.
        if (event->type() != QEvent::ContextMenu) return false;
        // A multi-line box gets the event on its viewport.
        if (!qobject_cast<QLineEdit *>(watched) && watched->parent() &&
            (qobject_cast<QPlainTextEdit *>(watched->parent()) ||
             qobject_cast<QTextEdit *>(watched->parent())))
            watched = watched->parent();
        // Tested on the box itself, after the step from viewport to box. One with its own context
        // menu policy keeps its own menu.
        if (auto *w = qobject_cast<QWidget *>(watched);
            !w || w->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        QMenu *menu = nullptr;
        QString selected;
        if (auto *e = qobject_cast<QLineEdit *>(watched)) {
            // Starts from Qt's own menu, so copy, paste and the rest stay available. The caller
            // owns the menu and deletes it below.
            menu = e->createStandardContextMenu();
            selected = e->selectedText();
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(watched)) {
            menu = p->createStandardContextMenu();
            selected = p->textCursor().selectedText();
        } else if (auto *t = qobject_cast<QTextEdit *>(watched)) {
            menu = t->createStandardContextMenu();
            selected = t->textCursor().selectedText();
        } else {
            return false;
        }
        // A text cursor gives line ends as paragraph separators. Turned into spaces, a selection
        // over two lines becomes one search phrase.
        selected.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
        menu->addSeparator();
        QAction *web = menu->addAction(QStringLiteral("Search Web"));
        QAction *auction = menu->addAction(QStringLiteral("Search Ebay"));
        // With nothing but blanks selected there is nothing to search for, so both entries are
        // shown greyed out.
        web->setEnabled(!selected.trimmed().isEmpty());
        auction->setEnabled(!selected.trimmed().isEmpty());
        QAction *chosen = menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // The actions go with the menu; from here on their pointers are merely compared. A menu
        // closed without a choice gives null, which matches neither entry.
        delete menu;
        if (chosen == web) {
            // Read from the company table at each use, so a changed setting counts from the next
            // search. A blank setting or a table that cannot be opened leads to the default
            // engine.
            QString engine;
            if (auto company = xbase::Table::open(store::tablePath(root_ / "sharedfiles", "company"),
                                                  xbase::OpenMode::ReadOnly))
                engine = store::firstRecordText(company->get(), "search_web");
            const QUrl url = webSearchUrl(engine.trimmed().isEmpty() ? QStringLiteral("GOOGLE") : engine,
                                          selected.trimmed());
            if (url.isValid()) platform::openUrl(url);
        } else if (chosen == auction) {
            platform::openUrl(auctionSearchUrl(selected.trimmed()));
        }
        // Also when nothing was chosen: passing the event on would bring up the box's own menu
        // straight after this one.
        return true;
    }

private:
    fs::path root_;
};

}  // namespace

// Needs the application object to exist, as it both carries the filter and owns it. One call at
// start-up is enough; each further call would install another filter.
void installTextShortcutMenu(const fs::path &root)
{
    // The text boxes' own widgets receive the event on their viewport for the
    // multi-line ones; the filter sees both and takes the box's.
    auto *menu = new TextMenu(root, qApp);
    qApp->installEventFilter(menu);
}

// Runs the search form on the caller's own object table and gives the chosen record number, or 0
// for none. The table's cursor is left wherever the search put it, so the caller has to go to the
// result or back to its own record.
std::uint32_t searchObjects(xbase::Table &objects, appraisals::OpenAppraisal &open, const QString &appraiser,
                            platform::Ui &ui, QWidget *parent)
{
    SearchForm::Setup s;
    s.table = &objects;
    // Makes the form take captions from the callback below instead of from the records, and keeps
    // the flex field button hidden.
    s.library = false;
    s.fields = searchFields(open.table("labels"), open.table("preferences"));
    s.shared = open.root / "sharedfiles";
    s.appraiser = appraiser;
    // The appraisal's own captions: its labels, and its valuation titles.
    std::map<std::string, QString> captions;
    for (const auto &f : s.fields) captions[f.field] = f.caption;
    xbase::Table *prefs = open.table("preferences");
    if (store::onFirstRecord(prefs) && store::RecordReader(*prefs).logical("p_itm_obj").value_or(false))
        captions["id"] = QStringLiteral("Item #");
    // The map is captured by value, so the callback carries its own copy into the form. An unknown
    // field gives an empty string, which tells showHit() to use its built-in caption.
    s.caption = [captions](const std::string &field) {
        auto it = captions.find(field);
        return it == captions.end() ? QString() : it->second;
    };
    SearchForm form(std::move(s), ui, parent);
    form.exec();
    return form.chosen();
}

}  // namespace research
