/*
 * Lays out the input boxes of two tabs and ties each to a named object field through
 * FieldBindings. The information tab is built in one pass as two grids, left and right, and keeps
 * pointers to the widgets that its accessors hand out for later changes. It does not act on
 * clicks, drops and locks itself but passes them to the callbacks in Hooks. Captions that can be
 * renamed start with a default text and are registered under a label key.
 */
#include "objects/forms/informationtab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "objects/forms/fieldbindings.h"
#include "objects/labels.h"
#include "objects/values.h"
#include "platform/forms/datebox.h"
#include "store/record.h"

namespace objects {

using Kind = BoundKind;

namespace {

// The descriptive fields: object field, label field.
const char *const kDescriptive[][2] = {
    {"type", "type"},         {"material", "material"},     {"date", "date"},
    {"origin", "origin"},     {"maker", "maker"},           {"inscript", "inscript"},
    {"title", "title"},       {"subject", "subject"},       {"descriptio", "desc"},
    {"features", "features"}, {"provenance", "provenance"}, {"condition", "condition"},
    {"measure", "measure"}};

// Looks the key up in labelFields() by a linear search. An unknown key is returned as its own
// caption, so a missing entry shows up as the raw key on the form and not as an empty label.
QString defaultCaption(const char *labelField)
{
    for (const auto &f : objects::labelFields())
        if (QLatin1String(f.field) == QLatin1String(labelField)) return f.defaultCaption;
    return QString::fromLatin1(labelField);
}

}  // namespace

// The choices between ID and Own ID, with or without a sort key, and with or without the appraiser
// rows are made once, here; a later change of these settings needs a new tab. The callbacks are
// invoked without a test, and an empty std::function throws when called, so the caller has to
// supply them all.
InformationTab::InformationTab(appraisals::OpenAppraisal &open, FieldBindings &bound, bool useNumber,
                               bool multi, Hooks hooks, QWidget *parent)
    : QScrollArea(parent), hooks_(std::move(hooks))
{
    const bool useSort = store::firstRecordFlag(open.table("preferences"), "use_sort");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(this);
    auto *cols = new QHBoxLayout(page);
    cols->setContentsMargins(6, 6, 6, 6);

    // Left: identity, groupings, name and the descriptive fields.
    auto *left = new QGridLayout;
    left->setVerticalSpacing(3);
    left->setColumnMinimumWidth(0, 96);
    // The next free grid row. Each caption uses row and the box beside it row++, so an optional
    // line that is skipped leaves no gap.
    int row = 0;
    {
        auto *f = new ClickLabel(QStringLiteral("<---Filter Set-Click to Remove Filter"), page);
        f->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        f->setCursor(Qt::PointingHandCursor);
        f->clicked = [this](QPoint) { hooks_.releaseFilter(); };
        // Hidden from the start; the page shows it through filterLabel() when needed.
        f->hide();
        filterLabel_ = f;
        left->addWidget(f, row++, 0, 1, 2);
    }
    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, page);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Just one of the two identity boxes exists on a tab. Own ID can be typed and has a fixed
    // caption, while ID is read-only and its caption is registered under "id".
    if (useNumber) {
        auto *own = bound.line(page, "id_own", Kind::Text, 20);
        left->addWidget(caption(QStringLiteral("Own ID:")), row, 0);
        left->addWidget(own, row++, 1);
    } else {
        auto *id = bound.line(page, "id", Kind::Integer);
        id->setReadOnly(true);
        // A mark that stays on the widget, so that code switching boxes between read-only and
        // editable can tell this one apart.
        id->setProperty("alwaysReadOnly", true);
        id->setMaximumWidth(100);
        auto *cap = caption(QStringLiteral("ID:"));
        bound.addCaption(cap, QStringLiteral("id"));
        left->addWidget(cap, row, 0);
        left->addWidget(id, row++, 1, Qt::AlignLeft);
    }
    if (useSort) {
        left->addWidget(caption(QStringLiteral("Sort Key:")), row, 0);
        left->addWidget(bound.line(page, "sort_key", Kind::Text, 60), row++, 1);
    }
    // These are the keys of the captions, in the order of Level. The object field behind each box
    // comes from levelField(l) instead.
    const char *labelKeys[] = {"chap", "cat", "scat"};
    for (Level l : {Level::Chapter, Level::Category, Level::Subcategory}) {
        const int i = int(l);
        levelCaptions_[i] = caption(defaultCaption(labelKeys[i]));
        bound.addCaption(levelCaptions_[i], QString::fromLatin1(labelKeys[i]));
        auto *w = new QWidget(page);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // Typed names complete from the list and are never swapped for a
        // neighbour: a name the list lacks is added (asked) or refused.
        levels_[i] = bound.combo(page, levelField(l), {}, true);
        // By default, pressing Enter in an editable combo box adds the typed text to its list.
        levels_[i]->setInsertPolicy(QComboBox::NoInsert);
        // completer() is null for a combo box that is not editable, so these two calls depend on
        // the one above returning an editable box.
        levels_[i]->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        // Matches appear in a popup. The inline mode a combo box starts with would write the rest
        // of the match into the box while the user types.
        levels_[i]->completer()->setCompletionMode(QCompleter::PopupCompletion);
        locks_[i] = new QCheckBox(QStringLiteral("Lock"), w);
        locks_[i]->setToolTip(QStringLiteral("Give every new object this value"));
        // toggled also fires when code calls setChecked, so setting a lock through lock(l) reaches
        // the hook as well unless signals are blocked.
        connect(locks_[i], &QCheckBox::toggled, this, [this, l](bool on) { hooks_.lock(l, on); });
        h->addWidget(levels_[i], 1);
        h->addWidget(locks_[i]);
        // Holds the box and its Lock together, so that one call can hide both; the caption is a
        // separate widget and has to be hidden along with it.
        levelRows_[i] = w;
        left->addWidget(levelCaptions_[i], row, 0);
        left->addWidget(w, row++, 1);
    }
    {
        auto *w = new QWidget(page);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *name = bound.line(page, "idxentry", Kind::Text, 100);
        auto *from = new QComboBox(w);
        from->setToolTip(QStringLiteral("Select a field to use the first 100 characters as the name"));
        from->addItem(QStringLiteral("Name from..."));
        from->addItem(QStringLiteral("None"));
        // chopped(1) drops the caption's last character, so "Title:" would be listed as "Title".
        // The object field name goes into the item data for the handler below.
        for (const auto &d : kDescriptive)
            from->addItem(defaultCaption(d[1]).chopped(1), QString::fromLatin1(d[0]));
        // activated comes only from a user's choice, so the setCurrentIndex(0) inside does not
        // call the handler again. Index 0 is the heading and does nothing; 1 is "None" and passes
        // an empty field, which clears the name; 2 passes "type", 3 "material", and so on down
        // kDescriptive.
        connect(from, &QComboBox::activated, this, [this, from, name](int index) {
            if (index <= 0) return;
            if (hooks_.nameFrom(name, index > 1 ? from->itemData(index).toString() : QString()))
                from->setCurrentIndex(0);
        });
        from->setFixedWidth(120);
        h->addWidget(name, 1);
        h->addWidget(from);
        left->addWidget(caption(QStringLiteral("Name:")), row, 0);
        left->addWidget(w, row++, 1);
    }
    // The first entry of each pair names the object field for the box and the autotext, the second
    // the label for the caption. They differ only for "descriptio", whose label is "desc".
    for (const auto &d : kDescriptive) {
        auto *cap = new ClickLabel(defaultCaption(d[1]), page);
        cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cap->setCursor(Qt::PointingHandCursor);
        cap->setToolTip(QStringLiteral("Click on field label  for autotext"));
        const std::string field = d[0];
        cap->clicked = [this, field](QPoint at) { hooks_.autotext(field, at); };
        bound.addCaption(cap, QString::fromLatin1(d[1]));
        // static_cast checks nothing at run time, so this holds only as long as memo() really
        // creates a LineMemo.
        auto *memo = static_cast<LineMemo *>(bound.memo(page, d[0]));
        left->addWidget(cap, row, 0);
        left->addWidget(memo, row++, 1);
    }
    restriction_ = new QLabel(page);
    restriction_->setStyleSheet(QStringLiteral("color: red"));
    restriction_->setWordWrap(true);
    left->addWidget(restriction_, row++, 0, 1, 2);
    // row now stands one past the last used row. Giving that empty row the stretch takes up the
    // spare height and keeps the boxes together at the top.
    left->setRowStretch(row, 1);
    cols->addLayout(left, 3);

    // Right: quantity, dates, weight, approach, the values, flags and the first picture.
    auto *right = new QGridLayout;
    right->setVerticalSpacing(3);
    // The right grid counts its own rows from the top again.
    row = 0;
    auto *qty = bound.line(page, "quantity", Kind::Integer, 4);
    // Accepts whole numbers from 0 to 9999, in step with the four characters the box allows.
    qty->setValidator(new QIntValidator(0, 9999, qty));
    qty->setMaximumWidth(60);
    right->addWidget(caption(QStringLiteral("Quantity:")), row, 0);
    right->addWidget(qty, row++, 1, Qt::AlignLeft);
    auto *acq = new platform::DateBox(page);
    // The date box is created here and not by FieldBindings, so it has to be bound in a separate
    // step.
    bound.add(acq, "acq_date", Kind::Date);
    right->addWidget(caption(QStringLiteral("Date Acquired:")), row, 0);
    right->addWidget(acq, row++, 1, Qt::AlignLeft);
    {
        auto *w = new QWidget(page);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *weight = bound.line(page, "weight", Kind::Number);
        weight->setMaximumWidth(80);
        h->addWidget(weight);
        h->addWidget(bound.combo(page, "wmeas", {QString(), "DWT", "Grams", "Lbs", "Oz", "Troy Oz"}, false));
        right->addWidget(caption(QStringLiteral("Weight:")), row, 0);
        right->addWidget(w, row++, 1, Qt::AlignLeft);
    }
    {
        auto *w = new QWidget(page);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(bound.check(page, "useweight", QStringLiteral("Value by weight at")));
        auto *per = bound.line(page, "perweight", Kind::Money);
        per->setMaximumWidth(90);
        per->setToolTip(QStringLiteral("Price per unit of weight"));
        h->addWidget(per);
        right->addWidget(w, row++, 1, Qt::AlignLeft);
    }
    right->addWidget(caption(QStringLiteral("Approach:")), row, 0);
    right->addWidget(
        bound.combo(page, "approach",
                    {QString(), "N/A", "Cost Approach", "Income Approach", "Market Analysis", "Market Data"},
                    false),
        row++, 1);
    // Not hidden here, unlike quantityNote_ below, so it stays visible until someone hides it
    // through setNote().
    setNote_ = new QLabel(
        QStringLiteral("The quantity and value are from the set details.  Open the set details tab to view."),
        page);
    setNote_->setWordWrap(true);
    setNote_->setStyleSheet(QStringLiteral("color: rgb(0,0,160)"));
    right->addWidget(setNote_, row++, 0, 1, 2);
    quantityNote_ = new QLabel(page);
    quantityNote_->setWordWrap(true);
    quantityNote_->setStyleSheet(QStringLiteral("color: rgb(0,0,160)"));
    quantityNote_->hide();
    right->addWidget(quantityNote_, row++, 0, 1, 2);
    // Each turn builds one value line from three fields: the value, the price for one piece and
    // the Calc tick. The c_str() pointers are valid only while f lives, that is for one turn, so
    // whoever wants to keep a name has to copy it.
    for (int i = 0; i < 5; ++i) {
        const ValueFields f = valueFields(i);
        // Left blank here; the text is set from outside through valueCaption(i).
        valueCaption_[i] = caption(QString());
        auto *w = new QWidget(page);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto *value = bound.line(page, f.value.c_str(), Kind::Money);
        value->setMaximumWidth(110);
        h->addWidget(value);
        // The "each" part has a container of its own, so it can be hidden while the value box
        // beside it stays.
        auto *each = new QWidget(w);
        auto *eh = new QHBoxLayout(each);
        eh->setContentsMargins(0, 0, 0, 0);
        eh->addWidget(new QLabel(QStringLiteral("each"), each));
        auto *eachBox = bound.line(page, f.each.c_str(), Kind::Money);
        eachBox->setMaximumWidth(90);
        eh->addWidget(eachBox);
        eh->addWidget(bound.check(page, f.calc.c_str(), QStringLiteral("Calc")));
        h->addWidget(each);
        h->addStretch();
        valueEach_[i] = each;
        valueRow_[i] = w;
        right->addWidget(valueCaption_[i], row, 0);
        right->addWidget(w, row++, 1);
    }
    lastSpell_ = new QLabel(page);
    right->addWidget(caption(QStringLiteral("Last Spell Check:")), row, 0);
    right->addWidget(lastSpell_, row++, 1);
    right->addWidget(bound.check(page, "inc_maker", QStringLiteral("Include Maker Bio in Addendum")), row++,
                     1);
    // The appraiser's name is only shown, never typed; the tick for a complete appraisal stays an
    // ordinary bound box.
    if (multi) {
        auto *who = bound.line(page, "appraiser", Kind::Text);
        who->setReadOnly(true);
        who->setProperty("alwaysReadOnly", true);
        right->addWidget(caption(QStringLiteral("Appraiser:")), row, 0);
        right->addWidget(who, row++, 1);
        right->addWidget(bound.check(page, "complete", QStringLiteral("Appraisal Complete")), row++, 1);
    }
    // Image 1, the object's main picture: a drop target; a click shows it whole.
    image_ = new images::PictureSlot(QSize(200, 150), page);
    right->addWidget(image_, row++, 0, 1, 2, Qt::AlignCenter);
    auto *addPicture = new QPushButton(QStringLiteral("Add Picture"), page);
    addPicture->setToolTip(QStringLiteral("Attach the object's main picture (image 1)"));
    right->addWidget(addPicture, row++, 0, 1, 2, Qt::AlignCenter);
    // The button passes no path, whereas a drop on the slot hands over the path of the dropped
    // picture, hence two separate hooks.
    connect(addPicture, &QPushButton::clicked, this, [this] { hooks_.attachPicture(); });
    connect(image_, &images::PictureSlot::dropped, this, [this](const QString &p) { hooks_.attachPath(p); });
    connect(image_, &images::PictureSlot::clicked, this, [this] { hooks_.showPictures(); });
    right->setRowStretch(row, 1);
    // With the 3 given to the left side, spare width is shared three to two.
    cols->addLayout(right, 2);

    // Comes last because a scroll area expects the widget's layout to be in place before
    // setWidget. The scroll area owns the page from here on.
    setWidget(page);
}

// Creates eight identical memo boxes for the fields flex1 to flex8. The field name doubles as the
// label key, so a caption registered under "flex3" reads "Flex Field 3:" until it is replaced.
FlexTab::FlexTab(FieldBindings &bound, QWidget *parent) : QWidget(parent)
{
    QWidget *page = this;
    auto *grid = new QGridLayout(page);
    for (int i = 1; i <= 8; ++i) {
        const QString field = QStringLiteral("flex%1").arg(i);
        auto *cap = new QLabel(QStringLiteral("Flex Field %1:").arg(i), page);
        cap->setAlignment(Qt::AlignRight | Qt::AlignTop);
        bound.addCaption(cap, field);
        auto *memo = new LineMemo(page);
        // Tab moves on to the next box instead of putting a tab character into the text.
        memo->setTabChangesFocus(true);
        memo->setFixedHeight(52);
        // The temporary string lasts only until this call ends, so the pointer must not be kept by
        // the receiver.
        bound.add(memo, field.toStdString().c_str(), Kind::Memo);
        grid->addWidget(cap, i - 1, 0);
        grid->addWidget(memo, i - 1, 1);
    }
    // The boxes use rows 0 to 7, so row 8 is the empty one that takes the spare height.
    grid->setRowStretch(8, 1);
}

}  // namespace objects
