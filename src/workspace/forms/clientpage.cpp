/*
 * Builds the page that edits the client and appraisal header, both kept in the first record of the
 * customer table. Two field lists drive it: the constructor makes one widget per entry, fills it
 * from the record and files it in fields_ under the field's name. There is no save button. A
 * finished edit calls commit with that name, which finds the widget again, reads it according to
 * its kind and writes that one field. Commands that belong to other parts of the program are only
 * passed on through commandRequested.
 */
#include "workspace/forms/clientpage.h"

#include "platform/forms/datebox.h"
#include "platform/forms/fieldguard.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/runner.h"
#include "reports/builtin.h"
#include "store/money.h"
#include "store/record.h"
#include "workspace/workspace.h"
#include "xbase/table.h"

namespace workspace {

namespace {

// The kind picks the widget in the constructor and the cast in commit. Those casts are static and
// unchecked, so a new or changed kind must be handled alike in both switches.
enum class Kind { Text, Upper, Phone, Money, Date, Memo, Use };

// One row of the page. The length caps what a line edit accepts, and 0 sets no cap. The name
// points to a string literal, so the signal handlers can hold on to it for as long as the page
// lives.
struct ClientField {
    const char *name;
    const char *caption;
    Kind kind;
    int length;
};

// Client and appraisal header, in the page's two columns.
const ClientField kClient[] = {
    {"conttitle", "Title", Kind::Text, 15},    {"firstname", "First Name", Kind::Text, 60},
    {"lastname", "Last Name", Kind::Text, 60}, {"company", "Company", Kind::Text, 30},
    {"address1", "Address", Kind::Text, 30},   {"address2", "Address 2", Kind::Text, 30},
    {"city", "City", Kind::Text, 30},          {"state", "State", Kind::Upper, 2},
    {"zip", "Postal Code", Kind::Text, 10},    {"country", "Country", Kind::Text, 15},
    {"phone1", "Home Phone", Kind::Phone, 14}, {"phone2", "Work Phone", Kind::Phone, 14},
    {"cell", "Wireless", Kind::Phone, 14},     {"fax", "Fax", Kind::Phone, 14},
    {"contname", "Nickname", Kind::Text, 20},  {"email", "E-mail", Kind::Text, 40},
    {"website", "Web Site", Kind::Text, 40},   {"comment", "Comment", Kind::Text, 25},
};
// A name may stand only once across both lists: findField returns the first match, and fields_
// holds one widget per name.
const ClientField kAppraisal[] = {
    {"rate", "Hourly Rate Quoted", Kind::Money, 0},
    {"fee", "Fixed Fee Quoted", Kind::Money, 0},
    {"datestart", "Start Date", Kind::Date, 0},
    {"dateend", "End Date", Kind::Date, 0},
    {"capp_use", "Appraisal Use", Kind::Use, 50},
    {"cprop_type", "Property Type", Kind::Text, 75},
    {"cprop_name", "Property Name", Kind::Text, 75},
    {"cprop_add", "Property Address", Kind::Text, 75},
    {"cprop_add2", "Property Address 2", Kind::Text, 75},
    {"cprop_city", "Property City", Kind::Text, 75},
    {"cprop_st", "Property State", Kind::Upper, 2},
    {"cprop_zip", "Property Postal Code", Kind::Text, 10},
    {"cpurp", "Purpose", Kind::Text, 75},
    {"cint_use", "Intended Use", Kind::Text, 75},
    {"cint_usr", "Intended Users", Kind::Memo, 0},
    {"cpremise", "Premise of Value", Kind::Text, 75},
    {"m_ocond", "Overall Condition", Kind::Memo, 0},
    {"note", "Private Appraisal Notes", Kind::Memo, 0},
};

// Returns null for a name in neither list, which commit answers with false.
const ClientField *findField(const std::string &name)
{
    for (const auto &f : kClient)
        if (name == f.name) return &f;
    for (const auto &f : kAppraisal)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

ClientPage::ClientPage(xbase::Table *customer, xbase::Table *todo, QWidget *parent)
    : QWidget(parent), customer_(customer)
{
    const bool ok = store::onFirstRecord(customer_);
    std::optional<store::RecordReader> r;
    // The reader exists only when there is a record; without it the fields start out empty and are
    // disabled below.
    if (ok) r.emplace(*customer_);
    // Trims, so that padding stored with a field does not show up in the edit boxes or count
    // against their length.
    auto text = [&](const char *f) { return r ? r->text(f).value_or({}).trimmed() : QString(); };

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Appraisal ID"), this));
    auto *id = new QLineEdit(text("customerid"), this);
    id->setReadOnly(true);
    id->setMaximumWidth(220);
    top->addWidget(id);
    top->addStretch();
    auto *map = new QPushButton(QStringLiteral("Map"), this);
    auto *print = new QPushButton(QStringLiteral("Print Customer Info"), this);
    auto *retrieve = new QPushButton(QStringLiteral("Retrieve Client Data Set"), this);
    auto *clone = new QPushButton(QStringLiteral("Clone Appraisal"), this);
    auto *import = new QPushButton(QStringLiteral("Import Objects"), this);
    connect(clone, &QPushButton::clicked, this,
            [this] { emit commandRequested(QStringLiteral("copytonewappraisal")); });
    connect(import, &QPushButton::clicked, this,
            [this] { emit commandRequested(QStringLiteral("importobjectsfromcsv")); });
    import->setToolTip(QStringLiteral("Import objects from a spreadsheet (CSV, tab-separated or Excel)"));
    connect(retrieve, &QPushButton::clicked, this,
            [this] { emit commandRequested(QStringLiteral("retrievedaset")); });
    retrieve->setToolTip(
        QStringLiteral("Add the objects of a client data set (a transfer set zip file) to this appraisal"));
    // The Customer Report, previewed; printing from the preview asks for the printer.
    connect(print, &QPushButton::clicked, this, [this] {
        if (!customer_) return;
        // A chain of one entry: the built-in customer layout run over the customer table itself,
        // so the report shows what commit has stored.
        std::vector<reports::ChainEntry> chain{{reports::customerLayout(), customer_, {}, true, false}};
        reports::Runner runner;
        auto doc = runner.runTwoPass(chain);
        // A report that cannot be run ends here without a preview.
        if (!doc) return;
        reports::PreviewWindow preview(std::move(*doc), QStringLiteral("Customer Report"), this);
        preview.exec();
    });
    for (QPushButton *b : {map, print, retrieve, clone, import}) top->addWidget(b);
    outer->addLayout(top);

    auto *columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    // Called once per column. It captures by reference, so it must stay local to the constructor;
    // the connections made inside it capture only this, the field name or the widget.
    auto build = [&](const ClientField *list, std::size_t n, const QString &title) {
        auto *box = new QGroupBox(title, this);
        auto *form = new QFormLayout(box);
        form->setVerticalSpacing(3);
        form->setContentsMargins(6, 4, 6, 4);
        for (std::size_t i = 0; i < n; ++i) {
            const ClientField &f = list[i];
            QWidget *w = nullptr;
            switch (f.kind) {
                case Kind::Text:
                case Kind::Upper:
                case Kind::Phone: {
                    auto *e = new QLineEdit(text(f.name), box);
                    // For phones the cap of 14 is just the length of "(XXX) XXX-XXXX".
                    if (f.length) e->setMaxLength(f.length);
                    if (f.kind == Kind::Phone) {
                        e->setPlaceholderText(QStringLiteral("(XXX) XXX-XXXX"));
                        // Limits the characters that can be typed; the layout of the number is
                        // left to formatPhone when the field is committed.
                        e->setValidator(new QRegularExpressionValidator(
                            QRegularExpression(QLatin1String(kPhoneCharacters)), e));
                    }
                    if (f.kind == Kind::Upper)
                        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                            // textEdited fires for typing but not for setText, so the correction
                            // does not call itself again. The comparison leaves text alone that is
                            // already in capitals.
                            if (t != t.toUpper()) e->setText(t.toUpper());
                        });
                    // Sent on Enter or when the box loses focus, so the record is written once per
                    // edit and not at each key.
                    connect(e, &QLineEdit::editingFinished, this, [this, name = f.name] { commit(name); });
                    w = e;
                    break;
                }
                case Kind::Money: {
                    auto *e = new QLineEdit(box);
                    if (r) e->setText(r->money(f.name).value_or({}).toDisplay());
                    e->setAlignment(Qt::AlignRight);
                    connect(e, &QLineEdit::editingFinished, this, [this, name = f.name] { commit(name); });
                    w = e;
                    break;
                }
                case Kind::Date: {
                    auto *d = new platform::DateBox(box);
                    // A missing or unreadable date becomes a null QDate.
                    d->setDate(r ? r->date(f.name).value_or({}) : QDate());
                    connect(d, &platform::DateBox::editingFinished, this,
                            [this, name = f.name] { commit(name); });
                    w = d;
                    break;
                }
                case Kind::Use: {
                    auto *c = new QComboBox(box);
                    c->setEditable(true);
                    c->addItems({QStringLiteral("Restricted Appraisal (1 user)"),
                                 QStringLiteral("Restricted Desktop Appraisal (1 user)"),
                                 QStringLiteral("Appraisal Report (Multiple Users)")});
                    c->setCurrentText(text(f.name));
                    // Picking and typing both arrive here, so typed text is stored at each change.
                    // The connection has to come after addItems and setCurrentText, which change
                    // the text themselves: commit would then run before the widget is in fields_,
                    // where at() throws.
                    connect(c, &QComboBox::currentTextChanged, this, [this, name = f.name] { commit(name); });
                    w = c;
                    break;
                }
                case Kind::Memo: {
                    // Read without the trimming of the text helper, so blank lines and indents in
                    // a memo stay as they were stored.
                    auto *m = new QPlainTextEdit(r ? r->text(f.name).value_or({}) : QString(), box);
                    m->setMaximumHeight(44);
                    // Written when the box is left, not at every key: a memo that grows is
                    // stored anew at the end of the memo file.
                    m->installEventFilter(this);
                    w = m;
                    break;
                }
            }
            // Without a record there is nothing to write to, so the fields show but cannot be
            // edited.
            w->setEnabled(ok);
            if (customer_) platform::guardText(w, *customer_, f.name, QString::fromLatin1(f.caption));
            // commit, eventFilter and the map button find the widget through this entry.
            fields_[f.name] = w;
            form->addRow(QString::fromLatin1(f.caption), w);
        }
        columns->addWidget(box, 1);
    };
    build(kClient, std::size(kClient), QStringLiteral("Client"));
    build(kAppraisal, std::size(kAppraisal), QStringLiteral("Appraisal"));

    // Counted once, while the page is built; without a to-do table the line stays empty.
    todo_ = new QLabel(todo ? todoLine(openTodos(*todo)) : QString(), this);
    todo_->setStyleSheet(QStringLiteral("color: rgb(200,0,0); font-weight: bold"));
    outer->addWidget(todo_);

    connect(map, &QPushButton::clicked, this, [this] {
        // The cast holds because the four fields used here are of kind Text or Upper, which are
        // built as line edits. The address comes from the boxes, so an edit shows on the map even
        // if it could not be saved.
        auto value = [this](const char *f) { return static_cast<QLineEdit *>(fields_.at(f))->text(); };
        platform::openUrl(mapUrl(value("address1"), value("city"), value("state"), value("zip")));
    });
}

bool ClientPage::eventFilter(QObject *watched, QEvent *event)
{
    // The constructor installs this filter on the memo boxes alone; the other widgets report
    // through their own signals. The loop goes from the widget back to its field name, since the
    // event carries only the object.
    if (event->type() == QEvent::FocusOut)
        for (const auto &[name, w] : fields_)
            if (w == watched) commit(name);
    // Passed on after the commit, so the box still handles losing the focus itself.
    return QWidget::eventFilter(watched, event);
}

QString ClientPage::todoText() const
{
    return todo_->text();
}

// Stores one field from its widget and returns whether it was written. The text may be put into
// its standard form on the way, so the box can look different afterwards.
bool ClientPage::commit(const std::string &name)
{
    const ClientField *f = findField(name);
    // The table is put back on its first record before each write, because other code may have
    // moved it since the page was built.
    if (!f || !store::onFirstRecord(customer_)) return false;
    QWidget *w = fields_.at(name);
    store::RecordWriter out(*customer_);
    switch (f->kind) {
        case Kind::Text:
        case Kind::Upper:
            out.text(name, static_cast<QLineEdit *>(w)->text());
            break;
        case Kind::Phone: {
            auto *e = static_cast<QLineEdit *>(w);
            const QString phone = formatPhone(e->text());
            // Shows the user the number as it is stored. setText does not send editingFinished, so
            // this does not start a second commit.
            if (phone != e->text()) e->setText(phone);
            out.text(name, phone);
            break;
        }
        case Kind::Money: {
            auto *e = static_cast<QLineEdit *>(w);
            // An emptied amount is stored as 0 instead of being refused.
            const auto m = store::Money::parse(e->text().isEmpty() ? QStringLiteral("0") : e->text());
            if (!m) {
                // The red box marks an amount that was not stored. Returning here, ahead of
                // replace(), leaves the old amount in the record and the typed text in the box to
                // be corrected.
                e->setStyleSheet(QStringLiteral("background: rgb(255,128,128)"));
                return false;
            }
            // Takes the red away once a corrected amount parses.
            e->setStyleSheet({});
            e->setText(m->toDisplay());
            out.money(name, *m);
            break;
        }
        case Kind::Date: {
            out.date(name, static_cast<platform::DateBox *>(w)->date());
            break;
        }
        case Kind::Use:
            out.text(name, static_cast<QComboBox *>(w)->currentText());
            break;
        case Kind::Memo:
            out.text(name, static_cast<QPlainTextEdit *>(w)->toPlainText());
            break;
    }
    // The value goes to the table here. On failure the user is told under the field's caption, and
    // the widget keeps the text, so the entry is not lost.
    if (auto st = out.replace(); !st) {
        platform::tellNotSaved(w, QString::fromLatin1(f->caption),
                               QString::fromStdString(st.error().message));
        return false;
    }
    return true;
}

}  // namespace workspace
