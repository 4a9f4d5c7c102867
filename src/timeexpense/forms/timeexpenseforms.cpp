/*
 * Runs the dialogs for time entries, expenses and the two expense code lists, the stopwatch, and
 * the date range for the reports, and registers the commands that open them. The three record
 * forms follow one path: reload reads the table into rows_, showAt copies one row into entry_ and
 * the widgets, and save takes the widgets back into entry_, writes it and reloads. index_ is -1
 * when there is no row or a new entry is not yet saved. The stopwatch hands its time to a time
 * entry form that opens with a new entry. The forms work on tables opened by the command, which
 * must outlive them.
 */
#include "timeexpense/forms/timeexpenseforms.h"

#include "platform/forms/datebox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "appraisals/create.h"
#include "platform/forms/fieldguard.h"
#include "reportengine/forms/previewwindow.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "timeexpense/reports.h"
#include "xbase/table.h"

namespace timeexpense {

namespace fs = std::filesystem;
using store::Money;

namespace {

// Without allowEmpty the box is meant to hold a date at all times; the purchase and submission
// dates of an expense are the ones that may be empty.
platform::DateBox *dateBox(QWidget *parent, bool allowEmpty = false)
{
    auto *d = new platform::DateBox(parent);
    d->setAllowEmpty(allowEmpty);
    return d;
}

// A right-aligned box for money, owned by parent. The pattern takes an optional dollar sign, up to
// 20 digits or commas and up to two decimals: "$1,250.50" can be typed, while "-5" and "1.255"
// cannot. An empty box and a lone "$" fit it as well, so the code that reads the box must cope
// with text that gives no amount.
QLineEdit *makeAmountBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight);
    // The validator is a child of the box and goes away with it.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[$]?[0-9,]{0,20}([.][0-9]{0,2})?$")), e));
    return e;
}

// The register's appraisals: folder name with its description; only those shown, when asked.
void fillAppraisals(QComboBox *box, const fs::path &root, bool shownOnly)
{
    // Emptied before the register is read, so a register that cannot be read leaves an empty box
    // and no message. choose can still add the entry's own appraisal to it.
    box->clear();
    auto rows = appraisals::readRegister(root);
    if (!rows) return;
    // A copy of its own, because the list is thinned out and sorted below.
    std::vector<appraisals::RegisterRow> list = *rows;
    if (shownOnly)
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto &r) { return !r.show; }),
                   list.end());
    // Compared in capitals, so "smith" and "Smith" sort together and not in separate blocks.
    std::sort(list.begin(), list.end(),
              [](const auto &a, const auto &b) { return a.name.toUpper() < b.name.toUpper(); });
    for (const auto &r : list)
        box->addItem(r.description.trimmed().isEmpty()
                         ? r.name.trimmed()
                         : r.name.trimmed() + QStringLiteral("  —  ") + r.description.trimmed(),
                     r.name.trimmed());
}

// Selects the item whose data is value. choose and chosen work on an item's data, not on its text,
// since the text may carry a description after the name.
void choose(QComboBox *box, const QString &value)
{
    // MatchFixedString compares whole strings without regard to letter case, so "smith-01" finds
    // "Smith-01" but "smith" does not.
    int i = box->findData(value.trimmed(), Qt::UserRole, Qt::MatchFixedString);
    // A value missing from the list, such as an appraisal no longer in the register, is added to
    // it. Without this the box would show nothing, and saving the record would replace the stored
    // value with an empty one. The added item stays in the box as long as the form is open.
    if (i < 0 && !value.trimmed().isEmpty()) {
        box->addItem(value.trimmed(), value.trimmed());
        i = box->count() - 1;
    }
    // For an empty value i is -1 here, which clears the selection.
    box->setCurrentIndex(i);
}

// Gives an empty string when nothing is selected, because the data of no item is an invalid
// QVariant.
QString chosen(QComboBox *box)
{
    return box->currentData().toString();
}

void failed(platform::Ui &ui, const xbase::Error &e, const QString &title)
{
    ui.failure(e, title);
}

// Where a record stands in the rows read again (the first row when it is gone).
template <class Row>
int rowOf(const std::vector<Row> &rows, std::uint32_t recno)
{
    // -1 tells showAt to show a blank entry, and 0 is the fallback. With records 4, 7 and 9 in
    // rows, recno 7 gives 1 and recno 8 gives 0.
    int at = rows.empty() ? -1 : 0;
    // Searched by record number and not by the old index, because a record may stand elsewhere
    // after the rows are read again.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].recno == recno) at = int(i);
    return at;
}

// A resizable grid of rows that edits in place: cells(row) gives a row's texts,
// edit(row, column, text) writes a change; the cell then shows the row as it
// stands (a change that did not hold is put back).
void browseGrid(QWidget *parent, const QString &title, const QStringList &headers, int count,
                const std::function<QStringList(int)> &cells, const std::function<bool(int)> &editable,
                const std::function<void(int, int, const QString &)> &edit, int stretch, QSize size)
{
    // On the stack and run with exec below, so the callbacks and the local variables they refer to
    // live as long as the dialog does.
    QDialog d(parent);
    d.setWindowTitle(title);
    d.setSizeGripEnabled(true);
    auto *v = new QVBoxLayout(&d);
    auto *grid = new QTableWidget(0, int(headers.size()), &d);
    grid->setHorizontalHeaderLabels(headers);
    // A negative stretch leaves all columns at their normal width.
    if (stretch >= 0) grid->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    bool filling = true;
    for (int r = 0; r < count; ++r) {
        grid->insertRow(r);
        // The number of texts decides how many cells a row gets, so cells must return them in the
        // order of headers.
        const QStringList texts = cells(r);
        for (int col = 0; col < texts.size(); ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            // Items can be edited unless the flag is taken away, so read-only columns are set
            // apart here, and edit is not called for them.
            if (!editable(col)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grid->setItem(r, col, item);
        }
    }
    filling = false;
    // Connected after the rows are in, so filling the grid causes no edits. The dialog is the
    // context object, which ends the connection with it.
    QObject::connect(grid, &QTableWidget::itemChanged, &d, [&](QTableWidgetItem *item) {
        // Putting the text back below raises itemChanged again. Without this flag that change
        // would be taken for typing and written once more.
        if (filling) return;
        // edit reports nothing back. It either changes the caller's row or leaves it, and reading
        // that row again below shows which.
        edit(item->row(), item->column(), item->text());
        filling = true;
        // Also brings an accepted entry into its standard form, since the text now comes from the
        // stored value and not from what was typed.
        item->setText(cells(item->row())[item->column()]);
        filling = false;
    });
    v->addWidget(grid, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), &d);
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    d.resize(size);
    // Blocks until the window is closed. Changes were written as they were made, so closing by the
    // button or by Escape makes no difference and the result is not used.
    d.exec();
}

}  // namespace

// ---------------------------------------------------------------- Time Entry

TimeEntryForm::TimeEntryForm(xbase::Table &time, const TimeExpenseHooks &hooks,
                             std::optional<FromTimer> timer, QWidget *parent)
    : QDialog(parent), time_(time), hooks_(hooks), timer_(timer)
{
    // Builds the widgets, connects the buttons, then loads the table and goes to Browse. With a
    // timer value the form goes on to a new entry by itself.
    setWindowTitle(QStringLiteral("Time Entry"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    id_ = new QLabel(this);
    appraisal_ = new QComboBox(this);
    appraisal_->setMinimumWidth(320);
    // From the stopwatch the list holds the appraisals marked as shown; opened as a plain form it
    // holds them all. If the open appraisal is not marked, choose adds it.
    fillAppraisals(appraisal_, hooks_.root, timer_.has_value());
    date_ = dateBox(this);
    desc_ = new QLineEdit(this);
    // The same limit is applied to the description column of the browse grid, where no box
    // enforces it.
    desc_->setMaxLength(200);
    desc_->setPlaceholderText(QStringLiteral("(200 characters max.)"));
    platform::guardText(desc_, time_, "desc", QStringLiteral("Description"));
    hours_ = new QLineEdit(this);
    hours_->setAlignment(Qt::AlignRight);
    // Up to five digits or commas and two decimals, so "12.25" can be typed and "-1" cannot.
    hours_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9,]{0,5}([.][0-9]{0,2})?$")), hours_));
    rate_ = makeAmountBox(this);
    extended_ = new QLabel(this);
    billable_ = new QCheckBox(QStringLiteral("Billable"), this);
    form->addRow(QStringLiteral("Entry ID:"), id_);
    form->addRow(QStringLiteral("Appraisal ID:"), appraisal_);
    form->addRow(QStringLiteral("Date:"), date_);
    form->addRow(QStringLiteral("Description:"), desc_);
    form->addRow(QStringLiteral("Hours:"), hours_);
    form->addRow(QStringLiteral("Rate:"), rate_);
    form->addRow(QStringLiteral("Extended:"), extended_);
    form->addRow(QString(), billable_);
    lay->addLayout(form);
    // editingFinished comes when Enter is pressed or the box loses the focus, and not when the
    // program sets the text. That is why showAt and addNew call updateExtended themselves.
    connect(hours_, &QLineEdit::editingFinished, this, &TimeEntryForm::updateExtended);
    connect(rate_, &QLineEdit::editingFinished, this, &TimeEntryForm::updateExtended);
    using Role = platform::RecordBar::Role;
    auto *nav = new QHBoxLayout;
    bar_.addNavigation(nav, [this](int how) { move(how); });
    lay->addLayout(nav);
    auto *acts = new QHBoxLayout;
    // The role tells the bar when a button can be used, so the handlers below need few checks of
    // their own.
    bar_.add(acts, "add", QStringLiteral("Add New"), Role::WhileBrowsing);
    bar_.add(acts, "save", QStringLiteral("Save"), Role::Save);
    bar_.add(acts, "edit", QStringLiteral("Edit"), Role::OnRecord);
    bar_.add(acts, "delete", QStringLiteral("Delete"), Role::OnRecord);
    bar_.add(acts, "browse", QStringLiteral("Browse"), Role::WhileBrowsing);
    bar_.add(acts, "close", QStringLiteral("Close"), Role::WhileBrowsing);
    lay->addLayout(acts);
    connect(button("add"), &QPushButton::clicked, this, &TimeEntryForm::addNew);
    connect(button("save"), &QPushButton::clicked, this, [this] { save(); });
    connect(button("edit"), &QPushButton::clicked, this, &TimeEntryForm::edit);
    connect(button("delete"), &QPushButton::clicked, this, &TimeEntryForm::remove);
    // Accepting does not save. The button belongs to browsing, when nothing is pending.
    connect(button("close"), &QPushButton::clicked, this, &QDialog::accept);
    connect(button("browse"), &QPushButton::clicked, this, [this] {
        // "Browse Time Entries": description, date, hours and rate edited in place,
        // written through the same save as the form's.
        auto cells = [this](int r) {
            // The order of these six texts is what the column numbers in edit refer to, and it has
            // to match the headers as well.
            const TimeEntry &e = rows_[std::size_t(r)];
            return QStringList{QString::number(e.id),
                               e.appId,
                               e.desc,
                               e.date.toString(QStringLiteral("MM/dd/yyyy")),
                               e.hours.toString(),
                               QStringLiteral("$") + e.rate.toDisplay()};
        };
        auto edit = [this](int r, int col, const QString &typed) {
            // Works on a copy, so that a refused or failed change leaves the row as it was and the
            // grid puts the old text back.
            TimeEntry changed = rows_[std::size_t(r)];
            const QString text = typed.trimmed();
            // Columns 0 and 1, the id and the appraisal, are read-only. Hours or a rate that
            // cannot be parsed become -1, a value outside the valid range, so the one test below
            // refuses them together with dates that are not written as MM/dd/yyyy.
            if (col == 2)
                changed.desc = text.left(200);
            else if (col == 3)
                changed.date = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
            else if (col == 4)
                changed.hours = Hours::parse(text).value_or(Hours{-1});
            else if (col == 5)
                changed.rate = Money::parse(text).value_or(Money::fromCents(-1));
            // Looks at the whole entry and not just at the changed column: an entry without a
            // valid date takes no other change until its date is set.
            if (!changed.date.isValid() || changed.hours.hundredths < 0 || changed.rate < Money{}) return;
            // The row is replaced only after the table has accepted it, which keeps the grid from
            // showing something that was not stored.
            if (auto st = saveTimeEntry(time_, changed); !st)
                failed(*hooks_.ui, st.error(), QStringLiteral("Browse Time Entries"));
            else
                rows_[std::size_t(r)] = changed;
        };
        browseGrid(
            this, QStringLiteral("Browse Time Entries"),
            {QStringLiteral("Entry ID"), QStringLiteral("Apprraisal ID"), QStringLiteral("Desc"),
             QStringLiteral("Date"), QStringLiteral("Hours"), QStringLiteral("Rate")},
            int(rows_.size()), cells, [](int col) { return col >= 2; }, edit, 2, QSize(760, 420));
        // The grid changed rows_ and the table, but entry_ and the widgets still hold the older
        // values, so the form is loaded again at the same record.
        reload(entry_.recno);
        setState(State::Browse);
    });
    // Before setState, which asks rows_ whether there is a record to edit or delete.
    reload();
    setState(State::Browse);
    // From the timer: the new entry is started once the window shows.
    if (timer_) QTimer::singleShot(0, this, &TimeEntryForm::addNew);
}

// Buttons are found by the name given to bar_.add, so the names in the connections must match
// those.
QPushButton *TimeEntryForm::button(const QString &name) const
{
    return bar_.button(name);
}

// Reads all entries again and shows the one with record number keep, or the first when it is not
// found. A failed read is treated like an empty table: the form shows a blank entry.
void TimeEntryForm::reload(std::uint32_t keep)
{
    auto rows = timeEntries(time_);
    rows_ = rows ? *rows : std::vector<TimeEntry>{};
    showAt(rowOf(rows_, keep));
}

// The one place where index_, entry_ and the widgets are set from a row. Any index from 0 on must
// lie within rows_; -1 shows an empty entry. entry_ is a copy, so editing does not touch rows_.
void TimeEntryForm::showAt(int index)
{
    index_ = index;
    entry_ = index >= 0 ? rows_[std::size_t(index)] : TimeEntry{};
    id_->setText(entry_.id ? QString::number(entry_.id) : QString());
    choose(appraisal_, entry_.appId);
    // An entry without a valid date shows today's, as this date box does not take an empty one.
    date_->setDate(entry_.date.isValid() ? entry_.date : hooks_.clock->today());
    desc_->setText(entry_.desc);
    hours_->setText(entry_.hours.toString());
    rate_->setText(entry_.rate.toDisplay());
    billable_->setChecked(entry_.billable);
    updateExtended();
}

// Recomputes the amount shown from the two boxes as they stand. Hours or a rate that do not parse
// count as zero, so a half-filled form shows a zero amount instead of an error.
void TimeEntryForm::updateExtended()
{
    const Hours h = Hours::parse(hours_->text()).value_or(Hours{});
    const Money r = Money::parse(rate_->text()).value_or(Money{});
    extended_->setText(QStringLiteral("$") + extended(r, h).toDisplay());
}

// Sets the buttons and the fields together, so the two cannot disagree. rows_ has to be current by
// then, because the bar is told whether there are any records.
void TimeEntryForm::setState(State s)
{
    state_ = s;
    const bool browse = s == State::Browse;
    bar_.setEditing(!browse, !rows_.empty());
    for (QWidget *w : std::initializer_list<QWidget *>{appraisal_, date_, desc_, hours_, rate_, billable_})
        w->setEnabled(!browse);
}

// Navigation during an edit would overwrite the widgets through showAt and lose what was typed, so
// it is refused here.
void TimeEntryForm::move(int how)
{
    if (editing()) return;
    showAt(platform::RecordBar::moveIndex(index_, int(rows_.size()), how));
}

// Prepares an entry that exists in entry_ and the widgets alone; nothing reaches the table before
// save. With a stopwatch value its duration replaces the hours, and its day the date when that is
// valid.
void TimeEntryForm::addNew()
{
    // The open appraisal's client rate, whichever appraisal is chosen afterwards.
    TimeEntry e = newTimeEntry(hooks_.current(), hooks_.clock->today(),
                               hooks_.clientRate ? hooks_.clientRate() : Money{});
    // After the first save the duration is zero, so a second new entry in the same window starts
    // without hours but still on the timer's day.
    if (timer_) {
        e.hours = timer_->duration;
        if (timer_->day.isValid()) e.date = timer_->day;
    }
    // Marks the entry as not being a row yet, which keeps edit and remove from acting on it.
    index_ = -1;
    entry_ = e;
    id_->clear();
    choose(appraisal_, e.appId);
    date_->setDate(e.date);
    desc_->clear();
    hours_->setText(e.hours.toString());
    rate_->setText(e.rate.toDisplay());
    billable_->setChecked(true);
    updateExtended();
    setState(State::Adding);
    // The appraisal, date and hours are already in place when the entry comes from the stopwatch,
    // so the description is the field to fill next. Otherwise the user starts at the top.
    if (timer_) {
        desc_->setFocus();
        hooks_.ui->message({QStringLiteral("New Time entry created.  Please enter Description and save"),
                            QStringLiteral("New Time Entry"), platform::Icon::Information,
                            platform::Buttons::Ok, 0, 0});
    } else {
        appraisal_->setFocus();
    }
}

void TimeEntryForm::edit()
{
    // Nothing to edit in an empty table.
    if (index_ < 0) return;
    setState(State::Editing);
    appraisal_->setFocus();
}

// Takes the widgets into entry_. The id and record number are left alone, so saving goes to the
// record the entry came from. Hours and rate that do not parse become zero.
void TimeEntryForm::commitWidgets()
{
    entry_.appId = chosen(appraisal_);
    entry_.date = date_->date();
    entry_.desc = desc_->text();
    entry_.hours = Hours::parse(hours_->text()).value_or(Hours{});
    entry_.rate = Money::parse(rate_->text()).value_or(Money{});
    entry_.billable = billable_->isChecked();
}

// Returns false only when the table refused the entry. The form then stays in its editing state
// with the typed values in place, so the user can correct them and save again.
bool TimeEntryForm::save()
{
    if (!editing()) return true;
    commitWidgets();
    if (auto st = saveTimeEntry(time_, entry_); !st) {
        failed(*hooks_.ui, st.error(), QStringLiteral("Time Entry"));
        return false;
    }
    if (timer_) timer_->duration = Hours{};  // the timer's hours are used once
    // Needs the record number of the entry just written, a new one included, to find it among the
    // rows read again. It comes before setState because the first entry of an empty table changes
    // which buttons apply.
    reload(entry_.recno);
    setState(State::Browse);
    hooks_.ui->notice(QStringLiteral("Entry Saved........."), 1);
    return true;
}

void TimeEntryForm::remove()
{
    if (index_ < 0 || editing()) return;
    // Any answer other than Yes, closing the question included, leaves the entry alone.
    if (hooks_.ui->message({QStringLiteral("Are you sure you want to delete this time entry?"),
                            QStringLiteral("Delete Time Entry Confirmation"), platform::Icon::Question,
                            platform::Buttons::YesNo, 0, 0},
                           {QStringLiteral("Yes-Delete It"), QStringLiteral("No")}) != platform::Answer::Yes)
        return;
    if (auto st = deleteTimeEntry(time_, entry_.recno); !st) {
        failed(*hooks_.ui, st.error(), QStringLiteral("Time Entry"));
        return;
    }
    hooks_.ui->notice(QStringLiteral("Time Entry Deleted...."), 1);
    // Not told which record to keep, since that one is gone; the form goes back to its fallback
    // row.
    reload();
    setState(State::Browse);
}

void TimeEntryForm::reject()
{
    // Closed while adding: the new entry was never written and is dropped;
    // while editing, the changes are dropped too.
    QDialog::reject();
}

// ---------------------------------------------------------------- Timer

TimerWindow::TimerWindow(TableOpener openTime, const TimeExpenseHooks &hooks, QWidget *parent)
    : QDialog(parent), openTime_(std::move(openTime)), hooks_(hooks), watch_(*hooks.clock)
{
    // The window does not block the rest of the program. It gets a function that opens the time
    // table and not the table itself, so the table is not held open while the stopwatch runs.
    setWindowTitle(QStringLiteral("Timer"));
    setModal(false);
    auto *lay = new QVBoxLayout(this);
    reading_ = new QLabel(watch_.display(), this);
    QFont f = reading_->font();
    f.setPointSize(28);
    f.setBold(true);
    reading_->setFont(f);
    reading_->setAlignment(Qt::AlignCenter);
    lay->addWidget(reading_);
    auto *note = new QLabel(
        QStringLiteral("Click Start to start and stop the timer.  To reset the timer to zero, click Reset.  "
                       "Minimize to move out of the way."),
        this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto *row = new QHBoxLayout;
    start_ = new QPushButton(QStringLiteral("Start"), this);
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    create_ = new QPushButton(QStringLiteral("Create Time Entry"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(start_);
    row->addWidget(reset_);
    row->addWidget(create_);
    row->addWidget(close);
    lay->addLayout(row);
    // Offered once the watch has been stopped, so that an entry is made from a time that no longer
    // changes.
    create_->hide();
    // Refreshes the reading twice a second. The time itself comes from watch_, so a late or missed
    // tick changes the display and not the measured time.
    ticker_ = new QTimer(this);
    ticker_->setInterval(500);
    connect(ticker_, &QTimer::timeout, this, &TimerWindow::tick);
    // One button for both directions; its caption and the visibility of the create button follow
    // the state of the watch. The reading is refreshed at the end so that it does not wait for the
    // next tick.
    connect(start_, &QPushButton::clicked, this, [this] {
        if (watch_.running()) {
            watch_.stop();
            ticker_->stop();
            start_->setText(QStringLiteral("Start"));
            create_->show();
        } else {
            watch_.start();
            ticker_->start();
            start_->setText(QStringLiteral("Stop"));
            create_->hide();
        }
        tick();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        watch_.reset();
        create_->hide();
        tick();
    });
    connect(create_, &QPushButton::clicked, this, [this] { createEntry(); });
    // Goes through close() and not accept(), so that closeEvent runs and can ask about time still
    // running.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    setMinimumWidth(500);
}

void TimerWindow::tick()
{
    reading_->setText(watch_.display());
}

// Opens the time table for as long as the form is up. time is declared before form and so is
// destroyed after it, which the form depends on.
bool TimerWindow::createEntry()
{
    auto time = openTime_();
    // The opener passed in by the timer command has already shown the error.
    if (!time) return false;
    TimeEntryForm form(*time, hooks_,
                       TimeEntryForm::FromTimer{timerDuration(watch_.elapsedSeconds()), watch_.startedOn()},
                       this);
    // Returns when the form is closed; its entry is then looked at to see whether it got a record
    // number.
    form.exec();
    // Saved when the form's pending entry got its record. The time it holds is
    // entered: the stopwatch starts again from nothing, so it cannot be entered twice.
    if (form.entry().recno == 0) return false;
    watch_.reset();
    create_->hide();
    tick();
    return true;
}

void TimerWindow::closeEvent(QCloseEvent *event)
{
    if (watch_.running()) {
        // Time running when the window (or the program) closes is not lost unasked.
        const platform::Answer a = hooks_.ui->message(
            {QStringLiteral("The timer is still running (%1). Do you want to create a time entry for it "
                            "before it closes?")
                 .arg(watch_.display()),
             QStringLiteral("Timer"), platform::Icon::Question, platform::Buttons::YesNo, 0, 0});
        // Stopped after the answer and before the entry is made, so the time during which the
        // question stood open is counted in.
        watch_.stop();
        ticker_->stop();
        if (a == platform::Answer::Yes) createEntry();
    }
    // Runs whatever the answer was, so the question decides about the entry and does not keep the
    // window open.
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- Expense Entry

ExpenseForm::ExpenseForm(xbase::Table &expense, xbase::Table &categories, xbase::Table &types,
                         const TimeExpenseHooks &hooks, QWidget *parent)
    : QDialog(parent), expense_(expense), categories_(categories), types_(types), hooks_(hooks)
{
    // Like the time entry form, with one difference in the buttons: two of them change their
    // meaning while an entry is being edited, so their handlers look at editing_ to decide what to
    // do.
    setWindowTitle(QStringLiteral("Expense Entry"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    id_ = new QLabel(this);
    employee_ = new QLineEdit(this);
    employee_->setMaxLength(15);
    appraisal_ = new QComboBox(this);
    appraisal_->setMinimumWidth(320);
    // All appraisals, including those not marked as shown, because an expense may belong to any of
    // them.
    fillAppraisals(appraisal_, hooks_.root, false);
    category_ = new QComboBox(this);
    type_ = new QComboBox(this);
    // Shows the code with its description but keeps the bare code as the item's data, which is
    // what choose and chosen work with. A list that cannot be read leaves the box empty.
    auto fillList = [](QComboBox *box, xbase::Table &t, ExpenseList which) {
        box->clear();
        if (auto rows = listEntries(t, which))
            for (const auto &r : *rows)
                box->addItem(r.desc.isEmpty() ? r.code : r.code + QStringLiteral("  —  ") + r.desc, r.code);
    };
    fillList(category_, categories_, ExpenseList::Category);
    fillList(type_, types_, ExpenseList::Type);
    purpose_ = new QLineEdit(this);
    purpose_->setMaxLength(50);
    amount_ = makeAmountBox(this);
    description_ = new QPlainTextEdit(this);
    description_->setMaximumHeight(80);
    purchased_ = dateBox(this, true);
    submitted_ = dateBox(this, true);
    advance_ = makeAmountBox(this);
    method_ = new QLineEdit(this);
    method_->setMaxLength(15);
    // These calls name the column in which each text is stored, so a box moved to another column
    // has to be changed here as well.
    platform::guardText(employee_, expense_, "employeeid", QStringLiteral("Employee Id"));
    platform::guardText(purpose_, expense_, "purposeexp", QStringLiteral("Purpose"));
    platform::guardText(description_, expense_, "descexpens", QStringLiteral("Description"));
    platform::guardText(method_, expense_, "pymtmethod", QStringLiteral("Payment Method"));
    form->addRow(QStringLiteral("Expense Id"), id_);
    form->addRow(QStringLiteral("Employee Id"), employee_);
    form->addRow(QStringLiteral("Appraisal ID"), appraisal_);
    form->addRow(QStringLiteral("Category"), category_);
    form->addRow(QStringLiteral("Expense Type"), type_);
    form->addRow(QStringLiteral("Purpose"), purpose_);
    form->addRow(QStringLiteral("Amount"), amount_);
    form->addRow(QStringLiteral("Description"), description_);
    form->addRow(QStringLiteral("Date Purchased"), purchased_);
    form->addRow(QStringLiteral("Date Submitted"), submitted_);
    form->addRow(QStringLiteral("Advance Amt"), advance_);
    form->addRow(QStringLiteral("Payment Method"), method_);
    lay->addLayout(form);
    using Role = platform::RecordBar::Role;
    auto *bar = new QHBoxLayout;
    bar_.addNavigation(bar, [this](int how) { move(how); });
    bar_.add(bar, "find", QStringLiteral("Find"), Role::OnRecord);
    bar_.add(bar, "print", QStringLiteral("Print"), Role::OnRecord);
    bar_.add(bar, "add", QStringLiteral("Add"), Role::AddOrSave);
    bar_.add(bar, "edit", QStringLiteral("Edit"), Role::EditOrRevert);
    bar_.add(bar, "delete", QStringLiteral("Delete"), Role::OnRecord);
    bar_.add(bar, "browse", QStringLiteral("Browse"), Role::OnRecord);
    bar_.add(bar, "close", QStringLiteral("Close"), Role::WhileBrowsing);
    lay->addLayout(bar);
    // While adding or editing, "Add" and "Edit" read "Save" and "Revert".
    connect(button("add"), &QPushButton::clicked, this, [this] {
        if (editing_)
            save();
        else
            addNew();
    });
    connect(button("edit"), &QPushButton::clicked, this, [this] {
        if (editing_)
            revert();
        else if (index_ >= 0)
            setEditing(true);
    });
    connect(button("delete"), &QPushButton::clicked, this, &ExpenseForm::remove);
    connect(button("print"), &QPushButton::clicked, this, &ExpenseForm::print);
    connect(button("close"), &QPushButton::clicked, this, &QDialog::accept);
    // Serves both Browse and Find. They differ in the title and in whether cells can be edited;
    // with editable false the edit function below is passed on but not reached.
    auto grid = [this](const QString &title, bool editable) {
        // The id, the appraisal and the two lists' codes are chosen on the form;
        // the rest is edited in place through the form's save.
        auto cells = [this](int r) {
            // Twelve texts in the order of the headers. The column numbers in the switch below and
            // in the test for editable columns count from this list, so a column added in the
            // middle shifts all three.
            const Expense &e = rows_[std::size_t(r)];
            return QStringList{QString::number(e.id),
                               e.employee,
                               e.appId,
                               e.category,
                               e.type,
                               e.purpose,
                               QStringLiteral("$") + e.amount.toDisplay(),
                               e.description.simplified(),
                               e.purchased.toString(QStringLiteral("MM/dd/yyyy")),
                               e.submitted.toString(QStringLiteral("MM/dd/yyyy")),
                               QStringLiteral("$") + e.advance.toDisplay(),
                               e.method};
        };
        auto edit = [this](int r, int col, const QString &typed) {
            // A copy, as in the time entry grid: the row changes only after the table has accepted
            // it.
            Expense changed = rows_[std::size_t(r)];
            const QString text = typed.trimmed();
            bool ok = true;
            // Both helpers report through ok, so a refused amount or date ends in the same early
            // return. The amount is left untouched when it does not parse, while a bad date does
            // change the copy, which is then thrown away.
            auto money = [&](Money &into) {
                const auto m = Money::parse(text);
                ok = m.has_value();
                if (ok) into = *m;
            };
            auto day = [&](QDate &into) {
                into = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
                ok = into.isValid();
            };
            // Lengths are cut to 15 and 50 characters here because the grid has no boxes to limit
            // them; the numbers match the limits set on the form.
            switch (col) {
                case 1:
                    changed.employee = text.left(15);
                    break;
                case 5:
                    changed.purpose = text.left(50);
                    break;
                case 6:
                    money(changed.amount);
                    break;
                case 7:
                    changed.description = typed;
                    break;
                case 8:
                    day(changed.purchased);
                    break;
                case 9:
                    day(changed.submitted);
                    break;
                case 10:
                    money(changed.advance);
                    break;
                case 11:
                    changed.method = text.left(15);
                    break;
            }
            // Leaves the row as it was, and the grid shows its old text again.
            if (!ok) return;
            if (auto st = saveExpense(expense_, changed); !st)
                failed(*hooks_.ui, st.error(), QStringLiteral("Browse Expenses"));
            else
                rows_[std::size_t(r)] = changed;
        };
        // Columns 1 and 5 to 11 can be edited. Columns 2 to 4 hold the appraisal and the two
        // codes, which come from lists on the form, and column 0 is the id. The description,
        // column 7, takes the spare width.
        browseGrid(
            this, title,
            {QStringLiteral("Expense ID"), QStringLiteral("Employee ID"), QStringLiteral("Appraisal ID"),
             QStringLiteral("Category"), QStringLiteral("Expense Type"), QStringLiteral("Purpose"),
             QStringLiteral("Amount"), QStringLiteral("Description"), QStringLiteral("Date"),
             QStringLiteral("Date Submitted"), QStringLiteral("Advance Amt"),
             QStringLiteral("Payment Method")},
            int(rows_.size()), cells,
            [editable](int col) { return editable && col != 0 && (col < 2 || col > 4); }, edit, 7,
            QSize(900, 420));
        // Brings the form back to the same record with the values as they were stored from the
        // grid.
        reload(entry_.recno);
        setEditing(false);
    };
    connect(button("browse"), &QPushButton::clicked, this,
            [grid] { grid(QStringLiteral("Browse Expenses"), true); });
    connect(button("find"), &QPushButton::clicked, this,
            [grid] { grid(QStringLiteral("Locate the expense item and press ESC to close..."), false); });
    // In this order because setEditing tells the bar whether rows_ has any records.
    reload();
    setEditing(false);
}

QPushButton *ExpenseForm::button(const QString &name) const
{
    return bar_.button(name);
}

// A table that cannot be read appears as an empty one, and the form shows a blank entry.
void ExpenseForm::reload(std::uint32_t keep)
{
    auto rows = expenses(expense_);
    rows_ = rows ? *rows : std::vector<Expense>{};
    showAt(rowOf(rows_, keep));
}

// index must be -1 or a valid place in rows_. Since entry_ is a copy, calling this again with the
// same index throws away whatever was typed, which is how revert works.
void ExpenseForm::showAt(int index)
{
    index_ = index;
    entry_ = index >= 0 ? rows_[std::size_t(index)] : Expense{};
    id_->setText(entry_.id ? QString::number(entry_.id) : QString());
    employee_->setText(entry_.employee);
    choose(appraisal_, entry_.appId);
    // A code since deleted from its list is added to the box by choose, so an old expense keeps
    // its category and type when it is saved again.
    choose(category_, entry_.category);
    choose(type_, entry_.type);
    purpose_->setText(entry_.purpose);
    amount_->setText(entry_.amount.toDisplay());
    description_->setPlainText(entry_.description);
    purchased_->setDate(entry_.purchased.isValid() ? entry_.purchased : hooks_.clock->today());
    submitted_->setDate(entry_.submitted.isValid() ? entry_.submitted : hooks_.clock->today());
    advance_->setText(entry_.advance.toDisplay());
    method_->setText(entry_.method);
}

// Sets the flag, the buttons and the fields in one step. rows_ has to be up to date before the
// call.
void ExpenseForm::setEditing(bool on)
{
    editing_ = on;
    bar_.setEditing(on, !rows_.empty());
    for (QWidget *w :
         std::initializer_list<QWidget *>{employee_, appraisal_, category_, type_, purpose_, amount_,
                                          description_, purchased_, submitted_, advance_, method_})
        w->setEnabled(on);
}

void ExpenseForm::move(int how)
{
    // Moving would load another row over the one being edited.
    if (editing_) return;
    showAt(platform::RecordBar::moveIndex(index_, int(rows_.size()), how));
}

void ExpenseForm::addNew()
{
    // The first code of each list is the starting choice. With an empty list there is no item 0 to
    // ask, so the code is left empty.
    entry_ = newExpense(hooks_.current(), hooks_.clock->today(),
                        category_->count() ? category_->itemData(0).toString() : QString(),
                        type_->count() ? type_->itemData(0).toString() : QString());
    // Tells revert that there is no row to go back to.
    index_ = -1;
    id_->clear();
    employee_->clear();
    choose(appraisal_, entry_.appId);
    // Selects the same first items whose codes were given to newExpense above, so the boxes and
    // entry_ agree.
    category_->setCurrentIndex(category_->count() ? 0 : -1);
    type_->setCurrentIndex(type_->count() ? 0 : -1);
    purpose_->clear();
    amount_->setText(Money{}.toDisplay());
    description_->clear();
    purchased_->setDate(entry_.purchased);
    submitted_->setDate(entry_.submitted);
    advance_->setText(Money{}.toDisplay());
    method_->clear();
    setEditing(true);
    employee_->setFocus();
}

// Fills entry_ from the widgets and keeps its id and record number, by which the right record is
// written. Amounts that do not parse become zero.
void ExpenseForm::commitWidgets()
{
    entry_.employee = employee_->text();
    entry_.appId = chosen(appraisal_);
    entry_.category = chosen(category_);
    entry_.type = chosen(type_);
    entry_.purpose = purpose_->text();
    entry_.amount = Money::parse(amount_->text()).value_or(Money{});
    entry_.description = description_->toPlainText();
    entry_.purchased = purchased_->date();
    entry_.submitted = submitted_->date();
    entry_.advance = Money::parse(advance_->text()).value_or(Money{});
    entry_.method = method_->text();
}

bool ExpenseForm::save()
{
    if (!editing_) return true;
    commitWidgets();
    // On failure the form stays in editing with the typed values still there. reload and
    // setEditing below are reached only after a successful write.
    if (auto st = saveExpense(expense_, entry_); !st) {
        failed(*hooks_.ui, st.error(), QStringLiteral("Expense Entry"));
        return false;
    }
    reload(entry_.recno);
    setEditing(false);
    return true;
}

void ExpenseForm::revert()
{
    // Nothing was written, so it is enough to show the row again. After an unfinished new entry
    // index_ is -1, and the first row is shown, or a blank entry when the table is empty.
    setEditing(false);
    showAt(index_ >= 0 ? index_ : (rows_.empty() ? -1 : 0));
}

void ExpenseForm::remove()
{
    if (editing_ || index_ < 0) return;
    if (!hooks_.ui->ask(QStringLiteral("Do you want to delete this record?"), QStringLiteral("Delete")))
        return;
    // Kept aside because reload sets index_ anew through showAt.
    const int at = index_;
    if (auto st = deleteExpense(expense_, entry_.recno); !st) {
        failed(*hooks_.ui, st.error(), QStringLiteral("Expense Entry"));
        return;
    }
    reload();
    // The following expense, or the one before when the last went.
    if (!rows_.empty()) showAt(std::min(at, int(rows_.size()) - 1));
    setEditing(false);
}

void ExpenseForm::print()
{
    // Prints entry_, which is the stored row, as the button belongs to browsing; an empty table
    // has nothing to print.
    if (index_ < 0) return;
    reports::showReport(singleExpenseReport(hooks_.root / "reports", entry_,
                                            letterhead(hooks_.root / "sharedfiles"), hooks_.clock->today()),
                        QStringLiteral("Expense Report for a Single Expense Entry"), *hooks_.ui, this);
}

void ExpenseForm::reject()
{
    // Closed while adding or editing: nothing is written.
    QDialog::reject();
}

// ---------------------------------------------------------------- category and type lists

ExpenseListForm::ExpenseListForm(xbase::Table &list, ExpenseList which, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), list_(list), which_(which), ui_(ui)
{
    // One form serves both code lists. which decides the title, the labels, the length of the code
    // and the column it is stored in; the description is handled alike for both.
    const bool category = which == ExpenseList::Category;
    setWindowTitle(category ? QStringLiteral("Expense Category Maintenance")
                            : QStringLiteral("Expense Type Maintenance"));
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    code_ = new QLineEdit(this);
    code_->setMaxLength(category ? 15 : 20);
    desc_ = new QLineEdit(this);
    desc_->setMaxLength(50);
    platform::guardText(code_, list_, category ? "categoryid" : "expenstype",
                        category ? QStringLiteral("Category ID") : QStringLiteral("Expense Type"));
    platform::guardText(desc_, list_, "desc", QStringLiteral("Description"));
    form->addRow(category ? QStringLiteral("Category ID") : QStringLiteral("Expense Type:"), code_);
    form->addRow(category ? QStringLiteral("Description") : QStringLiteral("Description:"), desc_);
    lay->addLayout(form);
    using Role = platform::RecordBar::Role;
    auto *bar = new QHBoxLayout;
    // The test for editing stands in this function because the form has no separate move method.
    bar_.addNavigation(bar, [this](int how) {
        if (!editing_) showAt(platform::RecordBar::moveIndex(index_, int(rows_.size()), how));
    });
    bar_.add(bar, "find", QStringLiteral("Find"), Role::OnRecord);
    bar_.add(bar, "add", QStringLiteral("Add"), Role::AddOrSave);
    bar_.add(bar, "edit", QStringLiteral("Edit"), Role::EditOrRevert);
    bar_.add(bar, "delete", QStringLiteral("Delete"), Role::OnRecord);
    bar_.add(bar, "close", QStringLiteral("Close"), Role::WhileBrowsing);
    lay->addLayout(bar);
    connect(button("add"), &QPushButton::clicked, this, [this] {
        if (editing_)
            save();
        else
            addNew();
    });
    connect(button("edit"), &QPushButton::clicked, this, [this] {
        if (editing_) {
            setEditing(false);
            showAt(index_);
        } else if (index_ >= 0) {
            setEditing(true);
        }
    });
    connect(button("delete"), &QPushButton::clicked, this, &ExpenseListForm::remove);
    connect(button("close"), &QPushButton::clicked, this, &QDialog::accept);
    connect(button("find"), &QPushButton::clicked, this, [this] {
        // Read-only: no column is editable, so the edit function is an empty one that is not
        // called.
        browseGrid(
            this, QStringLiteral("Press ESC to close"),
            {which_ == ExpenseList::Category ? QStringLiteral("Category ID") : QStringLiteral("Expense Type"),
             QStringLiteral("Description")},
            int(rows_.size()),
            [this](int r) {
                return QStringList{rows_[std::size_t(r)].code, rows_[std::size_t(r)].desc};
            },
            [](int) { return false; }, [](int, int, const QString &) {}, 1, QSize(420, 300));
    });
    reload();
    setEditing(false);
}

QPushButton *ExpenseListForm::button(const QString &name) const
{
    return bar_.button(name);
}

// Finds the entry again by its record number, since a changed code may give it another place in
// the list.
void ExpenseListForm::reload(std::uint32_t keep)
{
    auto rows = listEntries(list_, which_);
    rows_ = rows ? *rows : std::vector<ListEntry>{};
    showAt(rowOf(rows_, keep));
}

// Shows a copy of the row, or empty boxes for -1. Both fields are plain text here, so no list has
// to be matched.
void ExpenseListForm::showAt(int index)
{
    index_ = index;
    entry_ = index >= 0 ? rows_[std::size_t(index)] : ListEntry{};
    code_->setText(entry_.code);
    desc_->setText(entry_.desc);
}

void ExpenseListForm::setEditing(bool on)
{
    editing_ = on;
    bar_.setEditing(on, !rows_.empty());
    code_->setEnabled(on);
    desc_->setEnabled(on);
}

void ExpenseListForm::addNew()
{
    // A fresh entry carries no record number from the row shown before, so that saving it does not
    // write over that row.
    entry_ = ListEntry{};
    index_ = -1;
    code_->clear();
    desc_->clear();
    setEditing(true);
    code_->setFocus();
}

bool ExpenseListForm::save()
{
    entry_.code = code_->text();
    entry_.desc = desc_->text();
    // The error is shown under the title of the list being edited, and the form stays in editing
    // so that the code can be corrected.
    if (auto st = saveListEntry(list_, which_, entry_); !st) {
        ui_.message({QString::fromStdString(st.error().text()), windowTitle(), platform::Icon::Exclamation,
                     platform::Buttons::Ok, 0, 0});
        return false;
    }
    setEditing(false);
    reload(entry_.recno);
    return true;
}

void ExpenseListForm::remove()
{
    // An entry that is being added has no record yet, so there is nothing to delete.
    if (editing_ || index_ < 0) return;
    if (!ui_.ask(QStringLiteral("Do you want to delete this record?"), QStringLiteral("Delete"))) return;
    if (auto st = deleteListEntry(list_, entry_.recno); !st) {
        failed(ui_, st.error(), windowTitle());
        return;
    }
    reload();
    setEditing(false);
}

// ---------------------------------------------------------------- report dialogs

DateRangeDialog::DateRangeDialog(bool timeReport, const QDate &today, QWidget *parent) : QDialog(parent)
{
    // Asks for a range of dates for either report. It does not select anything itself: the command
    // reads the boxes after exec returns, which works because the dialog is still alive on the
    // command's stack.
    setWindowTitle(timeReport ? QStringLiteral("Time Entry Report-Enter Date Range")
                              : QStringLiteral("Expense Report-Enter Date Range"));
    auto *lay = new QVBoxLayout(this);
    auto *note = new QLabel(
        timeReport ? QStringLiteral("This report will show time entries for the current appraisal for a "
                                    "date range.  Enter the date range for time entries you wish to "
                                    "display on this report.")
                   : QStringLiteral("Enter the date range for expense entries you wish to display on "
                                    "this report."),
        this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto *form = new QFormLayout;
    start_ = dateBox(this);
    end_ = dateBox(this);
    // Both dates start at today, so pressing Continue at once asks for a single day.
    start_->setDate(today);
    end_->setDate(today);
    form->addRow(QStringLiteral("Start Date"), start_);
    form->addRow(QStringLiteral("End Date"), end_);
    lay->addLayout(form);
    // Made for the time report alone, so the expense report command must not use this box.
    if (timeReport) {
        nonBillable_ = new QCheckBox(QStringLiteral("Include Non-Billable Entries"), this);
        lay->addWidget(nonBillable_);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *go = new QPushButton(QStringLiteral("Continue"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    // Enter in the dialog continues; Close rejects, and the commands then stop before a table is
    // opened.
    go->setDefault(true);
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(go);
    row->addWidget(close);
    lay->addLayout(row);
    setMinimumWidth(420);
}

// ---------------------------------------------------------------- commands

void addTimeExpenseCommands(shell::CommandRegistry &commands, const TimeExpenseHooks &h)
{
    // Opens a table of the sharedfiles folder for one command, shared so that others can work in
    // it meanwhile. An error is shown here, so callers that get null just return. The hooks are
    // captured by value, here and in the commands, because the commands run long after this
    // function has returned.
    auto shared = [h](const char *name) -> std::unique_ptr<xbase::Table> {
        auto t = xbase::Table::open(store::tablePath(h.root / "sharedfiles", name), xbase::OpenMode::Shared);
        if (!t) {
            failed(*h.ui, t.error(), QStringLiteral("Curavel Appraiser"));
            return nullptr;
        }
        return std::move(*t);
    };
    commands.add(QStringLiteral("time"), [h, shared] {
        // Declared before the form so that it is destroyed after it; the form works on this table
        // until it closes.
        auto time = shared("time");
        if (!time) return;
        TimeEntryForm form(*time, h, {}, h.parentWidget());
        form.exec();
    });
    // The timer stays beside the workspace; one window, brought back when asked again.
    auto timer = std::make_shared<QPointer<TimerWindow>>();
    commands.add(QStringLiteral("timer"), [h, shared, timer] {
        // The stopwatch may be running, so an existing window is brought back from being minimized
        // and not replaced by a second one.
        if (*timer) {
            (*timer)->showNormal();
            (*timer)->raise();
            return;
        }
        auto *w = new TimerWindow([shared] { return shared("time"); }, h, h.parentWidget());
        // Deletes the window when it is closed, which clears the pointer above, so the next call
        // of the command makes a new one.
        w->setAttribute(Qt::WA_DeleteOnClose);
        *timer = w;
        w->show();
    });
    commands.add(QStringLiteral("expense"), [h, shared] {
        // All three are tried before the test, so each table that fails to open shows its own
        // message. The ones that did open are released on return.
        auto expense = shared("expense");
        auto cats = shared("expcat");
        auto types = shared("exptype");
        if (!expense || !cats || !types) return;
        ExpenseForm form(*expense, *cats, *types, h, h.parentWidget());
        form.exec();
    });
    // Registers one command per code list. The table name is also the command name, and being a
    // string literal it stays valid inside the stored function.
    for (const auto &[name, which] :
         {std::pair{"expcat", ExpenseList::Category}, {"exptype", ExpenseList::Type}}) {
        const ExpenseList kind = which;
        commands.add(QString::fromLatin1(name), [h, shared, kind, name] {
            auto list = shared(name);
            if (!list) return;
            ExpenseListForm form(*list, kind, *h.ui, h.parentWidget());
            form.exec();
        });
    }
    commands.add(QStringLiteral("selecttimereport"), [h, shared] {
        // The dates are asked for first, so that cancelling does not open a table.
        DateRangeDialog d(true, h.clock->today(), h.parentWidget());
        if (d.exec() != QDialog::Accepted) return;
        auto time = shared("time");
        if (!time) return;
        // Limited to the open appraisal as well as to the dates. The check box exists because the
        // dialog was made for a time report.
        const TimeSelection s{h.current(), d.startBox()->date(), d.endBox()->date(),
                              d.nonBillableBox()->isChecked()};
        auto rows = selectTime(*time, s);
        // Three outcomes: read but empty gives a short notice, a failed read gives an error, and
        // only then are the rows used. Testing rows first matters, since a failed result has no
        // list to ask whether it is empty.
        if (rows && rows->empty()) {
            h.ui->notice(QStringLiteral("No time entries found in this date range...Try again..."), 3);
            return;
        }
        if (!rows) {
            failed(*h.ui, rows.error(), QStringLiteral("Time Report"));
            return;
        }
        reports::showReport(timeReport(h.root / "reports", *rows, s, h.clock->today()),
                            QStringLiteral("Time Report"), *h.ui, h.parentWidget());
    });
    commands.add(QStringLiteral("selectexpensereport"), [h, shared] {
        DateRangeDialog d(false, h.clock->today(), h.parentWidget());
        if (d.exec() != QDialog::Accepted) return;
        auto expense = shared("expense");
        if (!expense) return;
        // Takes the dates alone and no appraisal, unlike the time report above.
        auto rows = selectExpenses(*expense, d.startBox()->date(), d.endBox()->date());
        if (rows && rows->empty()) {
            h.ui->notice(QStringLiteral("No expense items found in this date range...Try again..."), 3);
            return;
        }
        if (!rows) {
            failed(*h.ui, rows.error(), QStringLiteral("Expense Report"));
            return;
        }
        // The report also gets the letterhead from sharedfiles, as the report for a single expense
        // does.
        reports::showReport(expenseReport(h.root / "reports", *rows, d.startBox()->date(), d.endBox()->date(),
                                          letterhead(h.root / "sharedfiles"), h.clock->today()),
                            QStringLiteral("Expense Report"), *h.ui, h.parentWidget());
    });
}

}  // namespace timeexpense
