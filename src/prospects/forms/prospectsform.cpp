/*
 * Shows one prospect at a time beside a list of those not deleted, and edits it in place. The
 * table's own current record is the shared state: showRecord moves it, and the writers then change
 * whatever record it stands on. While editing_ is set, a box is written to the table as it is
 * left, so save mainly flushes what is still pending and returns to browsing. recnos_ links list
 * rows to record numbers, and loading_ marks the time when boxes are being filled by code. The
 * command at the end opens the table and runs the form on it.
 */
#include "prospects/forms/prospectsform.h"

#include "platform/forms/datebox.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "platform/forms/fieldguard.h"
#include "prospects/prospects.h"
#include "reportengine/forms/previewwindow.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/money.h"
#include "store/record.h"
#include "timeexpense/reports.h"
#include "xbase/table.h"

namespace prospects {

namespace {

// One entry box. The name serves both as the table's field name and as the key in fields_, and
// maxLength is in characters.
struct FieldSpec {
    const char *name;
    const char *caption;
    int maxLength;
    bool money = false;
};

// The prospect's fields as the form shows them, in two columns.
const std::vector<FieldSpec> &left()
{
    // An entry added here or in right() is laid out, loaded, made editable and saved with no
    // further code, since those steps loop over the specs or fields_.
    static const std::vector<FieldSpec> f = {{"conttitle", "Title", 15},    {"firstname", "First Name", 60},
                                             {"lastname", "Last Name", 60}, {"company", "Company", 30},
                                             {"address1", "Address1", 30},  {"address2", "Address2", 30},
                                             {"city", "City", 30},          {"state", "State/Province", 2},
                                             {"zip", "Postal Code", 10},    {"country", "Country", 15}};
    return f;
}

const std::vector<FieldSpec> &right()
{
    // The money flag affects just the layout. showRecord and writeField recognise amounts by the
    // names rate and fee, so another money field must be added there as well.
    static const std::vector<FieldSpec> f = {{"contname", "Nickname", 20},
                                             {"phone1", "Home Phone", 14},
                                             {"phone2", "Work Phone", 14},
                                             {"cell", "Wireless Phone", 14},
                                             {"fax", "Fax", 14},
                                             {"email", "Email", 40},
                                             {"website", "Website", 40},
                                             {"comment", "Comment", 25},
                                             {"rate", "Hourly Rate Quoted", 20, true},
                                             {"fee", "Fixed Fee Quoted", 20, true}};
    return f;
}

}  // namespace

// Builds the widgets first and loads data last, because showing a record touches the boxes, the
// notes, the date and the list.
ProspectsForm::ProspectsForm(xbase::Table &prospect, const ProspectHooks &hooks, QWidget *parent)
    : QDialog(parent), prospect_(prospect), hooks_(hooks)
{
    setWindowTitle(QStringLiteral("Prospects/Contacts"));
    auto *outer = new QHBoxLayout(this);
    auto *side = new QVBoxLayout;
    list_ = new QTableWidget(0, 2, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("First Name"), QStringLiteral("Last Name")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumWidth(240);
    side->addWidget(list_, 1);
    // The spinner beside the list: up for the previous prospect, down for the next.
    auto *spinner = new QHBoxLayout;
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setToolTip(QStringLiteral("Previous prospect"));
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setToolTip(QStringLiteral("Next prospect"));
    connect(up, &QToolButton::clicked, this, [this] { move(-1); });
    connect(down, &QToolButton::clicked, this, [this] { move(1); });
    spinner->addWidget(up);
    spinner->addWidget(down);
    spinner->addStretch();
    side->addLayout(spinner);
    outer->addLayout(side);
    // recnos_ runs parallel to the list rows, so the row is checked against its size before it is
    // used as an index.
    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (!editing_ && row >= 0 && row < int(recnos_.size())) showRecord(recnos_[std::size_t(row)]);
    });

    auto *main = new QVBoxLayout;
    auto *grid = new QGridLayout;
    // Lays one set of fields down a pair of grid columns, caption then box, and returns the first
    // free row.
    auto place = [&](const std::vector<FieldSpec> &specs, int column) {
        int row = 0;
        for (const FieldSpec &s : specs) {
            auto *e = new QLineEdit(this);
            e->setMaxLength(s.maxLength);
            if (QByteArray(s.name).startsWith("phone") || QByteArray(s.name) == "cell" ||
                QByteArray(s.name) == "fax")
                e->setPlaceholderText(QStringLiteral("(XXX) XXX-XXXX"));
            // Amounts go without the text guard; writeField parses them instead.
            if (s.money)
                e->setAlignment(Qt::AlignRight);
            else
                platform::guardText(e, prospect_, s.name, QString::fromLatin1(s.caption));
            fields_[s.name] = e;
            grid->addWidget(new QLabel(QString::fromLatin1(s.caption), this), row, column);
            grid->addWidget(e, row, column + 1);
            const std::string name = s.name;
            // Qt emits this when Enter is pressed or the box loses focus, so a change reaches the
            // table before Save is clicked. Leaving a box while browsing writes nothing, because
            // writeField checks editing_ first.
            connect(e, &QLineEdit::editingFinished, this, [this, e, name] {
                QString v = e->text();
                // The box is updated too, so "ny" is both shown and stored as "NY".
                if (name == "state") {
                    v = v.toUpper();
                    e->setText(v);
                }
                writeField(name.c_str(), v);
            });
            ++row;
        }
        return row;
    };
    place(left(), 0);
    // The right column has ten fields in rows 0 to 9, so rows is 10 and the follow-up date lands
    // just below them.
    const int rows = place(right(), 2);
    followUp_ = new platform::DateBox(this);
    grid->addWidget(new QLabel(QStringLiteral("Follow Up Date"), this), rows, 2);
    grid->addWidget(followUp_, rows, 3);
    connect(followUp_, &platform::DateBox::dateChanged, this, [this](const QDate &d) {
        // showRecord sets this date as well; the loading_ test keeps that from being written back
        // as if the user had chosen it.
        if (loading_ || !editing_) return;
        if (auto st = store::RecordWriter(prospect_).date("datestart", d).replace(); !st)
            hooks_.ui->failure(st.error(), windowTitle());
    });
    main->addLayout(grid);
    main->addWidget(new QLabel(QStringLiteral("Notes"), this));
    notes_ = new QPlainTextEdit(this);
    notes_->setMaximumHeight(90);
    platform::guardText(notes_, prospect_, "note", QStringLiteral("Notes"));
    // Both objects are watched because a text edit receives mouse events on its viewport, but keys
    // and focus changes on the widget itself.
    notes_->installEventFilter(this);
    notes_->viewport()->installEventFilter(this);
    main->addWidget(notes_);

    using Role = platform::RecordBar::Role;
    auto *nav = new QHBoxLayout;
    bar_.addNavigation(nav, [this](int how) { move(how); },
                       {QStringLiteral("Click here to display the first prospect"), QString(), QString(),
                        QStringLiteral("Click here to display the last prospect")});
    bar_.add(nav, "map", QStringLiteral("Map this address in Google maps"), Role::OnRecord,
             QStringLiteral("Click here to map this address."));
    main->addLayout(nav);
    auto *acts = new QHBoxLayout;
    bar_.add(acts, "add", QStringLiteral("Add New"), Role::WhileBrowsing,
             QStringLiteral("Click here to add a new prospect"));
    bar_.add(acts, "edit", QStringLiteral("Edit"), Role::OnRecord);
    bar_.add(acts, "save", QStringLiteral("Save"), Role::Save);
    bar_.add(acts, "delete", QStringLiteral("Delete"), Role::OnRecord,
             QStringLiteral("Click here to delete this prospect"));
    bar_.add(acts, "search", QStringLiteral("Search"), Role::WhileBrowsing,
             QStringLiteral("Search prospects"));
    bar_.add(acts, "print", QStringLiteral("Print"), Role::OnRecord);
    bar_.add(acts, "copy", QStringLiteral("Copy to Appraisal"), Role::OnRecord,
             QStringLiteral("Click this button to start an appraisal for this prospect"));
    bar_.add(acts, "close", QStringLiteral("Close"), Role::WhileBrowsing,
             QStringLiteral("Close this window"));
    main->addLayout(acts);
    outer->addLayout(main, 1);

    // The buttons are looked up by name, so they must have been added to the bar before these
    // connections are made.
    connect(button("add"), &QPushButton::clicked, this, &ProspectsForm::addNew);
    connect(button("edit"), &QPushButton::clicked, this, &ProspectsForm::edit);
    connect(button("save"), &QPushButton::clicked, this, &ProspectsForm::save);
    connect(button("delete"), &QPushButton::clicked, this, [this] { remove(false); });
    connect(button("print"), &QPushButton::clicked, this, &ProspectsForm::print);
    connect(button("copy"), &QPushButton::clicked, this, &ProspectsForm::copyToAppraisal);
    connect(button("close"), &QPushButton::clicked, this, &QDialog::accept);
    connect(button("search"), &QPushButton::clicked, this, [this] {
        // A cancelled prompt gives no text and leaves the current prospect on show.
        if (auto text = hooks_.ui->input(QStringLiteral("Enter last name of prospect to find"),
                                         QStringLiteral("Find prospect by last name"), QString()))
            search(text->left(30));
    });
    connect(button("map"), &QPushButton::clicked, this, [this] {
        (void)platform::openUrl(mapUrl(fields_["address1"]->text(), fields_["city"]->text(),
                                       fields_["state"]->text(), fields_["zip"]->text()));
    });
    // The order matters: reload fills recnos_, move(-2) picks its first entry, and setEditing
    // tells the bar whether there are records at all.
    reload();
    move(-2);
    setEditing(false);
    resize(980, 520);
}

QPushButton *ProspectsForm::button(const QString &name) const
{
    return bar_.button(name);
}

QLineEdit *ProspectsForm::field(const char *name) const
{
    // An unknown name gives null rather than adding an entry, as fields_[name] would.
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

// Rebuilds the list and recnos_ together, so that row i and recnos_[i] stay the same prospect. It
// does not refresh the boxes; callers follow it with showRecord or move.
void ProspectsForm::reload()
{
    recnos_.clear();
    list_->setRowCount(0);
    // Reading the list walks the table through its records, so the position is noted here and
    // restored at the end. Otherwise later writes would go to the record the walk stopped on.
    const std::uint32_t at = prospect_.recno();
    auto rows = prospectList(prospect_);
    if (rows) {
        for (const auto &r : *rows) {
            const int i = list_->rowCount();
            list_->insertRow(i);
            list_->setItem(i, 0, new QTableWidgetItem(r.firstName));
            list_->setItem(i, 1, new QTableWidgetItem(r.lastName));
            recnos_.push_back(r.recno);
        }
    }
    if (at >= 1 && at <= prospect_.recordCount()) (void)prospect_.go(at);
}

// Makes recno the table's current record and fills the form from it. A number out of range, a
// failed move or a deleted record clears the form instead; move relies on this by passing 0 when
// there are no prospects.
void ProspectsForm::showRecord(std::uint32_t recno)
{
    // Filling the widgets must not count as user edits. The flag stays up until the last one is
    // set, and the writers return early while it is up.
    loading_ = true;
    // The tests run left to right: the range is checked before go, and deleted() is asked once the
    // table stands on that record.
    const bool any =
        recno >= 1 && recno <= prospect_.recordCount() && prospect_.go(recno) && !prospect_.deleted();
    store::RecordReader r(prospect_);
    for (auto &[name, box] : fields_) {
        if (!any) {
            box->clear();
        } else if (name == "rate" || name == "fee") {
            box->setText(r.money(name).value_or({}).toDisplay());
        } else {
            box->setText(r.text(name).value_or({}).trimmed());
        }
    }
    // Unlike the other texts, notes are not trimmed, so leading spaces and blank lines survive.
    notes_->setPlainText(any ? r.text("note").value_or({}) : QString());
    const QDate d = any ? r.date("datestart").value_or({}) : QDate();
    followUp_->setDate(d);  // empty shows empty, not a date nobody chose
    // Deleted records leave gaps, so the row has to be searched for: with recnos_ of 1, 3, 4,
    // record 3 is row 1. Selecting it by code does not emit cellClicked, so this does not call
    // itself again.
    for (std::size_t i = 0; i < recnos_.size(); ++i)
        if (recnos_[i] == recno) list_->selectRow(int(i));
    loading_ = false;
}

// The one place that switches modes, keeping the flag, the bar and the widgets in step. The list
// is disabled during editing because choosing another row would move the table away from the
// record being written.
void ProspectsForm::setEditing(bool on)
{
    editing_ = on;
    bar_.setEditing(on, !recnos_.empty());
    for (auto &[name, box] : fields_) box->setReadOnly(!on);
    notes_->setReadOnly(!on);
    followUp_->setEnabled(on);
    list_->setEnabled(!on);
}

// Writes one field to the current record and reports a failure to the user. It does nothing while
// loading or browsing, so callers need not check the mode themselves.
void ProspectsForm::writeField(const char *name, const QString &value)
{
    if (loading_ || !editing_) return;
    store::RecordWriter w(prospect_);
    if (QByteArray(name) == "rate" || QByteArray(name) == "fee") {
        // Text that does not parse as an amount is stored as a default Money. The box is then
        // rewritten with the stored value in display form; setText does not emit editingFinished,
        // so this does not loop.
        const auto m = store::Money::parse(value);
        w.money(name, m.value_or(store::Money{}));
        if (QLineEdit *box = field(name)) box->setText(m.value_or(store::Money{}).toDisplay());
    } else {
        w.text(name, value);
    }
    if (auto st = w.replace(); !st) hooks_.ui->failure(st.error(), windowTitle());
}

// Steps through recnos_ rather than raw record numbers, which skips deleted records. With recnos_
// of 1, 3, 4 and record 3 current, move(1) shows 4; another move(1) gives the notice and shows 4
// again.
void ProspectsForm::move(int how)
{
    if (editing_ || recnos_.empty()) {
        if (recnos_.empty()) showRecord(0);
        return;
    }
    // If the current record is not in the list, as just after a deletion, the position counts as
    // the first row.
    int i = 0;
    for (std::size_t k = 0; k < recnos_.size(); ++k)
        if (recnos_[k] == prospect_.recno()) i = int(k);
    const int last = int(recnos_.size()) - 1;
    switch (how) {
        case -2:
            i = 0;
            break;
        case 2:
            i = last;
            break;
        case 1:
            if (i >= last)
                hooks_.ui->notice(QStringLiteral("You are on the last prospect..."), 1);
            else
                ++i;
            break;
        case -1:
            if (i <= 0)
                hooks_.ui->notice(QStringLiteral("You are on the first prospect"), 1);
            else
                --i;
            break;
    }
    showRecord(recnos_[std::size_t(i)]);
}

// The blank record is appended to the table at once, before anything is typed, and the form then
// edits it like an existing one.
void ProspectsForm::addNew()
{
    if (auto st = addProspect(prospect_); !st) {
        hooks_.ui->failure(st.error(), windowTitle());
        return;
    }
    const std::uint32_t recno = prospect_.recno();
    // The list needs the new row before showRecord can select it, and editing is switched on after
    // the boxes are filled.
    reload();
    showRecord(recno);
    setEditing(true);
    fields_["conttitle"]->setFocus();
}

void ProspectsForm::edit()
{
    if (recnos_.empty()) return;
    setEditing(true);
    fields_["conttitle"]->setFocus();
}

// Has to write before setEditing(false), because writeField ignores calls once editing is off.
void ProspectsForm::save()
{
    // What is still in a box is written as it is left.
    for (auto &[name, box] : fields_)
        writeField(name.c_str(), name == "state" ? box->text().toUpper() : box->text());
    // Notes are not in fields_, so the loop above does not cover them.
    if (editing_) {
        if (auto st = store::RecordWriter(prospect_).text("note", notes_->toPlainText()).replace(); !st)
            hooks_.ui->failure(st.error(), windowTitle());
    }
    const std::uint32_t recno = prospect_.recno();
    setEditing(false);
    // The list is rebuilt because the first or last name may have changed; showRecord then reads
    // back what the table holds.
    reload();
    showRecord(recno);
}

void ProspectsForm::search(const QString &text)
{
    auto found = findProspect(prospect_, text);
    // The outer test is for a failed read and the inner one for no match; both end in the notice.
    // The search has moved the table by then, so each path shows a record again.
    if (found && found->has_value()) {
        showRecord(**found);
        return;
    }
    hooks_.ui->notice(QStringLiteral("Prospect not found with a name of %1 try again...").arg(text), 2);
    move(-2);
}

void ProspectsForm::remove(bool confirmed)
{
    if (recnos_.empty() || editing_) return;
    // A caller passing true skips the question. The captions change only the wording: the answers
    // are still Yes and No, and anything but Yes keeps the prospect and goes to the first one.
    if (!confirmed &&
        hooks_.ui->message(
            {QStringLiteral("Are you sure you want to delete this prospect?"),
             QStringLiteral("Delete Confirmation"), platform::Icon::Question, platform::Buttons::YesNo, 0, 0},
            {QStringLiteral("Yes-Delete It"), QStringLiteral("No")}) != platform::Answer::Yes) {
        move(-2);
        return;
    }
    if (auto st = deleteProspect(prospect_, prospect_.recno()); !st) {
        hooks_.ui->failure(st.error(), windowTitle());
        return;
    }
    hooks_.ui->notice(QStringLiteral("Prospect Deleted......."), 1);
    // The deleted record drops out of recnos_ here. If it was the last one, move clears the form
    // and setEditing passes the bar the now empty state.
    reload();
    move(-2);
    setEditing(false);
}

void ProspectsForm::print()
{
    if (recnos_.empty()) return;
    reports::showReport(
        timeexpense::prospectReport(hooks_.root / "reports", prospect_, hooks_.clock->today()),
        QStringLiteral("Prospect Report"), *hooks_.ui, this);
}

void ProspectsForm::copyToAppraisal()
{
    if (recnos_.empty() || editing_) return;
    // The values are captured before the form closes, so on failure it stays open with the
    // prospect still on show.
    auto captured = captureProspect(prospect_);
    if (!captured) {
        hooks_.ui->failure(captured.error(), windowTitle());
        return;
    }
    accept();
    // The hook may be unset, and calling an empty std::function would throw. It runs after accept,
    // so this dialog is already hidden.
    if (hooks_.createAppraisal) hooks_.createAppraisal(*captured);
}

// Edits a copy of the notes in a larger window. Accepting puts the text back in the notes box but
// does not write the table; that happens when the box loses focus or on save. Closing it any other
// way drops the changes.
void ProspectsForm::editNotes()
{
    if (!editing_) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Notes"));
    auto *v = new QVBoxLayout(&d);
    auto *text = new QPlainTextEdit(notes_->toPlainText(), &d);
    platform::guardText(text, prospect_, "note", QStringLiteral("Notes"));
    v->addWidget(text, 1);
    // The doubled ampersand shows as a single one; alone it would mark a shortcut key.
    auto *ok = new QPushButton(QStringLiteral("Save && Close"), &d);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignRight);
    d.resize(560, 380);
    if (d.exec() == QDialog::Accepted) notes_->setPlainText(text->toPlainText());
}

// Returning true for a double click or F4 stops the text edit from handling it as well.
bool ProspectsForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == notes_ || watched == notes_->viewport()) &&
        event->type() == QEvent::MouseButtonDblClick) {
        editNotes();
        return true;
    }
    if (watched == notes_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4) {
        editNotes();
        return true;
    }
    // The event is passed on after the write, since the text edit still needs to see that it lost
    // focus.
    if (watched == notes_ && event->type() == QEvent::FocusOut && editing_ && !loading_)
        (void)store::RecordWriter(prospect_).text("note", notes_->toPlainText()).replace();
    return QDialog::eventFilter(watched, event);
}

void addProspectCommands(shell::CommandRegistry &commands, const ProspectHooks &h)
{
    // The hooks are captured by value because the command runs long after this function has
    // returned.
    commands.add(QStringLiteral("prospects_contacts"), [h] {
        auto t =
            xbase::Table::open(store::tablePath(h.root / "sharedfiles", "prospect"), xbase::OpenMode::Shared);
        if (!t) {
            h.ui->failure(t.error(), QStringLiteral("Prospects/Contacts"));
            return;
        }
        // The form keeps a reference to the table, so t must outlive it; being declared first, it
        // is destroyed last.
        ProspectsForm form(**t, h, h.parentWidget());
        form.exec();
    });
}

}  // namespace prospects
