/*
 * Lists the objects in a grid for quick typing, docked or in a window of its own. The editor's
 * table holds the current record: selectCurrent copies its position into the view, and rowChosen
 * carries a chosen row back to the table, with selecting_ keeping one from setting off the other.
 * Cell text typed into a CellDelegate editor passes through the model to the writer set in the
 * constructor, which stores the field. Column widths are kept in widths_ by field name, read on
 * construction and written on destruction.
 */
#include "objects/forms/fastentry.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "appraisals/open.h"
#include "objects/fields.h"
#include "objects/fieldtools.h"
#include "objects/forms/fieldtoolforms.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "platform/forms/fieldguard.h"
#include "platform/forms/frozentable.h"
#include "shell/forms/icons.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace objects {

using xbase::Table;

namespace {

// Pixels; the starting row height, and the one restoreDefaults goes back to.
constexpr int kRowHeight = 23;

// Drop-downs for the choice columns, a several-line box for the long texts.
class CellDelegate : public QStyledItemDelegate {
public:
    // The subcategories offered for a row: those of its category first, how many in belonging.
    using Subcategories = std::function<QStringList(const QString &category, int *belonging)>;
    // The model and table are borrowed, so both must outlive the delegate. An empty subcategories
    // function is allowed: createEditor then falls back on the column's own choices.
    CellDelegate(ObjectGridModel *model, const Table &table, Subcategories subcategories, QObject *parent)
        : QStyledItemDelegate(parent), model_(model), table_(table), subcategories_(std::move(subcategories))
    {
    }
    // Picks the editor by column kind: an editable drop-down for Choice, a plain text box for
    // Memo, and the base class's editor for the rest. setEditorData and setModelData recognise
    // these widgets by their class, so a new kind of editor needs a branch there too.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const GridColumn &c = model_->columns()[std::size_t(index.column())];
        QWidget *editor = nullptr;
        if (c.kind == GridColumn::Kind::Choice) {
            // Typed names complete from the list; one the list lacks is the
            // writer's to add (asked) or refuse, never swapped for a neighbour.
            auto *box = new QComboBox(parent);
            box->setEditable(true);
            // Enter on an unlisted name must not add it to the box, since whether it joins the
            // list is decided when the cell is written.
            box->setInsertPolicy(QComboBox::NoInsert);
            // The blank entry stays at index 0, because setEditorData falls back on that index for
            // an empty cell, and choosing it clears the value.
            box->addItem(QString());
            const int categoryColumn = model_->columnOf("category");
            if (c.field == "subcat" && subcategories_ && categoryColumn >= 0) {
                // The row's category's own subcategories first, the others below a line.
                int belonging = 0;
                // The category is read from the row when the editor opens, so a category changed
                // just before already gives the new order.
                const QStringList names = subcategories_(
                    model_->index(index.row(), categoryColumn).data(Qt::EditRole).toString(), &belonging);
                box->addItems(names.mid(0, belonging));
                // The line is drawn only when there are names on both sides of it. With 5 names of
                // which 2 belong, the blank and those 2 fill indexes 0 to 2, the separator takes
                // index 3 and the other 3 names follow from 4.
                if (belonging > 0 && belonging < names.size()) box->insertSeparator(box->count());
                box->addItems(names.mid(belonging));
            } else {
                box->addItems(c.choices);
            }
            box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
            box->completer()->setCompletionMode(QCompleter::PopupCompletion);
            editor = box;
        } else if (c.kind == GridColumn::Kind::Memo) {
            auto *box = new QPlainTextEdit(parent);
            // Tab leaves the cell as it does in the other columns, instead of typing a tab
            // character into the text.
            box->setTabChangesFocus(true);
            editor = box;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // Money columns get no text guard. The colon is taken off the heading so that the field's
        // name reads plainly: "SubCategory:" is passed as "SubCategory".
        if (c.kind == GridColumn::Kind::Text || c.kind == GridColumn::Kind::Memo ||
            c.kind == GridColumn::Kind::Choice)
            platform::guardText(editor, table_, c.field, QString(c.heading).remove(QLatin1Char(':')));
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // MatchFixedString ignores case, so a cell holding "chairs" selects a listed "Chairs".
            // A stored name that the list lacks is added to this box alone, otherwise merely
            // opening and closing the cell would replace it with the blank entry.
            int i = box->findText(text.trimmed(), Qt::MatchFixedString);
            if (i < 0 && !text.trimmed().isEmpty()) {
                box->addItem(text.trimmed());
                i = box->count() - 1;
            }
            box->setCurrentIndex(std::max(i, 0));
            box->setEditText(box->currentText());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
            memo->setPlainText(text);
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }
    // Takes the text shown in the box and not the chosen index, so that a name typed outside the
    // list reaches the model as well.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, memo->toPlainText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override
    {
        // The editor may cover the rows beneath: 90 pixels is nearly four rows of the default 23.
        QRect r = option.rect;
        // A long text gets room for a few lines while it is typed.
        if (qobject_cast<QPlainTextEdit *>(editor)) r.setHeight(std::max(r.height(), 90));
        editor->setGeometry(r);
    }

private:
    ObjectGridModel *model_;
    const Table &table_;
    Subcategories subcategories_;
};

}  // namespace

// The order of the steps matters: the model gets its columns before widths_ takes their defaults,
// the resize handler is connected after the view has its model, and the saved layout is laid over
// the defaults before applyWidths hands them to the view.
FastEntryGrid::FastEntryGrid(ObjectEditor &editor, bool window, QWidget *parent)
    : QWidget(parent),
      editor_(editor),
      window_(window),
      multi_(editor.multi()),
      layoutTable_(editor.open().root / "sharedfiles" / "c_props.dbf")
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(1);
    // Makes a tool button, puts it on the bar and files it in buttons_ under the name that
    // button() and updateStates look for. SP_CustomBase serves as the mark for no standard icon,
    // and a null action leaves the click for the caller to connect.
    auto make = [&](const QString &name, QStyle::StandardPixmap icon, const QString &text, const QString &tip,
                    void (FastEntryGrid::*action)()) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(32, 32);
        if (icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(icon));
            b->setIconSize(QSize(22, 22));
        } else {
            b->setText(text);
        }
        b->setToolTip(tip);
        if (action) connect(b, &QToolButton::clicked, this, action);
        buttons_.emplace_back(name, b);
        bar->addWidget(b);
        return b;
    };
    const auto none = QStyle::SP_CustomBase;
    make("first", QStyle::SP_MediaSkipBackward, {}, QStringLiteral("Click here to display the first object"),
         nullptr);
    make("previous", QStyle::SP_MediaSeekBackward, {},
         QStringLiteral("Click here to display the previous object"), nullptr);
    make("next", QStyle::SP_MediaSeekForward, {}, QStringLiteral("Click here to display the next object"),
         nullptr);
    make("last", QStyle::SP_MediaSkipForward, {}, QStringLiteral("Click here to display the last object"),
         nullptr);
    // The four arrows are connected here because move takes an argument, which the plain member
    // pointer given to make cannot carry.
    connect(button(QStringLiteral("first")), &QToolButton::clicked, this, [this] { move(-2); });
    connect(button(QStringLiteral("previous")), &QToolButton::clicked, this, [this] { move(-1); });
    connect(button(QStringLiteral("next")), &QToolButton::clicked, this, [this] { move(1); });
    connect(button(QStringLiteral("last")), &QToolButton::clicked, this, [this] { move(2); });
    make("add", QStyle::SP_FileDialogNewFolder, {},
         QStringLiteral("Press ALT-W to add new object, or click here"), &FastEntryGrid::add)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_W));
    make("save", QStyle::SP_DialogSaveButton, {},
         QStringLiteral("Click here to save changes or a new object"), &FastEntryGrid::save)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
    QToolButton *editButton =
        make("edit", none, {}, QStringLiteral("Click here to edit this object"), &FastEntryGrid::edit);
    editButton->setIcon(shell::picture(QStringLiteral("pencil"), 44));
    editButton->setIconSize(QSize(22, 22));
    make("delete", QStyle::SP_TrashIcon, {}, QStringLiteral("Click here to delete this object"),
         &FastEntryGrid::remove);
    bar->addSpacing(12);
    if (window_) {
        auto *restore = new QToolButton(this);
        restore->setText(QStringLiteral("Restore Defaults"));
        restore->setToolTip(QStringLiteral("Click here to restore the column width to the defaults"));
        connect(restore, &QToolButton::clicked, this, &FastEntryGrid::restoreDefaults);
        buttons_.emplace_back(QStringLiteral("restore"), restore);
        bar->addWidget(restore);
        make("close", QStyle::SP_DialogCloseButton, {}, QStringLiteral("Click here to close this window"),
             nullptr);
        connect(button(QStringLiteral("close")), &QToolButton::clicked, this, [this] {
            // An object still being added or edited is saved before the close is asked for.
            if (editing()) save();
            emit closeRequested();
        });
    } else {
        auto *undock = new QToolButton(this);
        undock->setText(QStringLiteral("Undock"));
        undock->setToolTip(QStringLiteral("Click here to open fast entry in a separate window"));
        connect(undock, &QToolButton::clicked, this, [this] {
            if (editing()) save();
            emit undockRequested();
        });
        buttons_.emplace_back(QStringLiteral("undock"), undock);
        bar->addWidget(undock);
    }
    bar->addSpacing(8);
    Table *prefs = editor.open().table("preferences");
    idCaption_ = new QLabel(
        store::firstRecordFlag(prefs, "p_itm_obj") ? QStringLiteral("Item #:") : QStringLiteral("Object ID:"),
        this);
    bar->addWidget(idCaption_);
    id_ = new QLineEdit(this);
    id_->setMaxLength(editor.ownNumbering() ? 20 : 9);
    id_->setFixedWidth(120);
    id_->setReadOnly(!editor.ownNumbering());
    // Stores a changed own number at once, without waiting for save(). It does nothing for
    // automatic numbering, an empty table or text the user has not touched, so save() can emit the
    // signal by hand at no cost.
    connect(id_, &QLineEdit::editingFinished, this, [this] {
        Table &t = editor_.table();
        if (!editor_.ownNumbering() || t.eof() || !id_->isModified()) return;
        // Cleared before the write, because a line edit can finish twice, on Enter and again when
        // it loses the focus, for instance to a failure message. The second signal then finds
        // nothing modified.
        id_->setModified(false);
        const std::uint32_t recno = t.recno();
        auto r = setObjectField(editor_, recno, "id_own", id_->text());
        if (!r) editor_.ui().failure(r.error(), QStringLiteral("Fast Entry"));
        (void)t.go(recno);
        // The row is looked up again by record number, as the write may have moved the object in
        // the current order.
        model_->invalidate(model_->rowOf(recno));
        emit changed();
    });
    bar->addWidget(id_);
    auto *hints =
        new QLabel(QStringLiteral("Click Alt-W to add new object\nPress Alt-V to save object"), this);
    hints->setStyleSheet(QStringLiteral("color: rgb(0,0,160)"));
    // The hints give way when the window is narrow.
    hints->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hints->setMinimumWidth(0);
    bar->addSpacing(8);
    bar->addWidget(hints, 1);
    lay->addLayout(bar);

    view_ = new platform::FrozenTableView(this);
    model_ = new ObjectGridModel(editor.table(), {}, this);
    buildColumns();
    // Gives each column an entry before anything reads widths_, so that a missing saved width
    // leaves the default standing.
    for (const GridColumn &c : model_->columns()) widths_[c.field] = c.width;
    view_->setModel(model_);
    auto subcategories = [this](const QString &category, int *belonging) {
        return subcategoryChoices(editor_.open(), category, belonging);
    };
    // Two delegates with the same settings are handed over, both owned by the view.
    view_->setItemDelegates(new CellDelegate(model_, editor.table(), subcategories, view_),
                            new CellDelegate(model_, editor.table(), subcategories, view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out on purpose of the triggers: the handler below decides between the
    // cell's own editor and the larger window, and with the trigger set both could open.
    view_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->setWordWrap(false);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    if (window_) {
        view_->setStyleSheet(
            QStringLiteral("QTableView { selection-background-color: rgb(183,219,255); "
                           "selection-color: rgb(0,0,128); }"));
    } else {
        view_->horizontalHeader()->setStyleSheet(QStringLiteral(
            "QHeaderView::section { background-color: rgb(182,232,255); font-weight: bold; }"));
    }
    // Stores one typed cell and tells the model whether it was taken. Grouping names go through
    // acceptGroupingName first, and the name it returns is stored in place of the typed one. The
    // table is put back on the record after the write, so that the rest of the grid still works on
    // the same object.
    model_->writer = [this](std::uint32_t recno, const std::string &field, const QString &typed) {
        QString text = typed;
        // A chapter, category or subcategory the list lacks is added (asked) or refused.
        for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) {
            if (field != levelField(l)) continue;
            const int col = model_->columnOf(field);
            const QString label =
                col >= 0 ? QString(model_->columns()[std::size_t(col)].heading).remove(QLatin1Char(':'))
                         : QString::fromStdString(field);
            auto accepted = acceptGroupingName(editor_.open(), l, typed, label, editor_.ui());
            // An error is shown, while an empty answer means the name was turned down and the cell
            // is refused without a further message.
            if (!accepted || !*accepted) {
                if (!accepted) editor_.ui().failure(accepted.error(), QStringLiteral("Fast Entry"));
                return false;
            }
            text = **accepted;
        }
        auto r = setObjectField(editor_, recno, field, text);
        if (!r) {
            editor_.ui().failure(r.error(), QStringLiteral("Fast Entry"));
            return false;
        }
        (void)editor_.table().go(recno);
        emit changed();
        return *r;
    };
    // Nothing is editable when the appraisal has noadd set. While an object is added or edited,
    // just the table's current record is open to typing; when browsing, every row is.
    model_->rowEditable = [this](int row) {
        Table &t = editor_.table();
        if (editor_.open().noadd) return false;
        if (editing()) return !t.eof() && model_->recnoAt(row) == t.recno();
        return true;
    };
    // A double click on a long text opens the larger editor; on any other cell it edits.
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        const GridColumn &c = model_->columns()[std::size_t(i.column())];
        if (c.kind != GridColumn::Kind::Memo) {
            if (model_->flags(i) & Qt::ItemIsEditable) view_->edit(i);
            return;
        }
        // The window is not modal, so rows can move while it stands open. The record number is
        // kept instead of the row and turned into a row again when the text is saved.
        const std::uint32_t recno = model_->recnoAt(i.row());
        auto *w =
            new FieldEditorWindow(editor_, c.field, recno, !(model_->flags(i) & Qt::ItemIsEditable), this);
        connect(w, &FieldEditorWindow::saved, this, [this, recno] {
            model_->invalidate(model_->rowOf(recno));
            emit changed();
        });
        w->show();
    });
    // Connected after setModel, since that call gives the view a new selection model and would
    // drop an earlier connection.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now) { rowChosen(now.row()); });
    // Clicking the category or subcategory header orders the objects by it.
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const std::string &f = model_->columns()[std::size_t(section)].field;
        // Ordering during an add or edit is refused, as it would shift the rows under the object
        // being typed.
        if ((f != "category" && f != "subcat") || editing()) return;
        (void)editor_.table().setOrder(f);
        refresh();
        emit changed();
    });
    lay->addWidget(view_, 1);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Hiding a column reports a size of 0; skipping it keeps the column's width for
                // when it is shown again.
                if (size > 0 && section < model_->columnCount())
                    widths_[model_->columns()[std::size_t(section)].field] = size;
            });
    restoreLayout();
    applyWidths();
    // The docked grid reads its rows when its page is shown; the window at once.
    if (window_) refresh();
}

// The body runs before Qt deletes the child widgets, so the view and the model can still be asked
// for the layout.
FastEntryGrid::~FastEntryGrid()
{
    saveLayout();
}

QTableView *FastEntryGrid::view() const
{
    return view_;
}

// Null for a name this grid does not have: "restore" and "close" exist only in the window,
// "undock" only in the docked grid.
QToolButton *FastEntryGrid::button(const QString &name) const
{
    for (const auto &[n, b] : buttons_)
        if (n == name) return b;
    return nullptr;
}

// Anything but browsing counts, so adding a new object and editing an old one are treated alike.
bool FastEntryGrid::editing() const
{
    return editor_.state() != ObjectEditor::State::Browse;
}

// The order of the records in the layout table, which differs from the order of the columns in the
// view. Indexes 0 and 1 are category and subcat, 2 to 14 the long texts, 15 to 19 the values, and
// 20 and 21 chapter and appraiser. restoreLayout matches by position, so a changed order would
// give saved widths to the wrong columns.
std::vector<std::string> FastEntryGrid::sequence() const
{
    std::vector<std::string> s = {"category", "subcat"};
    for (int i = 0; i < 13; ++i) s.push_back(kLongTexts[std::size_t(i)].field);
    for (const char *v : {"value", "val1", "val2", "val3", "val4"}) s.push_back(v);
    if (window_) {
        s.push_back("appraiser");
        s.push_back("chapter");
    } else {
        s.push_back("chapter");
        s.push_back("appraiser");
    }
    return s;
}

// Rebuilds the columns from the labels, preferences and name lists, so a changed heading or a new
// category shows at the next refresh. The fields here must cover those of sequence().
void FastEntryGrid::buildColumns()
{
    using K = GridColumn::Kind;
    appraisals::OpenAppraisal &open = editor_.open();
    Table *labels = open.table("labels");
    Table *prefs = open.table("preferences");
    auto head = [&](const char *label, const QString &name) {
        // An empty label falls back on the built-in name.
        const QString l = store::firstRecordText(labels, label);
        return l.isEmpty() ? name : l;
    };
    std::vector<GridColumn> c;
    c.push_back({"appraiser", QStringLiteral("Appraiser"), K::Choice, 0,
                 listNames(open.table("appraiserinfo"), "name"), 175});
    c.push_back({"chapter", head("chap", QStringLiteral("Chapters")), K::Choice, 0,
                 groupingNames(open, Level::Chapter), window_ ? 150 : 134});
    for (int i = 0; i < 13; ++i) {
        const LongText &t = kLongTexts[std::size_t(i)];
        c.push_back({t.field, head(t.label, QString::fromLatin1(t.name)), K::Memo, 0, {}, 125});
    }
    // For the type OTHER the heading comes from the free text in appr_typeo; if that is blank too,
    // the column is called "Value".
    QString type = store::firstRecordText(prefs, "appr_type").trimmed();
    if (type.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0)
        type = store::firstRecordText(prefs, "appr_typeo").trimmed();
    c.push_back({"value", type.isEmpty() ? QStringLiteral("Value") : type, K::Money, 0, {}, 125});
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const QString name = store::firstRecordText(prefs, "val" + n).trimmed();
        const bool used = store::firstRecordFlag(prefs, "use_val" + n);
        // The column "value" is the first value, so the numbering runs one ahead of the field:
        // val1 without a name of its own in use becomes "Value 2", and val4 "Value 5".
        c.push_back({"val" + n,
                     used && !name.isEmpty() ? name : QStringLiteral("Value %1").arg(i + 1),
                     K::Money,
                     0,
                     {},
                     125});
    }
    const QString sub = store::firstRecordText(labels, "scat");
    c.push_back({"subcat", sub.isEmpty() ? QStringLiteral("SubCategory:") : sub + QLatin1Char(':'), K::Choice,
                 0, groupingNames(open, Level::Subcategory), 125});
    c.push_back({"category", head("cat", QStringLiteral("Category")), K::Choice, 0,
                 groupingNames(open, Level::Category), window_ ? 125 : 134});
    model_->setColumns(std::move(c));
}

// Brings the whole grid in line with the table and the preferences. The rows are reloaded before
// selectCurrent, which needs them to find the current record.
void FastEntryGrid::refresh()
{
    buildColumns();
    model_->reload();
    Table *prefs = editor_.open().table("preferences");
    for (int i = 0; i < model_->columnCount(); ++i) {
        const GridColumn &c = model_->columns()[std::size_t(i)];
        // The docked grid hides val1 to val4 unless the preferences use them, while the window
        // shows all four. The length test of 4 keeps "value", which has five letters, out of that
        // rule.
        bool shown = true;
        if (c.field == "appraiser")
            shown = multi_;
        else if (c.field == "chapter")
            shown = store::firstRecordFlag(prefs, "use_chap");
        else if (c.field == "subcat")
            shown = store::firstRecordFlag(prefs, "use_sub");
        else if (!window_ && c.field.rfind("val", 0) == 0 && c.field.size() == 4)
            shown = store::firstRecordFlag(prefs, "use_" + c.field);
        view_->setColumnHidden(i, !shown);
    }
    applyWidths();
    selectCurrent();
    updateStates();
}

void FastEntryGrid::applyWidths()
{
    // Setting a width sets off the resize handler, which merely writes the same number back to
    // widths_.
    for (int i = 0; i < model_->columnCount(); ++i)
        if (!view_->isColumnHidden(i))
            view_->setColumnWidth(i, widths_[model_->columns()[std::size_t(i)].field]);
    view_->syncFrozen();
}

// Moves the view to the table's record and fills the number box. The column the user was in is
// kept, with category as the start when no cell is current. At the end of the table the view is
// left alone and the box emptied.
void FastEntryGrid::selectCurrent()
{
    Table &t = editor_.table();
    const int row = t.eof() ? -1 : model_->rowOf(t.recno());
    // Setting the current cell signals a row change; the flag makes rowChosen ignore it, so it is
    // not taken for the user's choice.
    selecting_ = true;
    if (row >= 0) {
        int column =
            view_->currentIndex().isValid() ? view_->currentIndex().column() : model_->columnOf("category");
        view_->setCurrentIndex(model_->index(row, column));
        view_->scrollTo(model_->index(row, column));
    }
    selecting_ = false;
    QString id;
    if (!t.eof()) {
        store::RecordReader r(t);
        id = editor_.ownNumbering() ? r.text("id_own").value_or({})
                                    : QString::number(r.integer("id").value_or(0));
    }
    id_->setText(id);
    // The text came from the record, so editingFinished must not write it back.
    id_->setModified(false);
}

// Moving, editing and deleting need an object and no edit under way; add and save are opposites of
// each other. Buttons not named here, such as "undock" and "restore", stay enabled.
void FastEntryGrid::updateStates()
{
    const bool have = model_->rowCount() > 0;
    const bool busy = editing();
    for (const auto &[name, b] : buttons_) {
        bool on = true;
        if (name == "first" || name == "previous" || name == "next" || name == "last" || name == "edit" ||
            name == "delete")
            on = have && !busy;
        else if (name == "add")
            on = !busy;
        else if (name == "save")
            on = busy;
        b->setEnabled(on);
    }
    id_->setReadOnly(!editor_.ownNumbering() || editor_.open().noadd || !have);
}

// Follows the user to another row. A record number of 0 and the record that is already current are
// ignored.
void FastEntryGrid::rowChosen(int row)
{
    if (selecting_ || row < 0) return;
    Table &t = editor_.table();
    const std::uint32_t recno = model_->recnoAt(row);
    if (!recno || (!t.eof() && recno == t.recno())) return;
    if (editing()) {
        // While an object is added or edited the grid stays on it.
        selectCurrent();
        return;
    }
    // The locks are let go while the table still stands on the old record, before it moves to the
    // new one.
    editor_.releaseLocks();
    (void)t.go(recno);
    selectCurrent();
    emit changed();
}

// Takes -2 for first, -1 for previous and 1 for next; any other value goes to the last. A failed
// step shows no message, and the view is set to wherever the table then stands.
void FastEntryGrid::move(int how)
{
    xbase::Status st;
    switch (how) {
        case -2:
            st = editor_.first();
            break;
        case -1:
            st = editor_.previous();
            break;
        case 1:
            st = editor_.next();
            break;
        default:
            st = editor_.last();
            break;
    }
    (void)st;
    selectCurrent();
    emit changed();
}

void FastEntryGrid::add()
{
    auto r = editor_.add(true);
    if (!r) {
        editor_.ui().failure(r.error(), QStringLiteral("Fast Entry"));
        return;
    }
    // No error but no new object either: the grid is left as it was.
    if (!*r) return;
    refresh();
    emit changed();
    // Typing starts in the number box when the user numbers objects, otherwise in the new row's
    // category cell.
    if (editor_.ownNumbering()) {
        id_->setFocus();
    } else {
        const int row = model_->rowOf(editor_.table().recno());
        view_->setCurrentIndex(model_->index(row, model_->columnOf("category")));
        view_->setFocus();
    }
}

// Unfinished typing has to reach the record before the editor saves it, so the open cell and the
// number box are settled first. The grid is refreshed even after a failure, and so shows what the
// table then holds.
void FastEntryGrid::save()
{
    // The open cell gives its text when the focus leaves it.
    if (QWidget *f = focusWidget(); f && view_->isAncestorOf(f)) view_->setFocus();
    // Alt-V leaves the focus in the box, so its signal is sent by hand; otherwise a number just
    // typed would be missed.
    if (id_->hasFocus()) emit id_->editingFinished();
    if (auto st = editor_.save(); !st) editor_.ui().failure(st.error(), QStringLiteral("Fast Entry"));
    refresh();
    emit changed();
}

void FastEntryGrid::edit()
{
    auto r = editor_.edit();
    if (!r) editor_.ui().failure(r.error(), QStringLiteral("Fast Entry"));
    updateStates();
    emit changed();
    // The focus moves only when editing really began. Unlike add(), the number box is passed over
    // in a multi-user installation.
    if (r && *r) {
        if (editor_.ownNumbering() && !multi_)
            id_->setFocus();
        else {
            view_->setCurrentIndex(
                model_->index(model_->rowOf(editor_.table().recno()), model_->columnOf("category")));
            view_->setFocus();
        }
    }
}

void FastEntryGrid::remove()
{
    auto r = editor_.remove();
    if (!r) editor_.ui().failure(r.error(), QStringLiteral("Fast Entry"));
    // Deleting the last object in the order can leave the table past its end; going to the top
    // gives refresh a record to select.
    if (editor_.table().eof()) (void)editor_.table().goTop();
    refresh();
    emit changed();
}

void FastEntryGrid::restoreDefaults()
{
    const auto seq = sequence();
    // Stops at the first of chapter and appraiser, which close the sequence in either mode, so 20
    // columns go back to 125 and those two keep their widths.
    for (std::size_t i = 0; i < seq.size() && seq[i] != "chapter" && seq[i] != "appraiser"; ++i)
        widths_[seq[i]] = 125;
    applyWidths();
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
}

void FastEntryGrid::restoreLayout()
{
    // Multi-user installations share one table: the layout is neither read nor written there.
    if (multi_) return;
    auto t = Table::open(layoutTable_, xbase::OpenMode::Shared);
    if (!t) return;
    const auto rows = store::liveRecords(**t);
    // With no saved records the defaults and the standard row height stay.
    if (rows.empty()) return;
    const auto seq = sequence();
    // The docked grid takes back category to the first value, the window category to the fifth.
    const std::size_t restored = window_ ? 20 : 16;
    // Record i belongs to field i of the sequence: the third record sets the width of the first
    // long text. The limits of 16 and 20 stop short of chapter and appraiser, whose places differ
    // between the two modes. A width of 0 or less leaves the default.
    for (std::size_t i = 0; i < rows.size() && i < seq.size() && i < restored; ++i) {
        if (!(*t)->go(rows[i])) continue;
        const int width = int(store::RecordReader(**t).number("colwidth").value_or(0));
        if (width > 0) widths_[seq[i]] = width;
    }
    // saveLayout puts the same row height in every record, so the first one is enough.
    if ((*t)->go(rows.front())) {
        const int height = int(store::RecordReader(**t).number("rowheight").value_or(0));
        if (height > 0) view_->verticalHeader()->setDefaultSectionSize(height);
    }
}

void FastEntryGrid::saveLayout()
{
    if (multi_) return;
    // Emptying a table needs exclusive use. If another user or grid has it open, the layout is
    // silently left unsaved.
    auto t = Table::open(layoutTable_, xbase::OpenMode::Exclusive);
    if (!t) return;
    // The old records go first, so that the new ones start again from position 0 of the sequence.
    if (!(*t)->zap()) return;
    const int height = view_->verticalHeader()->defaultSectionSize();
    for (const std::string &field : sequence()) {
        const int column = model_->columnOf(field);
        if (column < 0) continue;
        (void)store::RecordWriter(**t)
            .text("colname", QString::fromStdString(field))
            .number("colwidth", widths_[field])
            .integer("colorder", view_->horizontalHeader()->visualIndex(column) + 1)
            .number("rowheight", height)
            .append();
    }
}

// Holds a FastEntryGrid in window mode as a top-level window. Closing deletes the window and with
// it the grid, whose destructor saves the layout; a caller must not keep using the pointer
// afterwards.
FastEntryWindow::FastEntryWindow(ObjectEditor &editor, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Fast Entry"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    grid_ = new FastEntryGrid(editor, true, this);
    lay->addWidget(grid_);
    connect(grid_, &FastEntryGrid::closeRequested, this, &QWidget::close);
    resize(1020, 614);
}

}  // namespace objects
