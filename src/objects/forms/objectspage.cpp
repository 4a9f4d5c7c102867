/*
 * Shows one appraisal's objects as a list beside a set of tabs, and carries the user's actions to
 * the object editor and the object table. The table's current record is the shared state: the
 * list, the bound boxes and the sub-pages show it, and a move or change ends in refresh() or
 * load() so that they follow. Typed text comes back through commit(), which writes one field and
 * then brings dependent ids, sort keys and values up to date. The loading_ flag separates boxes
 * being filled by code from boxes changed by the user. The editor's state (browsing, adding or
 * editing) and the multi-user flag decide, in updateStates(), what can be pressed or typed into.
 */
#include "objects/forms/objectspage.h"
#include "objects/labels.h"

#include "objects/fieldtools.h"
#include "objects/filter.h"
#include "objects/forms/fastentry.h"
#include "objects/forms/fieldbindings.h"
#include "objects/forms/fieldtoolforms.h"
#include "objects/forms/filterforms.h"
#include "objects/forms/informationtab.h"
#include "objects/forms/setdetailspage.h"
#include "objects/forms/valuecalcpage.h"
#include "platform/forms/datebox.h"

#include "reportengine/forms/previewwindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "images/forms/attachpage.h"
#include "images/forms/imagepages.h"
#include "images/forms/mediaplayer.h"
#include "images/images.h"
#include "objects/copying.h"
#include "objects/fields.h"
#include "objects/forms/comparablespage.h"
#include "objects/groupings.h"
#include "objects/refresh.h"
#include "objects/sets.h"
#include "objects/values.h"
#include "platform/desktop.h"
#include "platform/forms/fieldguard.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "spell/session.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Table;

// Order matters here. The editor comes first because the bindings and several pages take it or its
// table, and the pages exist before the tab handler is connected, since that handler uses them.
// The tab numbers used elsewhere follow from the addTab calls: 0 information, 1 flex, 2 images, 3
// comparables, 4 set details, 5 fast entry, 6 attachments, 7 value calculation. A tab inserted in
// the middle shifts the numbers written out in updateStates(), refresh() and the comparables
// handler.
ObjectsPage::ObjectsPage(appraisals::OpenAppraisal &open, const QString &appraiser, bool multi,
                         platform::Ui &ui, const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui), multi_(multi), clock_(clock)
{
    editor_ = std::make_unique<ObjectEditor>(ObjectEditor::Context{open, ui, clock, multi, appraiser});
    bound_ = std::make_unique<FieldBindings>(
        editor_->table(), this,
        FieldBindings::Hooks{[this](Binding &b) { commit(b); },
                             [this](const std::string &field) { openFieldEditor(field); },
                             [this](const std::string &field, QPoint at) { autotext(field, at); }});
    appraiser_ = appraiser;
    useNumber_ = store::firstRecordFlag(open_.table("preferences"), "use_number");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(1);
    buildToolbar(bar);
    outer->addLayout(bar);

    auto *body = new QHBoxLayout;
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels(
        {useNumber_ ? QStringLiteral("Own ID") : QStringLiteral("ID"), QStringLiteral("Name")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setFixedWidth(250);
    list_->header()->resizeSection(0, useNumber_ ? 80 : 50);
    connect(list_, &QTreeWidget::itemClicked, this, [this] { goRow(); });
    connect(list_, &QTreeWidget::itemActivated, this, [this] { goRow(); });
    list_->header()->setSectionsClickable(true);
    // Double-clicking the second heading lets the user choose what that column shows; the first
    // column is fixed to the identifier.
    connect(list_->header(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (section == 1) chooseColumn2();
    });
    auto *lists = new QVBoxLayout;
    lists->addWidget(list_, 1);
    if (multi_) {
        // Which objects the list shows: all, completed or not, the signed-in appraiser's.
        auto *box = new QWidget(this);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(0);
        listFilter_ = new QButtonGroup(this);
        const QStringList &captions = listFilterCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            auto *r = new QRadioButton(captions[i], box);
            QFont f = r->font();
            f.setPointSizeF(f.pointSizeF() * 0.85);
            r->setFont(f);
            listFilter_->addButton(r, i);
            // Fills downwards, three to a column: option 4 lands in row 1 of column 1. The button
            // id is the option number that setListFilter() casts to a ListFilter, so the order of
            // the captions has to match that enumeration.
            grid->addWidget(r, i % 3, i / 3);
        }
        listFilter_->button(0)->setChecked(true);
        // idClicked is emitted for the user's clicks and not for setChecked(), so the code can put
        // the mark back on button 0 without running the list filter again.
        connect(listFilter_, &QButtonGroup::idClicked, this, [this](int id) { setListFilter(id); });
        lists->addWidget(box);
    }
    auto *find = new QPushButton(QStringLiteral("Find"), this);
    find->setToolTip(QStringLiteral("Click here to find an object by id"));
    connect(find, &QPushButton::clicked, this, [this] {
        // Finding moves the table, which must not happen under an object being added or edited.
        if (editor_->state() != ObjectEditor::State::Browse) return;
        QDialog d(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        d.setWindowTitle(QStringLiteral("Find object by ID"));
        auto *lay = new QVBoxLayout(&d);
        lay->addWidget(new QLabel(QStringLiteral("Enter ID of object to find"), &d));
        auto *entry = new QLineEdit(&d);
        entry->setMaxLength(20);
        lay->addWidget(entry);
        auto *row = new QHBoxLayout;
        auto *go = new QPushButton(QStringLiteral("Find"), &d);
        go->setDefault(true);
        auto *close = new QPushButton(QStringLiteral("Close"), &d);
        row->addStretch();
        row->addWidget(go);
        row->addWidget(close);
        lay->addLayout(row);
        // The dialog stays open after a miss, with the entry cleared for another try. By then
        // findById() has already moved the page behind it to the first object.
        connect(go, &QPushButton::clicked, &d, [this, &d, entry] {
            if (findById(entry->text())) {
                d.accept();
                return;
            }
            entry->clear();
            entry->setFocus();
        });
        connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        d.exec();
    });
    lists->addWidget(find);
    body->addLayout(lists);

    auto *right = new QVBoxLayout;
    empty_ = new QLabel(
        QStringLiteral("There are no objects yet added to this appraisal.  Click the Add New button - "
                       "plus sign - on the toolbar to begin adding objects to this appraisal."),
        this);
    empty_->setWordWrap(true);
    empty_->setStyleSheet(QStringLiteral("color: rgb(0,0,160); font-weight: bold"));
    right->addWidget(empty_);
    tabs_ = new QTabWidget(this);
    {
        InformationTab::Hooks h;
        h.releaseFilter = [this] { releaseFilter(); };
        h.autotext = [this](const std::string &field, QPoint at) { autotext(field, at); };
        // Builds the object's name from another field, or clears it when no field is given. Line
        // breaks and runs of blanks become single spaces, and the result is cut to 100 characters.
        // Setting text by code does not count as finished typing, so the name is committed here by
        // hand. The result is false when nothing was done, while loading or when the object cannot
        // be changed.
        h.nameFrom = [this](QLineEdit *name, const QString &field) {
            if (loading_ || !editable()) return false;
            const QString text =
                field.isEmpty()
                    ? QString()
                    : store::RecordReader(editor_->table()).text(field.toStdString()).value_or({});
            name->setText(text.simplified().left(100));
            if (Binding *b = bound_->find("idxentry")) commit(*b);
            return true;
        };
        // load() ticks these boxes from the editor's own locks; without the loading_ test that
        // would be sent back to the editor as a user's choice.
        h.lock = [this](Level l, bool on) {
            if (!loading_) editor_->setLock(l, on);
        };
        h.attachPicture = [this] {
            if (editable()) pictures_->attach(1);
        };
        h.attachPath = [this](const QString &path) {
            if (editable()) pictures_->attachPath(1, path);
        };
        h.showPictures = [this] { tabs_->setCurrentWidget(pictures_); };
        info_ = new InformationTab(open_, *bound_, useNumber_, multi_, std::move(h), this);
    }
    tabs_->addTab(info_, QStringLiteral("&Object Information"));
    tabs_->addTab(new FlexTab(*bound_, this), QStringLiteral("Object &Flex Fields"));
    pictures_ = new images::ObjectImagesPage(open_, ui_, appraiser_, this);
    connect(pictures_, &images::ObjectImagesPage::changed, this, [this] { load(); });
    tabs_->addTab(pictures_, QStringLiteral("Object I&mages"));
    comparables_ = new ComparablesPage(open_, ui_, appraiser_, useNumber_, this);
    // A change among the comparables alters nothing but the count in the tab's caption, so the
    // full refresh is spared. Without a current object (serial 0) the count is 0.
    connect(comparables_, &ComparablesPage::changed, this, [this] {
        Table *comps = open_.table("comparable");
        const qint64 serial = editor_->currentSerial();
        tabs_->setTabText(
            3, objects::comparablesCaption(comps && serial ? objects::comparableCount(*comps, serial) : 0));
    });
    tabs_->addTab(comparables_, objects::comparablesCaption(0));
    setDetails_ = new SetDetailsPage(open_, *editor_, ui_, this);
    connect(setDetails_, &SetDetailsPage::changed, this, [this] { refresh(); });
    connect(setDetails_, &SetDetailsPage::valueMoved, this, [this] { valueChanged(); });
    connect(setDetails_, &SetDetailsPage::statesChanged, this, [this] { updateStates(); });
    tabs_->addTab(setDetails_, QStringLiteral("Set Details"));
    fastEntry_ = new FastEntryGrid(*editor_, false, this);
    // The flag is up just for the length of this refresh, so that refresh() does not refill the
    // grid that has itself reported the change.
    connect(fastEntry_, &FastEntryGrid::changed, this, [this] {
        fromGrid_ = true;
        refresh();
        fromGrid_ = false;
    });
    connect(fastEntry_, &FastEntryGrid::undockRequested, this, [this] { undock(); });
    tabs_->addTab(fastEntry_, QStringLiteral("Fast Data Entry/Edit"));
    attachments_ = new images::AttachPage(
        open_.table("attachobj"), ui_, store::firstRecordText(open_.table("preferences"), "img_loc"), this);
    attachments_->setObjectTexts();
    tabs_->addTab(attachments_, store::firstRecordFlag(open_.table("preferences"), "p_itm_obj")
                                    ? QStringLiteral("Item attachments")
                                    : QStringLiteral("Object Attachments"));
    valueCalc_ = new ValueCalcPage(open_, *editor_, ui_, this);
    connect(valueCalc_, &ValueCalcPage::changed, this, [this] { refresh(); });
    tabs_->addTab(valueCalc_, QStringLiteral("Value Calc"));
    // Connected after the last addTab, because adding the first tab to an empty QTabWidget already
    // emits currentChanged, at a time when the pages compared here would not exist yet. An invalid
    // QColor gives the tab its default colour back.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        // The fast-entry grid: its tab blue, its own toolbar in place of the page's.
        const bool grid = tabs_->widget(i) == fastEntry_;
        tabs_->tabBar()->setTabTextColor(tabs_->indexOf(fastEntry_), grid ? QColor(0, 0, 255) : QColor());
        if (grid) fastEntry_->refresh();
        setPageShown(tabs_->widget(i) == setDetails_ || tabs_->widget(i) == comparables_ || grid);
    });
    right->addWidget(tabs_, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto *addKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), this);
    addKey->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut asks the button whether the action is allowed, so the rules in updateStates()
    // hold for key and mouse alike.
    connect(addKey, &QShortcut::activated, this, [this] {
        if (button(QStringLiteral("add"))->isEnabled()) add();
    });
    // F7 checks the spelling of the descriptive or flex field that has the focus.
    auto *spellKey = new QShortcut(QKeySequence(Qt::Key_F7), this);
    spellKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(spellKey, &QShortcut::activated, this, [this] { spellFocusedField(); });
    auto *editKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), this);
    editKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(editKey, &QShortcut::activated, this, [this] {
        if (button(QStringLiteral("edit"))->isEnabled()) edit();
    });

    (void)editor_->table().goTop();
    // The second column's field has to be known before the list is filled, and the refresh inside
    // reload() fills it.
    applyColumn2();
    reload();
}

// Members such as the editor are destroyed before the QWidget base deletes its child widgets, so
// grids left to Qt would outlive the editor they use. A child deleted here also leaves its
// parent's list of children, so it is not deleted a second time.
ObjectsPage::~ObjectsPage()
{
    // The grids work through the editor: they go (keeping their column widths) before it does.
    delete fastWindow_;
    delete fastEntry_;
}

// Looks a toolbar button up by the name given in buildToolbar(), and gives null for an unknown
// name. The shortcuts use the result unchecked, which holds as long as "add" and "edit" are among
// the buttons made.
QToolButton *ObjectsPage::button(const QString &name) const
{
    for (const auto &[n, b] : buttons_)
        if (n == name) return b;
    return nullptr;
}

void ObjectsPage::buildToolbar(QLayout *into)
{
    // Makes one button and records it under its name; updateStates() decides by that name when it
    // can be pressed, so renaming a button means changing the name there too.
    auto make = [&](const QString &name, const QString &text, const QString &tip, QStyle::StandardPixmap icon,
                    std::function<void()> action) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        if (icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(icon));
            b->setIconSize(QSize(20, 20));
        } else {
            b->setText(text);
        }
        // A button made without an action is marked by the end of its tooltip, and updateStates()
        // recognises it by exactly that ending to keep it disabled. The two texts have to stay the
        // same.
        if (action)
            connect(b, &QToolButton::clicked, this, action);
        else
            b->setToolTip(tip + QStringLiteral(" (in a later version of Curavel)"));
        buttons_.emplace_back(name, b);
        into->addWidget(b);
        return b;
    };
    // Stands for "no icon": the button then shows its text instead.
    const auto none = QStyle::SP_CustomBase;
    make("first", {}, QStringLiteral("First"), QStyle::SP_MediaSkipBackward,
         [this] { move([this] { return editor_->first(); }); });
    make("previous", {}, QStringLiteral("Previous"), QStyle::SP_MediaSeekBackward,
         [this] { move([this] { return editor_->previous(); }); });
    make("next", {}, QStringLiteral("Next"), QStyle::SP_MediaSeekForward,
         [this] { move([this] { return editor_->next(); }); });
    make("last", {}, QStringLiteral("Last"), QStyle::SP_MediaSkipForward,
         [this] { move([this] { return editor_->last(); }); });
    make("add", QStringLiteral("Add"), QStringLiteral("Click here or press ALT-A to add a new object"), none,
         [this] { add(); });
    make("save", QStringLiteral("Save"), QStringLiteral("Save Object"), none, [this] { save(); });
    make("saveadd", QStringLiteral("Save && Add"), QStringLiteral("Save and Add another"), none,
         [this] { saveAndAdd(); });
    make("edit", QStringLiteral("Edit"), QStringLiteral("Click here  or press ALT-E to edit this object"),
         none, [this] { edit(); });
    make("delete", QStringLiteral("Delete"), QStringLiteral("Delete"), none, [this] { remove(); });
    make("browse", {}, QStringLiteral("Click here to browse objects"), QStyle::SP_FileDialogDetailedView,
         [this] { browse(false); });
    make("browsecat", {}, QStringLiteral("Click here to browse objects by category"),
         QStyle::SP_FileDialogListView, [this] { browse(true); });
    // The report is built from the table, so changes still open in the editor are saved first.
    // Nothing happens without a current object or when no report function has been set.
    make("print", {}, QStringLiteral("Print"), QStyle::SP_FileDialogInfoView, [this] {
        if (editor_->table().eof() || !report_) return;
        saveIfEditing();
        reports::showReport(report_(), QStringLiteral("Object Report"), ui_, this);
    });
    make("spell", QStringLiteral("Spell"), QStringLiteral("Spell check"), none, [this] { spellObject(); });
    make("mail", QStringLiteral("E-mail"), QStringLiteral("E-mail"), none, [this] { mail(); });
    make("search", {}, QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, [this] { search(); });
    make("clone", QStringLiteral("Clone"), QStringLiteral("Clone"), none, [this] { clone(); });
    make("media", {}, QStringLiteral("Sound or video"), QStyle::SP_MediaPlay, [this] {
        if (editor_->table().eof()) return;
        images::MediaPlayerForm form(open_, ui_, this);
        form.exec();
    });
    make("filter", QStringLiteral("Filter"), QStringLiteral("Click here to set a filter"), none,
         [this] { setFilter(); });
    make("release", QStringLiteral("Release Filter"), QStringLiteral("Click here to release the filter"),
         none, [this] { releaseFilter(); });
    make("copyto", QStringLiteral("Copy To..."), QStringLiteral("Copy Object to another appraisal"), none,
         [this] { copyToAppraisal(); });
    // The cast holds because the constructor passes a QHBoxLayout; a caller with another kind of
    // layout would break it.
    static_cast<QHBoxLayout *>(into)->addStretch();
}

// Called with true for the tabs that work without the object toolbar: set details, comparables and
// the fast-entry grid. On the other tabs the set details page is told that it has been left.
void ObjectsPage::setPageShown(bool shown)
{
    // While the set lines are worked on, the object toolbar stands aside.
    if (!shown) setDetails_->leave();
    // This shows or hides the filter and release buttons together; updateStates() must follow,
    // because it ends by leaving just the one that fits the present filter.
    for (const auto &[name, b] : buttons_) b->setVisible(!shown);
    updateStates();
}

// Tells whether the current object may be changed now. While adding or editing it may. While
// browsing, a single-user appraisal takes changes straight into the fields unless its noadd flag
// is set, and a multi-user one requires Edit first. Without a current record the answer is no.
bool ObjectsPage::editable() const
{
    if (editor_->table().eof()) return false;
    if (editor_->state() != ObjectEditor::State::Browse) return true;
    return !multi_ && !open_.noadd;
}

// Takes one box's content into the current record. The switch hands the value to the writer,
// replace() stores it, and the steps after that update what depends on the field. An entry that is
// refused, or that fails to be written, ends in load(), which puts the stored value back in the
// box.
void ObjectsPage::commit(Binding &b)
{
    // Boxes being filled by load() or the choice lists also report changes; those must not be
    // written back as if they had been typed.
    if (loading_ || !editable()) return;
    Table &t = editor_->table();
    if (t.eof()) return;
    store::RecordWriter w(t);
    const std::string &f = b.field;
    switch (b.kind) {
        case Kind::Text:
            w.text(f, static_cast<QLineEdit *>(b.widget)->text());
            break;
        case Kind::Memo:
            w.text(f, static_cast<QPlainTextEdit *>(b.widget)->toPlainText());
            break;
        case Kind::Integer:
            // Text that is not a whole number converts to 0, so an emptied box stores 0 and so
            // does "12a". The decimal numbers below behave the same way.
            w.integer(f, static_cast<QLineEdit *>(b.widget)->text().trimmed().toLongLong());
            break;
        case Kind::Number:
            w.number(f, static_cast<QLineEdit *>(b.widget)->text().trimmed().toDouble());
            break;
        case Kind::Money: {
            const QString text = static_cast<QLineEdit *>(b.widget)->text();
            // An empty amount counts as zero. Other text that cannot be read as money is reported,
            // and the stored amount comes back into the box.
            auto m = Money::parse(text.trimmed().isEmpty() ? QStringLiteral("0") : text);
            if (!m) {
                ui_.message({QStringLiteral("\"%1\" is not an amount.").arg(text.trimmed()),
                             QStringLiteral("Value"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                             0});
                load();
                return;
            }
            w.money(f, *m);
            break;
        }
        case Kind::Date: {
            w.date(f, static_cast<platform::DateBox *>(b.widget)->date());
            break;
        }
        case Kind::Logical:
            w.logical(f, static_cast<QCheckBox *>(b.widget)->isChecked());
            break;
        case Kind::Combo: {
            auto *c = static_cast<QComboBox *>(b.widget);
            QString text = c->currentText();
            // Finds out whether this combo is one of the three grouping levels. Other combos match
            // none of them and go straight to the write below.
            for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) {
                if (c != info_->level(l)) continue;
                // Leaving a grouping box unchanged must not raise the question of accepting its
                // name again.
                if (text.trimmed() == store::RecordReader(t).text(f).value_or({}).trimmed()) return;
                // There are three outcomes: an error, a refusal (no name inside), or the name to
                // store, which may be spelt differently from what was typed. The caption is passed
                // without its colon.
                auto accepted = acceptGroupingName(
                    open_, l, text, info_->levelCaption(l)->text().remove(QLatin1Char(':')), ui_);
                if (!accepted) failed(accepted.error());
                if (!accepted || !*accepted) {
                    load();  // refused: the box shows what the object holds
                    return;
                }
                text = **accepted;
                // The list's own spelling, and a name just added among the choices.
                loading_ = true;
                // The accepted text goes into the box before the list is rebuilt, because
                // fillLevelChoices() keeps whatever the box shows at that moment. It also puts
                // loading_ back as it found it, so the flag stays up until the end of this block.
                c->setEditText(text);
                fillLevelChoices(l);
                const int at = c->findText(text);
                if (at >= 0)
                    c->setCurrentIndex(at);
                else
                    c->setEditText(text);
                // The subcategories follow the category chosen.
                if (l == Level::Category) fillLevelChoices(Level::Subcategory);
                loading_ = false;
            }
            w.text(f, text);
            break;
        }
    }
    // Nothing to write when the box holds what the record holds.
    if (auto st = w.replace(); !st) {
        failed(st.error());
        load();
        return;
    }
    if (f == "id_own") {
        // The editor is given the old and the new identifier. The remembered one is then moved on,
        // so that a second change on the same object starts from the first one and not from what
        // load() found.
        if (auto st = editor_->ownIdChanged(idOwnOnEntry_, static_cast<QLineEdit *>(b.widget)->text()); !st)
            failed(st.error());
        idOwnOnEntry_ = static_cast<QLineEdit *>(b.widget)->text();
    } else if (f == "sort_key") {
        if (auto st = editor_->sortKeyChanged(static_cast<QLineEdit *>(b.widget)->text()); !st)
            failed(st.error());
    }
    static const std::vector<std::string> valueInputs = {"quantity",  "weight",    "perweight",
                                                         "useweight", "val_each",  "val_each1",
                                                         "val_each2", "val_each3", "val_each4"};
    // The last character tells which of the five values is meant: "use_calc" is value 0 and
    // "use_calc3" is value 3. setCalc() does the work for that value, and valueChanged() then
    // shows the amounts.
    if (f.rfind("use_calc", 0) == 0) {
        const int which = f == "use_calc" ? 0 : f.back() - '0';
        if (auto st = setCalc(t, which, static_cast<QCheckBox *>(b.widget)->isChecked()); !st)
            failed(st.error());
        valueChanged();
    } else if (std::find(valueInputs.begin(), valueInputs.end(), f) != valueInputs.end()) {
        if (auto st = recalcValues(t); !st) failed(st.error());
        valueChanged();
    }
    // Corrects the one row in place instead of refilling the list, which would walk through the
    // whole table after an ordinary entry. The second column is touched just when it shows the
    // name.
    if (f == "idxentry" || f == "id_own") {
        if (auto *item = list_->currentItem()) {
            store::RecordReader r(t);
            item->setText(
                0, useNumber_ ? r.text("id_own").value_or({}) : QString::number(r.integer("id").value_or(0)));
            if (column2Field_ == "idxentry") item->setText(1, r.text("idxentry").value_or({}));
        }
    }
}

// Rebuilds a level's drop-down without losing the text in its box. That text is read before
// clear() and put back afterwards, as a list entry if there is one and otherwise as free text, so
// a grouping that is no longer listed still shows. For subcategories the category box must already
// hold its final text.
void ObjectsPage::fillLevelChoices(Level l)
{
    QComboBox *c = info_->level(l);
    const QString shown = c->currentText();
    // The earlier value of the flag is kept and restored, because load() and commit() call this
    // while they hold loading_ themselves.
    const bool wasLoading = std::exchange(loading_, true);
    c->clear();
    c->addItem(QString());
    if (l == Level::Subcategory) {
        // The chosen category's own subcategories first, the others below a line.
        int belonging = 0;
        const QStringList names =
            subcategoryChoices(open_, info_->level(Level::Category)->currentText(), &belonging);
        // The first "belonging" names are the category's own. With five names of which two belong,
        // the box shows two, a line, then three. The line is left out when either part would be
        // empty.
        c->addItems(names.mid(0, belonging));
        if (belonging > 0 && belonging < names.size()) c->insertSeparator(c->count());
        c->addItems(names.mid(belonging));
    } else {
        c->addItems(groupingChoices(open_, l));
    }
    const int at = c->findText(shown);
    if (at >= 0)
        c->setCurrentIndex(at);
    else
        c->setEditText(shown);
    loading_ = wasLoading;
}

// Shows the amounts again after a calculation has changed them in the record. It is lighter than
// load(), which would rewrite every bound box, including the one the user is in.
void ObjectsPage::valueChanged()
{
    // Only the value boxes and the quantity (a set's lines make both) change:
    // the one being typed in keeps its focus.
    loading_ = true;
    store::RecordReader r(editor_->table());
    for (auto &b : bound_->all()) {
        auto *e = qobject_cast<QLineEdit *>(b->widget);
        if (!e || e->hasFocus()) continue;
        if (b->kind == Kind::Money)
            e->setText(r.money(b->field).value_or(Money()).toDisplay());
        else if (b->field == "quantity")
            e->setText(QString::number(r.integer(b->field).value_or(0)));
    }
    loading_ = false;
    updateStates();
}

// Fills the boxes and sub-pages from the current record, or empties them when there is none. It
// does not move the table. At its end it clears loading_ outright instead of restoring it, so code
// that needs the flag to stay up must not call this in between.
void ObjectsPage::load()
{
    loading_ = true;
    Table &t = editor_->table();
    const bool have = !t.eof() && !t.bof() && t.recno() >= 1;
    std::optional<store::RecordReader> r;
    if (have) r.emplace(t);
    // The groupings' choices: shown rows, plus the object's own value when it is not listed;
    // the subcategories those of the object's category first.
    info_->level(Level::Category)->setEditText(r ? r->text("category").value_or({}).trimmed() : QString());
    for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) {
        fillLevelChoices(l);
        info_->lock(l)->setChecked(editor_->locked(l));
    }
    bound_->show(r ? &*r : nullptr);
    // Kept so that commit() can hand the editor the identifier as it was before the user's change.
    idOwnOnEntry_ = r ? r->text("id_own").value_or({}) : QString();
    const QDateTime spell = r ? r->dateTime("last_spell").value_or(QDateTime()) : QDateTime();
    info_->lastSpell()->setText(spell.isValid() ? spell.toString(QStringLiteral("MM/dd/yyyy hh:mm AP"))
                                                : QString());
    info_->setNote()->setVisible(r && r->logical("use_set").value_or(false));
    valueCalc_->showUse(r && r->logical("use_val").value_or(false));

    // The first picture, scaled on load.
    info_->image()->showPicture(r ? r->text("image1").value_or({}) : QString(),
                                r ? r->text("image1c").value_or({}) : QString());
    pictures_->load();
    comparables_->load();
    // No value means no current object, which is different from a serial number of 0.
    attachments_->setOwner(r ? std::optional<qint64>(r->integer("serialno").value_or(0)) : std::nullopt);
    loading_ = false;
    valueCalc_->fill();
    updateStates();
}

// Sets everything that depends on the editor's state, the current record and the preferences:
// buttons, read-only boxes, visible levels and values, and open tabs. It writes no data, so it can
// be called after any change. The order inside counts, because later steps narrow what earlier
// ones have allowed.
void ObjectsPage::updateStates()
{
    Table &t = editor_->table();
    const auto state = editor_->state();
    const bool browsing = state == ObjectEditor::State::Browse;
    const bool have = !t.eof();
    empty_->setVisible(!have && browsing);
    list_->setEnabled(browsing);
    const bool canEdit = editable();
    const bool editing = state == ObjectEditor::State::Editing;
    // Names missing from this chain, such as "search" and "media", stay enabled; their actions
    // test the state themselves. While an object is being added, save and save-and-add are on,
    // whereas add, the moves and both copy buttons are off.
    for (const auto &[name, b] : buttons_) {
        bool on = b->toolTip().endsWith(QLatin1String("(in a later version of Curavel)")) ? false : true;
        if (name == "save" || name == "saveadd")
            on = on && !browsing;
        else if (name == "first" || name == "previous" || name == "next" || name == "last" ||
                 name == "edit" || name == "delete")
            on = on && browsing && have;
        // While editing, copies can be made; in multi-user mode only then.
        else if (name == "clone" || name == "copyto")
            on = on && have && (editing || (browsing && !multi_));
        else if (name == "add")
            on = on && browsing;
        else if (name == "browse" || name == "browsecat")
            on = on && browsing && have;
        else if (name == "filter" || name == "release")
            on = on && browsing;
        // The single-object report: in single-user mode only.
        else if (name == "mail" || name == "spell" || name == "print")
            on = on && have && !multi_;
        b->setEnabled(on);
    }
    store::RecordReader r(t);
    const QString note =
        have ? quantityNote(r.integer("quantity").value_or(0), r.logical("use_calc").value_or(false),
                            r.logical("use_set").value_or(false))
             : QString();
    info_->quantityNote()->setText(note);
    info_->quantityNote()->setVisible(!note.isEmpty());
    for (auto &b : bound_->all()) {
        const bool fixed = b->widget->property("alwaysReadOnly").toBool();
        bool on = canEdit && !fixed;
        // A calculated value is read-only; a value by weight too.
        for (int i = 0; i < 5; ++i) {
            const ValueFields f = valueFields(i);
            if (b->field == f.value && have &&
                (r.logical(f.calc).value_or(false) || (i == 0 && r.logical("use_val").value_or(false)) ||
                 (i == 0 && r.logical("useweight").value_or(false))))
                on = false;
        }
        // A set's quantity and value are the totals of its lines.
        if ((b->field == "quantity" || b->field == "value") && have && r.logical("use_set").value_or(false))
            on = false;
        // Text boxes become read-only instead of disabled, so their content can still be selected
        // and copied. Widgets without a read-only mode are disabled.
        if (auto *e = qobject_cast<QLineEdit *>(b->widget))
            e->setReadOnly(!on);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(b->widget))
            m->setReadOnly(!on);
        else
            b->widget->setEnabled(on);
    }
    // The report format decides which descriptive fields are used.
    const auto restriction =
        objects::restrictionFor(store::firstRecordText(open_.table("preferences"), "report_f"));
    // Runs after the loop above and sets the enabled state of the descriptive fields by the report
    // format. For text boxes the read-only state set there stays in force, so such a field takes
    // typing when both agree.
    for (auto &b : bound_->all())
        if (objects::descriptiveFields().contains(QString::fromStdString(b->field)))
            b->widget->setEnabled(restriction.enabled.contains(QString::fromStdString(b->field)));
    pictures_->setEditable(canEdit);
    info_->image()->setDropsAllowed(canEdit);
    info_->restriction()->setText(restriction.notice);
    info_->restriction()->setVisible(!restriction.notice.isEmpty());
    // The locks can be set while browsing or adding, but not while an existing object is being
    // edited.
    for (int i = 0; i < 3; ++i)
        info_->lock(Level(i))->setEnabled(browsing || state == ObjectEditor::State::Adding);

    // Levels in use, captions from the labels.
    Table *prefs = open_.table("preferences");
    const char *use[] = {"use_chap", "use_cat", "use_sub"};
    for (int i = 0; i < 3; ++i) {
        const bool inUse = store::firstRecordFlag(prefs, use[i]);
        info_->levelRow(Level(i))->setVisible(inUse);
        info_->levelCaption(Level(i))->setVisible(inUse);
    }
    // Values: the valuation type captions, the calculate parts where the appraisal calculates.
    QString type = store::firstRecordText(prefs, "appr_type").trimmed();
    // When the type is OTHER, in capitals or not, the caption comes from the appraisal's own
    // wording in a second field.
    if (type.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0)
        type = store::firstRecordText(prefs, "appr_typeo").trimmed();
    // Value 0 takes its fields without a number, the others with theirs. For i = 2 the caption is
    // in val2 and the switches are use_val2 and calc_val2; with an empty caption the box is headed
    // "Value 3:", as the user counts from one. Value 0 is shown whatever the switches say.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        QString cap = i == 0 ? type : store::firstRecordText(prefs, "val" + n).trimmed();
        if (cap.isEmpty()) cap = i == 0 ? QStringLiteral("Value") : QStringLiteral("Value %1").arg(i + 1);
        info_->valueCaption(i)->setText(cap + QLatin1Char(':'));
        const bool used = i == 0 || store::firstRecordFlag(prefs, "use_val" + n);
        info_->valueRow(i)->setVisible(used);
        info_->valueCaption(i)->setVisible(used);
        info_->valueEach(i)->setVisible(store::firstRecordFlag(prefs, i == 0 ? "calc_val" : "calc_val" + n));
    }
    // Sets and the value calculation exclude each other.
    const bool useSet = have && r.logical("use_set").value_or(false);
    const bool useVal = have && r.logical("use_val").value_or(false);
    // 7 is the value calculation and 4 the set details, by the order of the addTab calls. An
    // object that uses a set closes the first, and one that uses the calculation closes the
    // second.
    tabs_->setTabEnabled(7, have && !useSet);
    tabs_->setTabEnabled(4, have && !useVal);
    // The fast-entry grid and the Object Information page are not open for
    // changes at once: whichever adds or edits keeps the other closed.
    const bool onGrid = tabs_->currentWidget() == fastEntry_;
    tabs_->setTabEnabled(tabs_->indexOf(fastEntry_), browsing || onGrid);
    tabs_->setTabEnabled(0, browsing || !onGrid);
    valueCalc_->setEditable(canEdit, have, useVal);
    comparables_->setEditable(canEdit && have);
    setDetails_->setEditable(canEdit, have, useSet);
    const QString noun =
        store::firstRecordFlag(prefs, "p_itm_obj") ? QStringLiteral("Item") : QStringLiteral("Object");
    tabs_->setTabText(0, QStringLiteral("&") + noun + QStringLiteral(" Information") +
                             (state == ObjectEditor::State::Browse ? QString() : QStringLiteral("-Edit")));
    updateFilterButtons();
}

// At most one of the two buttons shows: the one that sets a filter or the one that releases it. On
// the tabs that hide the object toolbar neither may appear, so the three pages tested here have to
// match those in the tab handler.
void ObjectsPage::updateFilterButtons()
{
    const bool set = objectFilterSet();
    const bool toolbar = tabs_->currentWidget() != setDetails_ && tabs_->currentWidget() != comparables_ &&
                         tabs_->currentWidget() != fastEntry_;
    if (QToolButton *b = button(QStringLiteral("filter"))) b->setVisible(toolbar && !set);
    if (QToolButton *b = button(QStringLiteral("release"))) b->setVisible(toolbar && set);
    info_->filterLabel()->setVisible(set);
}

bool ObjectsPage::filterShown() const
{
    return objectFilterSet();
}

void ObjectsPage::setFilter()
{
    if (editor_->state() != ObjectEditor::State::Browse) return;
    SetFilterDialog d(open_, ui_, this);
    if (d.exec() != QDialog::Accepted) return;
    // A filter and a list choice do not hold together, so the mark goes back to the first choice.
    // The group exists in multi-user mode only, hence the test.
    if (listFilter_) listFilter_->button(0)->setChecked(true);
    editor_->releaseLocks();
    (void)editor_->table().goTop();
    refresh();
    emit filterChanged(true);
}

void ObjectsPage::releaseFilter()
{
    if (editor_->state() != ObjectEditor::State::Browse) return;
    Table *prefs = open_.table("preferences");
    if (auto st =
            releaseObjectFilter(editor_->table(), store::firstRecordFlag(prefs, "use_sort"), useNumber_);
        !st)
        failed(st.error());
    if (listFilter_) listFilter_->button(0)->setChecked(true);
    ui_.notice(QStringLiteral("Filter is released....."), 2);
    editor_->releaseLocks();
    refresh();
    emit filterChanged(false);
}

// Applies one of the six list choices, 0 to 5. If a filter is set the user is asked first, since
// the choice replaces it. On a refusal the mark returns to button 0, where setFilter() had put it.
void ObjectsPage::setListFilter(int option)
{
    if (editor_->state() != ObjectEditor::State::Browse || option < 0 || option > 5) return;
    // The list choice and the filter share the object table: say so before one replaces the other.
    if (objectFilterSet()) {
        const auto a = ui_.message(
            {QStringLiteral("A filter is set.  Showing this list releases it.  Do you want to continue?"),
             QStringLiteral("Filter Set"), platform::Icon::Question, platform::Buttons::YesNo, 1, 0});
        if (a != platform::Answer::Yes) {
            if (listFilter_) listFilter_->button(0)->setChecked(true);
            return;
        }
    }
    // Noted beforehand, because the call below replaces the filter and the signal has to tell of a
    // filter that is gone.
    const bool wasSet = objectFilterSet();
    // The namespace is needed: the bare name would find this method instead of the function that
    // works on the table.
    if (auto st = objects::setListFilter(editor_->table(), ListFilter(option), appraiser_); !st)
        failed(st.error());
    if (listFilter_) listFilter_->button(option)->setChecked(true);
    editor_->releaseLocks();
    refresh();
    if (wasSet) emit filterChanged(false);
}

void ObjectsPage::browse(bool byCategory)
{
    if (editor_->state() != ObjectEditor::State::Browse || editor_->table().eof()) return;
    BrowseObjectsDialog d(open_, byCategory, this);
    d.exec();
    const std::uint32_t recno = d.highlighted();
    // The dialog gives the highlighted record's number, or 0 for none, which leads to the first
    // object. Releasing the locks is part of the step, so that it happens before the table leaves
    // the record.
    move([this, recno]() -> xbase::Status {
        editor_->releaseLocks();
        if (recno) return editor_->table().go(recno);
        return editor_->table().goTop();
    });
    applyColumn2();
}

void ObjectsPage::search()
{
    if (editor_->state() != ObjectEditor::State::Browse || !search_) return;
    // The search is handed the live table, so the place is noted before it runs and gone back to
    // when nothing was chosen. A place outside 1 to the record count, as at the end of the file,
    // leads to the first object.
    const std::uint32_t at = editor_->table().recno();
    const std::uint32_t hit = search_(editor_->table(), this);
    // The chosen hit becomes the current object; without one the object stays.
    move([this, hit, at]() -> xbase::Status {
        editor_->releaseLocks();
        if (hit) return editor_->table().go(hit);
        if (at >= 1 && at <= editor_->table().recordCount()) return editor_->table().go(at);
        return editor_->table().goTop();
    });
}

void ObjectsPage::chooseColumn2()
{
    Column2Dialog d(open_, this);
    d.exec();
    applyColumn2();
}

void ObjectsPage::applyColumn2()
{
    const QString code = store::firstRecordText(open_.table("preferences"), "col2");
    const auto c = column2For(code, open_.table("labels"), !useNumber_);
    // A code with no matching column leaves the present column and the list as they are.
    if (!c) return;
    column2Field_ = c->field;
    list_->headerItem()->setText(1, c->heading);
    fillList();
}

// Opens one field in a window of its own. What stands in the box is committed first, so that the
// record the window is given already holds it. The window is read-only when the object cannot be
// changed or when the box on the page is itself read-only or disabled. Null means there is no
// current object.
QWidget *ObjectsPage::openFieldEditor(const std::string &field)
{
    Table &t = editor_->table();
    if (t.eof()) return nullptr;
    Binding *b = bound_->find(field);
    if (b) commit(*b);
    bool readOnly = !editable();
    if (b) {
        if (auto *m = qobject_cast<QPlainTextEdit *>(b->widget))
            readOnly = readOnly || m->isReadOnly() || !m->isEnabled();
    }
    auto *w = new FieldEditorWindow(*editor_, field, t.recno(), readOnly, this);
    connect(w, &FieldEditorWindow::saved, this, [this] { load(); });
    w->show();
    return w;
}

void ObjectsPage::autotext(const std::string &field, QPoint at)
{
    Table *stdtext = open_.table("stdtext");
    QWidget *box = fieldWidget(QString::fromStdString(field));
    if (!stdtext || !box || !editable()) return;
    Binding *b = bound_->find(field);
    // The menu puts its text into the box by code, so the binding is committed here by hand once
    // the text has been chosen.
    autotextMenu(box, *stdtext, QString::fromStdString(field), ui_, at, [this, b, box] {
        if (b) commit(*b);
        box->setFocus();
    });
}

FastEntryWindow *ObjectsPage::fastEntryWindow() const
{
    // The cast holds because undock() is the one place that sets the pointer, and it stores a
    // FastEntryWindow there. A null pointer stays null.
    return static_cast<FastEntryWindow *>(fastWindow_);
}

void ObjectsPage::undock()
{
    if (!fastWindow_) {
        auto *w = new FastEntryWindow(*editor_, this);
        connect(w->grid(), &FastEntryGrid::changed, this, [this] { refresh(); });
        // The window can go away without this page, so its end clears the pointer. Otherwise
        // refresh() would reach into a deleted window, and a later undock() would try to show it.
        connect(w, &QObject::destroyed, this, [this] { fastWindow_ = nullptr; });
        fastWindow_ = w;
    }
    fastWindow_->show();
    fastWindow_->raise();
    fastEntry_->refresh();
}

// Walks through the whole table to build the rows, which moves the current record. The record
// number is therefore noted first and gone back to afterwards; 0 stands for "was at the end" and
// leads to the first record. Records hidden by a filter on the table do not become rows.
void ObjectsPage::fillList()
{
    list_->clear();
    Table &t = editor_->table();
    const std::uint32_t at = t.eof() ? 0 : t.recno();
    QTreeWidgetItem *current = nullptr;
    if (t.goTop()) {
        QList<QTreeWidgetItem *> items;
        while (!t.eof()) {
            store::RecordReader r(t);
            QString second = r.text(column2Field_).value_or({});
            // Other fields may be long or run over several lines, so they are put on one line and
            // cut to 50 characters. The name is shown as stored.
            if (column2Field_ != "idxentry") second = second.simplified().left(50);
            auto *item = new QTreeWidgetItem(
                {useNumber_ ? r.text("id_own").value_or({}) : QString::number(r.integer("id").value_or(0)),
                 second});
            // goRow() finds the record by this number, so rows need not follow the order or the
            // count of the records.
            item->setData(0, Qt::UserRole, t.recno());
            if (t.recno() == at) current = item;
            items << item;
            if (!t.skip(1)) break;
        }
        list_->addTopLevelItems(items);
    }
    if (at)
        (void)t.go(at);
    else
        (void)t.goTop();
    if (!current && list_->topLevelItemCount() > 0) current = list_->topLevelItem(0);
    // Selecting by code emits neither itemClicked nor itemActivated, so this does not call goRow()
    // and start another refresh.
    if (current) list_->setCurrentItem(current);
}

// The common ending of moves, saves and changes made on other pages. Work is registered by step
// and run() carries it out. Filling the list precedes load() here, and the set and value steps may
// write totals into records, which is why each shows the amounts again afterwards.
void ObjectsPage::refresh()
{
    // The object-change refresh, in its fixed order.
    objects::ObjectRefresh r(multi_);
    r.on(objects::RefreshStep::ObjectLists, [this] { fillList(); });
    r.on(objects::RefreshStep::ObjectSubPages, [this] { load(); });
    r.on(objects::RefreshStep::FieldLabels, [this] {
        Table *labels = open_.table("labels");
        // Puts the label table on its first record once, before the loop reads one caption field
        // after another from it. When there is no such record the texts stay empty and
        // shownLabel() gets the default caption to work with.
        const bool have = store::onFirstRecord(labels);
        for (auto &[label, field] : bound_->captions()) {
            QString defaultText;
            for (const auto &f : objects::labelFields())
                if (QLatin1String(f.field) == field) defaultText = f.defaultCaption;
            const QString own =
                have ? store::RecordReader(*labels).text(field.toStdString()).value_or({}) : QString();
            label->setText(objects::shownLabel(own, defaultText));
        }
    });
    r.on(objects::RefreshStep::Comparables, [this] {
        Table *comps = open_.table("comparable");
        const qint64 serial = editor_->currentSerial();
        const int n = comps && serial ? objects::comparableCount(*comps, serial) : 0;
        tabs_->setTabText(3, objects::comparablesCaption(n));
    });
    r.on(objects::RefreshStep::SetDetails, [this] {
        if (auto t = refreshFromSet(open_); !t) failed(t.error());
        valueChanged();
        setDetails_->fill();
    });
    r.on(objects::RefreshStep::ValueCalculation, [this] {
        if (auto st = refreshValueFromLines(open_); !st) failed(st.error());
        valueChanged();
        valueCalc_->fill();
    });
    r.on(objects::RefreshStep::MultiUserDisable, [this] { updateStates(); });
    r.run();
    // The grids show the change too, unless it came from the docked one.
    if (!fromGrid_ && tabs_->currentWidget() == fastEntry_) fastEntry_->refresh();
    if (fastWindow_) fastEntryWindow()->grid()->refresh();
    emit objectChanged();
}

void ObjectsPage::reload()
{
    Table &t = editor_->table();
    if (t.eof() || t.bof()) (void)t.goTop();
    refresh();
}

// Runs one change of position and shows the result. A failure is reported, and the page is
// refreshed all the same, because the table may have moved before the step failed.
void ObjectsPage::move(const std::function<xbase::Status()> &step)
{
    if (auto st = step(); !st) failed(st.error());
    refresh();
}

bool ObjectsPage::findById(const QString &entry)
{
    Table &t = editor_->table();
    const std::uint32_t found = objects::findObjectById(t, useNumber_, entry);
    if (!found)
        ui_.notice(
            QStringLiteral("Object not found with an ID of ") + entry + QStringLiteral(" try again..."), 2);
    // After a miss the page goes to the first object instead of staying where it was. The return
    // value tells the Find dialog whether to close.
    move([this, &t, found]() -> xbase::Status {
        editor_->releaseLocks();
        if (found) return t.go(found);
        return t.goTop();  // not found: the first object
    });
    return found != 0;
}

void ObjectsPage::goRow()
{
    auto *item = list_->currentItem();
    if (!item || editor_->state() != ObjectEditor::State::Browse) return;
    const auto recno = item->data(0, Qt::UserRole).toUInt();
    move([this, recno]() -> xbase::Status {
        editor_->releaseLocks();
        return editor_->table().go(recno);
    });
}

// The editor's answer has three forms: an error, which is reported; false, when no object was
// added and the page stays as it is; and true, when the new object is the current one and the page
// turns to it.
void ObjectsPage::add()
{
    auto r = editor_->add();
    if (!r) {
        failed(r.error());
        return;
    }
    if (!*r) return;
    refresh();
    // Focus: the own identifier, else the first grouping in use that is not locked, else the type.
    QWidget *focus = fieldWidget(QStringLiteral("type"));
    if (useNumber_)
        focus = fieldWidget(QStringLiteral("id_own"));
    else if (!editor_->locked(Level::Category)) {
        if (info_->levelRow(Level::Chapter)->isVisible())
            focus = info_->level(Level::Chapter);
        else if (info_->levelRow(Level::Category)->isVisible())
            focus = info_->level(Level::Category);
    }
    // The information tab is brought to the front before the focus is set, since a widget on a
    // hidden tab cannot take the keyboard at once.
    tabs_->setCurrentIndex(0);
    if (focus) focus->setFocus();
}

// Dropping the focus makes the box hand its text to commit(), which has to happen before the
// editor saves the record. The refresh follows a failed save too, so the page shows the state the
// editor is really in.
void ObjectsPage::save()
{
    // The box being typed in gives its text first.
    if (QWidget *f = focusWidget()) f->clearFocus();
    if (auto st = editor_->save(); !st) failed(st.error());
    refresh();
}

void ObjectsPage::saveAndAdd()
{
    save();
    add();
}

void ObjectsPage::saveIfEditing()
{
    if (editor_->state() != ObjectEditor::State::Browse) save();
}

// load() is run whether or not editing began, so the boxes show the record as the editor left it.
// The focus moves just when editing did begin, to the own identifier if the appraisal uses one and
// else to the type.
void ObjectsPage::edit()
{
    auto r = editor_->edit();
    if (!r) failed(r.error());
    updateStates();
    load();
    if (r && *r) {
        QWidget *focus =
            useNumber_ ? fieldWidget(QStringLiteral("id_own")) : fieldWidget(QStringLiteral("type"));
        if (focus) focus->setFocus();
    }
}

void ObjectsPage::remove()
{
    auto r = editor_->remove();
    if (!r) failed(r.error());
    refresh();
}

void ObjectsPage::clone()
{
    if (editor_->table().eof()) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Copy Object"));
    auto *lay = new QVBoxLayout(&d);
    auto *text = new QLabel(
        QStringLiteral(
            "This will create the number of copies of the current object you enter in the field below."),
        &d);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Enter # of copies to make"), &d));
    auto *count = new QSpinBox(&d);
    // The range guarantees at least one copy and at most 999, so cloneObject() gets a usable count
    // without another test.
    count->setRange(1, 999);
    count->setValue(1);
    row->addWidget(count);
    lay->addLayout(row);
    auto *copy = new QPushButton(QStringLiteral("Copy"), &d);
    copy->setDefault(true);
    lay->addWidget(copy, 0, Qt::AlignRight);
    connect(copy, &QPushButton::clicked, &d, &QDialog::accept);
    if (d.exec() != QDialog::Accepted) return;
    auto made = cloneObject(open_, count->value(), ui_);
    if (!made) failed(made.error());
    refresh();
}

void ObjectsPage::copyToAppraisal()
{
    if (editor_->table().eof()) return;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Select appraisal to copy this object to"));
    auto *lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(QStringLiteral("Select appraisal to copy this object to"), &d));
    auto *names = new QListWidget(&d);
    // If the register cannot be read the list stays empty; Continue then finds no selected name
    // and nothing is copied.
    if (auto list = appraisals::readRegister(open_.root); list)
        for (const auto &a : *list) names->addItem(a.name.trimmed());
    lay->addWidget(names);
    auto *go = new QPushButton(QStringLiteral("Continue"), &d);
    lay->addWidget(go, 0, Qt::AlignRight);
    connect(go, &QPushButton::clicked, &d, &QDialog::accept);
    connect(names, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    d.resize(360, 380);
    if (d.exec() != QDialog::Accepted || !names->currentItem()) return;
    auto r = copyObjectTo(open_, names->currentItem()->text(), ui_);
    if (!r) failed(r.error());
}

void ObjectsPage::mail()
{
    if (editor_->table().eof()) return;
    const ObjectMail m = objectMail(open_);
    // The desktop's mail program gets a message with the pictures attached.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path =
        QDir(dir).filePath(QStringLiteral("curavel-object-%1.eml").arg(editor_->currentSerial()));
    // The message is opened only after it has been written, and one notice serves for either
    // failure.
    if (!platform::writeEml(path, QString(), m.subject, m.body, m.attachments) || !platform::openFile(path))
        ui_.message({QStringLiteral("The message could not be handed to a mail program."),
                     QStringLiteral("E-mail"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
}

void ObjectsPage::spellObject()
{
    if (editor_->table().eof() || multi_) return;
    spell::Dictionary *d = spell::sharedDictionary(open_.root, ui_);
    if (!d) return;
    // The check reads the record, not the boxes, so the text must be committed before it starts.
    // The refresh at the end brings the corrected fields and the date of the check onto the page.
    if (QWidget *f = focusWidget()) f->clearFocus();  // the box being typed in gives its text first
    spell::SpellDialog dialog(*d, ui_, this);
    spell::checkObject(open_, *d, dialog, ui_, clock_, appraiser_);
    refresh();
}

// Checks a single field, found from the focus. It must be a multi-line box bound to a descriptive
// field or to one whose name begins with "flex"; in other boxes the key does nothing. The text is
// committed, corrected in the record and loaded back, and the focus is then returned to the box.
void ObjectsPage::spellFocusedField()
{
    QWidget *focus = focusWidget();
    // On the Set Details page F7 checks the set lines.
    if (setDetails_->holdsFocus(focus)) {
        setDetails_->spellLines();
        return;
    }
    Binding *b = nullptr;
    for (auto &x : bound_->all())
        if (x->widget == focus && x->kind == Kind::Memo) b = x.get();
    if (!b || !editable()) return;
    const QString field = QString::fromStdString(b->field);
    if (!objects::descriptiveFields().contains(field) && !field.startsWith(QLatin1String("flex"))) return;
    commit(*b);
    spell::Dictionary *d = spell::sharedDictionary(open_.root, ui_);
    if (!d) return;
    spell::SpellDialog dialog(*d, ui_, this);
    spell::checkField(editor_->table(), b->field.c_str(), *d, dialog, ui_);
    load();
    focus->setFocus();
}

QLabel *ObjectsPage::filterLabel() const
{
    return info_->filterLabel();
}

// Gives null when the field has no box on the page, so callers test the result before using it.
QWidget *ObjectsPage::fieldWidget(const QString &field) const
{
    Binding *b = bound_->find(field.toStdString());
    return b ? b->widget : nullptr;
}

// The one way out for table errors on this page, so they are told to the user in the same manner.
void ObjectsPage::failed(const xbase::Error &e)
{
    tellFailure(ui_, e);
}

}  // namespace objects
