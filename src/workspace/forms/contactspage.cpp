/*
 * Shows the first record of the client table as tabs of boxes and stores each box when it is left.
 * The constructor walks the tab list, makes one widget for each listed field the table has, and
 * registers it in fields_ under the field's name. A line edit reports through its own signal and a
 * memo box through the event filter; both end in commit, which finds the widget by name and
 * replaces that field in the record.
 */
#include "workspace/forms/contactspage.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <vector>

#include "platform/forms/fieldguard.h"
#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

namespace {

// One box: the field name in the client table, which is also its key in fields_, and the caption
// beside it.
struct F {
    std::string name;
    QString caption;
};

// Gives the same eighteen boxes for each person whose field names differ by prefix: "m_pa_" yields
// "m_pa_fname", "m_pa_lname" and so on to "m_pa_note".
std::vector<F> block(const std::string &p)
{
    return {{p + "fname", "First Name"},
            {p + "lname", "Last Name"},
            {p + "title", "Title"},
            {p + "comp", "Company"},
            {p + "add1", "Address"},
            {p + "add2", "Address 2"},
            {p + "city", "City"},
            {p + "st", "State"},
            {p + "zip", "Postal Code"},
            {p + "cty", "Country"},
            {p + "nick", "Nickname"},
            {p + "ph1", "Phone"},
            {p + "ph2", "Phone 2"},
            {p + "fax", "Fax"},
            {p + "email", "E-mail"},
            {p + "web", "Web Site"},
            {p + "case", "Case / Claim Number"},
            {p + "note", "Notes"}};
}

struct Tab {
    QString title;
    std::vector<F> fields;
};

// A field name may stand in one tab only. The widgets of all tabs share fields_, so a repeated
// name would replace the earlier widget there and commit would read the later one.
std::vector<Tab> tabs()
{
    return {
        {"Plantiff Attorney", block("m_pa_")},
        {"Defendant Attorney", block("m_da_")},
        {"Shipper", block("m_sh_")},
        {"Estate",
         {{"m_deceased", "Deceased"},
          {"m_d_date", "Date of Death"},
          {"m_d_edate", "Estate Date"},
          {"m_ins_date", "Inspection Date"},
          {"m_d_addr", "Address"},
          {"m_d_city", "City"},
          {"m_d_state", "State"},
          {"m_d_postal", "Postal Code"},
          {"m_d_ctry", "Country"},
          {"m_d_per", "Person"},
          {"m_d_tax", "Tax ID"},
          {"m_edec", "Executor"},
          {"m_ecomp", "Executor Company"},
          {"m_ed_addr", "Executor Address"},
          {"m_ed_city", "Executor City"},
          {"m_ed_state", "Executor State"},
          {"m_ed_post", "Executor Postal Code"},
          {"m_ed_ctry", "Executor Country"},
          {"m_ed_ph1", "Executor Phone"},
          {"m_ed_ph2", "Executor Phone 2"},
          {"m_ed_fax", "Executor Fax"},
          {"m_ed_email", "Executor E-mail"},
          {"m_ed_rel", "Relationship"},
          {"m_ed_note", "Notes"}}},
        {"Donation",
         {{"m_don_name", "Donee"},
          {"m_don_addr", "Address"},
          {"m_don_city", "City"},
          {"m_don_st", "State"},
          {"m_don_post", "Postal Code"},
          {"m_don_ctry", "Country"},
          {"m_don_per", "Person"},
          {"m_don_date", "Donation Date"},
          {"m_don_idat", "Inspection Date"}}},
        {"Damage Claim",
         {{"m_dam_cl", "Claim"},
          {"m_dam_per", "Person"},
          {"m_dam_ship", "Shipper"},
          {"m_dam_move", "Mover"},
          {"m_dam_date", "Date of Damage"},
          {"m_dam_idat", "Inspection Date"}}},
        {"Insurance",
         {{"i_ins_addr", "Address"},
          {"i_ins_city", "City"},
          {"i_ins_st", "State"},
          {"i_ins_post", "Postal Code"},
          {"i_ins_ctry", "Country"},
          {"i_ins_per", "Person"},
          {"i_ins_date", "Date"}}},
        {"Divorce",
         {{"m_div_addr", "Address"},
          {"m_div_city", "City"},
          {"m_div_st", "State"},
          {"m_div_post", "Postal Code"},
          {"m_div_ctry", "Country"},
          {"m_div_per", "Person"},
          {"m_div_date", "Date"},
          {"m_div_idat", "Inspection Date"}}},
        {"Other Location",
         {{"m_loc_addr", "Address"},
          {"m_loc_city", "City"},
          {"m_loc_st", "State"},
          {"m_loc_post", "Postal Code"},
          {"m_loc_ctry", "Country"},
          {"m_loc_per", "Person"},
          {"m_loc_date", "Date"}}},
    };
}

}  // namespace

// With a null customer each field index below is -1, so the tabs appear without boxes.
ContactsPage::ContactsPage(xbase::Table *customer, QWidget *parent) : QTabWidget(parent), customer_(customer)
{
    // The readers in the loop rely on the table standing on its first record; if it can't, the
    // boxes stay empty and disabled.
    const bool ok = store::onFirstRecord(customer_);
    for (const Tab &tab : tabs()) {
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget(scroll);
        auto *form = new QFormLayout(inner);
        for (const F &f : tab.fields) {
            const int i = customer_ ? customer_->fieldIndex(f.name) : -1;
            if (i < 0) continue;  // a field this client table does not have
            const auto &spec = customer_->fields()[std::size_t(i)].spec;
            const QString value = ok ? store::RecordReader(*customer_).text(f.name).value_or({}) : QString();
            QWidget *w;
            // A memo can hold several lines, and QPlainTextEdit has no editingFinished signal, so
            // leaving it is caught by the event filter instead.
            if (spec.type == xbase::FieldType::Memo) {
                auto *m = new QPlainTextEdit(value, inner);
                m->setMaximumHeight(70);
                m->installEventFilter(this);
                w = m;
            } else {
                auto *e = new QLineEdit(value.trimmed(), inner);
                e->setMaxLength(spec.length);
                // The name is captured by copy because the list from tabs() is gone once the
                // constructor ends.
                connect(e, &QLineEdit::editingFinished, this, [this, name = f.name] { commit(name); });
                w = e;
            }
            w->setEnabled(ok);
            platform::guardText(w, *customer_, f.name, f.caption);
            // Only fields the table has get here, so field() and commit() throw std::out_of_range
            // for a skipped name.
            fields_[f.name] = w;
            form->addRow(f.caption, w);
        }
        scroll->setWidget(inner);
        addTab(scroll, tab.title);
    }
}

// Finds the memo box being left by its address and commits it. The event then goes on to the base
// class, so normal focus handling is not cut short.
bool ContactsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        for (const auto &[name, w] : fields_)
            if (w == watched) commit(name);
    return QTabWidget::eventFilter(watched, event);
}

// Returns false when there is no first record or the write is refused. The record is sought again
// on each call, as the table's position may have moved since the page was built.
bool ContactsPage::commit(const std::string &name)
{
    if (!store::onFirstRecord(customer_)) return false;
    QWidget *w = fields_.at(name);
    // The page makes two kinds of box, so a failed cast to QLineEdit means a memo box.
    const QString value = qobject_cast<QLineEdit *>(w) ? static_cast<QLineEdit *>(w)->text()
                                                       : static_cast<QPlainTextEdit *>(w)->toPlainText();
    if (auto st = store::RecordWriter(*customer_).text(name, value).replace(); !st) {
        platform::tellNotSaved(w, QString::fromStdString(name), QString::fromStdString(st.error().message));
        return false;
    }
    return true;
}

}  // namespace workspace
