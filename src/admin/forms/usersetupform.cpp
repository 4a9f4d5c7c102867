/*
 * Edits the accounts of the login table through a list on the left and entry fields on the right.
 * The form is either browsing or editing: while browsing, showRow() fills the fields from the
 * selected row, and addNew() or edit() switches to editing until save() succeeds. Rows are tied to
 * the table by record number, kept in the first column's user data. The methods share one open
 * table and its current record, so code that moves through the table affects whichever step runs
 * next.
 */
#include "admin/forms/usersetupform.h"

#include "admin/login.h"

#include "platform/forms/fieldguard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "store/catalogue.h"
#include "store/password.h"
#include "store/record.h"
#include "xbase/table.h"

namespace admin {

using xbase::Table;

UserSetupForm::UserSetupForm(const std::filesystem::path &shared, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    setWindowTitle(QStringLiteral("Setup Logins"));
    // If the table cannot be opened, t_ stays null: the list remains empty, and addNew() and
    // save() return at once. Hiding deleted records keeps them out of the walk in reload().
    auto t = Table::open(store::tablePath(shared, "login"), xbase::OpenMode::Shared);
    if (t) {
        t_ = std::move(*t);
        t_->setDeletedHidden(true);
        (void)t_->setOrder("userid");
    }
    auto *lay = new QHBoxLayout(this);
    list_ = new QTableWidget(0, 3, this);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("User ID"), QStringLiteral("Name"), QStringLiteral("Administrator")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumWidth(330);
    lay->addWidget(list_);
    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    user_ = new QLineEdit(this);
    user_->setMaxLength(10);
    password_ = new QLineEdit(this);
    password_->setMaxLength(10);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("(unchanged)"));
    name_ = new QLineEdit(this);
    name_->setMaxLength(25);
    platform::guardText(user_, platform::catalogueLimit("login", "userid", QStringLiteral("User ID")));
    platform::guardText(name_, platform::catalogueLimit("login", "name", QStringLiteral("Name")));
    admin_ =
        new QCheckBox(QStringLiteral("May change settings and delete, clone or maintain appraisals"), this);
    form->addRow(QStringLiteral("User ID:"), user_);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QString(), admin_);
    right->addLayout(form);
    auto *buttons = new QHBoxLayout;
    // Buttons made with browse set are the ones setEditing() turns off during editing. Save is
    // left out, as it is enabled the other way round.
    auto make = [&](const QString &caption, auto slot, bool browse) {
        auto *b = new QPushButton(caption, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        if (browse) browse_.push_back(b);
        return b;
    };
    make(
        QStringLiteral("Add New"), [this] { addNew(); }, true);
    make(
        QStringLiteral("Edit"), [this] { edit(); }, true);
    make(
        QStringLiteral("Delete"), [this] { remove(); }, true);
    save_ = make(
        QStringLiteral("Save"), [this] { save(); }, false);
    make(
        QStringLiteral("Close"), [this] { accept(); }, true);
    right->addLayout(buttons);
    right->addStretch();
    lay->addLayout(right, 1);
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { showRow(); });
    setEditing(false);
    reload();
    resize(760, 320);
}

UserSetupForm::~UserSetupForm() = default;

// Gives 0 when no row is current. Record numbers start at 1, so callers can use 0 for "no
// account".
std::uint32_t UserSetupForm::currentRecno() const
{
    const int r = list_->currentRow();
    return r >= 0 && list_->item(r, 0) ? list_->item(r, 0)->data(Qt::UserRole).toUInt() : 0;
}

// Rebuilds the list in table order and selects the row of record select. The default 0 matches no
// record, so the first row is selected. For example, if record 7 sorts to the third row, reload(7)
// ends with at = 2.
void UserSetupForm::reload(std::uint32_t select)
{
    // Clearing and selecting would otherwise fire currentCellChanged and run showRow(), which
    // moves the table's current record. showRow() is called once at the end instead.
    const QSignalBlocker quiet(list_);
    list_->setRowCount(0);
    if (!t_) return;
    int at = 0;
    if (t_->goTop()) {
        while (!t_->eof()) {
            store::RecordReader r(*t_);
            const int i = list_->rowCount();
            list_->insertRow(i);
            auto *id = new QTableWidgetItem(r.text("userid").value_or({}).trimmed());
            id->setData(Qt::UserRole, t_->recno());
            list_->setItem(i, 0, id);
            list_->setItem(i, 1, new QTableWidgetItem(r.text("name").value_or({}).trimmed()));
            list_->setItem(
                i, 2,
                new QTableWidgetItem(r.logical("admin").value_or(false) ? QStringLiteral("Yes") : QString()));
            if (t_->recno() == select) at = i;
            if (!t_->skip(1)) break;
        }
    }
    if (list_->rowCount()) list_->selectRow(at);
    showRow();
}

void UserSetupForm::showRow()
{
    const std::uint32_t r = currentRecno();
    const bool have = t_ && r && t_->go(r);
    store::RecordReader rd(*t_);
    user_->setText(have ? rd.text("userid").value_or({}).trimmed() : QString());
    name_->setText(have ? rd.text("name").value_or({}).trimmed() : QString());
    admin_->setChecked(have && rd.logical("admin").value_or(false));
    password_->clear();  // the stored hash is never shown
}

// The list is disabled during editing because a change of row would run showRow() and overwrite
// what was typed.
void UserSetupForm::setEditing(bool on)
{
    for (QPushButton *b : browse_) b->setEnabled(!on);
    save_->setEnabled(on);
    list_->setEnabled(!on);
    for (QLineEdit *e : {user_, password_, name_}) e->setReadOnly(!on);
    admin_->setEnabled(on);
}

// editing_ is 0 here, so the duplicate check in save() excludes no row and compares the new ID
// with every listed account.
void UserSetupForm::addNew()
{
    if (!t_) return;
    adding_ = true;
    editing_ = 0;
    user_->clear();
    password_->clear();
    name_->clear();
    // The first account is the administrator's.
    admin_->setChecked(list_->rowCount() == 0);
    setEditing(true);
    user_->setFocus();
}

// Keeps the record number, not the row, so save() can return to this record after the table has
// been moved.
void UserSetupForm::edit()
{
    editing_ = currentRecno();
    if (!editing_) return;
    adding_ = false;
    setEditing(true);
    user_->setFocus();
}

// Checks first and writes last, so a refusal leaves the table unchanged and the form in editing
// with the text still there.
bool UserSetupForm::save()
{
    if (!t_) return false;
    const QString id = user_->text().trimmed();
    // A new account needs a password; an edited one keeps its own when the box is left empty.
    const bool needPassword = adding_;
    if (id.isEmpty() || (needPassword && password_->text().trimmed().isEmpty())) {
        ui_.notice(QStringLiteral("User ID or password cannot be blank....try again"), 3);
        return false;
    }
    // One account per user ID (without regard to case).
    for (int r = 0; r < list_->rowCount(); ++r)
        if (list_->item(r, 0)->text().compare(id, Qt::CaseInsensitive) == 0 &&
            list_->item(r, 0)->data(Qt::UserRole).toUInt() != editing_) {
            ui_.notice(QStringLiteral("There is already a login %1....try another user ID").arg(id), 3);
            return false;
        }
    // Only an edit can take the right away from an existing account. Unticking the box for the
    // sole administrator gives before = true and after = false, so the change is refused.
    if (!adding_ && !leavesAnAdministrator(*t_, editing_, false, admin_->isChecked())) {
        ui_.message(
            {kLastAdministrator, windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return false;
    }
    // The password is put in the writer only when one was typed. The stored value cannot be shown
    // in the box, so an empty box has to mean "leave it as it is".
    store::RecordWriter w(*t_);
    w.text("userid", id).text("name", name_->text().trimmed()).logical("admin", admin_->isChecked());
    if (!password_->text().trimmed().isEmpty())
        w.text("password", store::hashPassword(password_->text().trimmed()));
    xbase::Status st;
    if (adding_) {
        st = w.append();
    } else {
        // The administrator check walks through the table, so the edited record is made current
        // explicitly before it is replaced.
        st = t_->go(editing_);
        if (st) st = w.replace();
    }
    if (!st) {
        ui_.failure(st.error(), windowTitle());
        return false;
    }
    // Taken before reload(), which moves the current record while refilling the list.
    const std::uint32_t at = t_->recno();
    adding_ = false;
    editing_ = 0;
    setEditing(false);
    reload(at);
    return true;
}

void UserSetupForm::remove()
{
    const std::uint32_t r = currentRecno();
    if (!t_ || !r || !t_->go(r)) return;
    if (!leavesAnAdministrator(*t_, r, true, false)) {
        ui_.message(
            {kLastAdministrator, windowTitle(), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return;
    }
    if (!ui_.ask(QStringLiteral("Delete the login %1?").arg(user_->text()), windowTitle(), 1)) return;
    // Acts on the current record. leavesAnAdministrator() goes back to record r when it finishes,
    // which is what makes this the account that was asked about.
    if (auto st = t_->markDeleted(); !st) return;
    ui_.notice(QStringLiteral("Login deleted.......one moment"), 2);
    reload();
}

}  // namespace admin
