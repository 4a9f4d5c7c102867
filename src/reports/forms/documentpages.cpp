/*
 * Provides the editing pages for an appraisal's printed documents: plain-text documents with an
 * optional heading and print order, and one rich-text title page. DocumentsPage builds a tab per
 * document and runs the report for a preview. The editors load their fields from the first record
 * of the customer or preferences table when built and write them back when focus leaves them;
 * modified flags keep untouched text from being written. Previews and spell checks work on the
 * stored records, so save() has to come before them.
 */
#include "reports/forms/documentpages.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "appraisals/open.h"
#include "merge/mergecodes.h"
#include "platform/forms/fieldguard.h"
#include "reportengine/forms/previewwindow.h"
#include "richtext/rtf.h"
#include "spell/dictionary.h"
#include "spell/forms/spelldialog.h"
#include "spell/session.h"
#include "store/record.h"
#include "xbase/table.h"

namespace reports {

namespace {

// The title page as it prints: a page 6.5 inches wide between grey margins.
class PageEdit : public QTextEdit {
public:
    // The wrap width is fixed in pixels, so lines break at the same places however wide the window
    // is.
    explicit PageEdit(QWidget *parent) : QTextEdit(parent)
    {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(pageWidth());
        setStyleSheet(QStringLiteral("QTextEdit { background: rgb(200,200,200); }"));
        viewport()->setStyleSheet(QStringLiteral("background: white;"));
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        // Centres the page by splitting the spare width: 1000 pixels with a 1 pixel frame and a
        // 644 pixel page leave (1000 - 644 - 2 - 40) / 2 = 157 on either side. A window narrower
        // than the page gets margins of 0, not negative ones.
        const int side = std::max(0, (width() - pageWidth() - 2 * frameWidth() - 40) / 2);
        setViewportMargins(side, 0, side, 0);
        QTextEdit::resizeEvent(e);
    }

private:
    // 6.5 inches at the screen's logical resolution, plus 20 for the document margin of 10 that
    // TitlePageEditor sets on both sides; at 96 dpi, 624 + 20 = 644.
    int pageWidth() const { return qRound(6.5 * logicalDpiX()) + 20; }
};

void failed(platform::Ui &ui, const QString &what)
{
    ui.message(
        {QStringLiteral(
             "%1 could not be saved: the client record is in use or cannot be written.  Try again in a "
             "moment.")
             .arg(what),
         QStringLiteral("Documents"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
}

}  // namespace

// Builds a drop-down that acts as a menu: picking an entry hands its code to insert, and the box
// returns to the prompt. The code travels as item data, because the visible text also holds the
// description. The caller decides where the code goes.
QComboBox *mergeCodeBox(QWidget *parent, std::function<void(const QString &)> insert)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("mergecodes"));
    box->addItem(QStringLiteral("Insert Merge Code..."));
    for (const merge::Code &c : merge::listedCodes())
        box->addItem(c.desc + QStringLiteral("   ") + c.code, c.code);
    box->setMaxVisibleItems(25);
    // As wide as the prompt; the list opens as wide as its entries.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(22);
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
    box->setToolTip(QStringLiteral("Choose a merge code to insert it where the cursor is"));
    // activated is sent for the user's choices and not for setCurrentIndex, so going back to the
    // prompt does not run this again, and the same code can be picked twice in a row.
    QObject::connect(box, &QComboBox::activated, box, [box, insert](int index) {
        if (index <= 0) return;
        const QString code = box->itemData(index).toString();
        box->setCurrentIndex(0);
        insert(code);
    });
    return box;
}

// ---- one plain-text document

DocumentEditor::DocumentEditor(appraisals::OpenAppraisal &open, const Fields &fields, platform::Ui &ui,
                               QWidget *parent)
    : QWidget(parent), open_(open), f_(fields), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // A null caption or order in Fields means the document has none; no widget is made for it, and
    // load() and save() test for that.
    if (f_.caption) {
        top->addWidget(new QLabel(QStringLiteral("Heading:"), this));
        caption_ = new QLineEdit(this);
        caption_->setMaxLength(85);
        caption_->setObjectName(QString::fromLatin1(f_.caption));
        caption_->installEventFilter(this);
        top->addWidget(caption_, 1);
    }
    if (f_.order) {
        top->addWidget(new QLabel(QStringLiteral("Print Order:"), this));
        order_ = new QSpinBox(this);
        order_->setRange(0, 999);
        order_->setObjectName(QString::fromLatin1(f_.order));
        order_->setToolTip(QStringLiteral("Addendum documents print in the order of these numbers"));
        // Fires on Enter or loss of focus, not at each step of the number, so order_ needs no
        // event filter to be saved.
        connect(order_, &QSpinBox::editingFinished, this, [this] { save(); });
        top->addWidget(order_);
    }
    top->addWidget(mergeCodeBox(this, [this](const QString &code) { insertCode(code); }));
    auto *spell = new QPushButton(QStringLiteral("Spell Check"), this);
    spell->setToolTip(QStringLiteral("Check the spelling of this document (F7)"));
    connect(spell, &QPushButton::clicked, this, [this] { spellCheck(); });
    top->addWidget(spell);
    lay->addLayout(top);
    text_ = new QPlainTextEdit(this);
    // The field name doubles as the object name, which DocumentsPage::side() and editor() search
    // by.
    text_->setObjectName(QString::fromLatin1(f_.text));
    text_->installEventFilter(this);
    QFont mono = text_->font();
    mono.setPointSize(11);
    text_->setFont(mono);
    lay->addWidget(text_, 1);
    if (xbase::Table *customer = open_.table("customer")) {
        platform::guardText(text_, *customer, f_.text, QStringLiteral("The document"));
        if (caption_)
            platform::guardText(caption_, f_.captionTable ? *f_.captionTable : *customer, f_.caption,
                                QStringLiteral("The heading"));
    }
    auto *key = new QShortcut(QKeySequence(Qt::Key_F7), this);
    // Limits F7 to the editor that holds the focus; several editors live in one window, each with
    // its own F7.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this] { spellCheck(); });
    load();
}

// Fills the widgets from the stored fields and clears their modified flags, so that leaving a
// field untouched does not write the record. Edits not yet saved are replaced.
void DocumentEditor::load()
{
    xbase::Table *customer = open_.table("customer");
    const bool have = store::onFirstRecord(customer);
    text_->setPlainText(have ? store::RecordReader(*customer).text(f_.text).value_or({}) : QString());
    text_->document()->setModified(false);
    if (caption_) {
        caption_->setText(
            store::firstRecordText(f_.captionTable ? f_.captionTable : customer, f_.caption).trimmed());
        caption_->setModified(false);
    }
    if (order_)
        order_->setValue(have ? int(store::RecordReader(*customer).integer(f_.order).value_or(0)) : 0);
}

// Writes what changed and returns false when something could not be stored. Text and print order
// go in one replace, the heading in a second one, as it may live in another table. A flag is
// cleared after its own replace succeeds, so a failed field is tried again at the next save; if
// the text fails, the heading is not attempted.
bool DocumentEditor::save()
{
    xbase::Table *customer = open_.table("customer");
    if (!store::onFirstRecord(customer)) return false;
    // The spin box keeps no modified flag, so its number is compared with the stored one, an unset
    // order counting as 0.
    const bool orderChanged =
        order_ && store::RecordReader(*customer).integer(f_.order).value_or(0) != order_->value();
    if (text_->document()->isModified() || orderChanged) {
        store::RecordWriter w(*customer);
        w.text(f_.text, text_->toPlainText());
        if (order_) w.number(f_.order, order_->value());
        if (!w.replace()) {
            failed(ui_, QStringLiteral("The document"));
            return false;
        }
        text_->document()->setModified(false);
    }
    if (caption_ && caption_->isModified()) {
        xbase::Table *t = f_.captionTable ? f_.captionTable : customer;
        if (!store::onFirstRecord(t) ||
            !store::RecordWriter(*t).text(f_.caption, caption_->text()).replace()) {
            failed(ui_, QStringLiteral("The heading"));
            return false;
        }
        caption_->setModified(false);
    }
    return true;
}

void DocumentEditor::insertCode(const QString &code)
{
    // At the cursor, replacing a selection; the clipboard is left alone.
    text_->textCursor().insertText(code);
    text_->setFocus();
}

// The check runs on the stored field, not the widget: save() first puts the current text there,
// and a failed save stops the check. load() afterwards brings the corrections back; otherwise the
// next edit would write the old text over them.
void DocumentEditor::spellCheck()
{
    if (!save()) return;
    spell::Dictionary *d = spell::sharedDictionary(open_.root, ui_);
    if (!d) return;
    xbase::Table *customer = open_.table("customer");
    if (!store::onFirstRecord(customer)) return;
    spell::SpellDialog dialog(*d, ui_, this);
    spell::checkField(*customer, f_.text, *d, dialog, ui_);
    load();
    text_->setFocus();
}

bool DocumentEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Saves when the text or the heading loses the focus. The event is passed on unconsumed, so
    // the widget still handles it itself.
    if (event->type() == QEvent::FocusOut && (watched == text_ || watched == caption_)) save();
    return QWidget::eventFilter(watched, event);
}

// ---- the title page

TitlePageEditor::TitlePageEditor(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    edit_ = new PageEdit(this);
    edit_->setObjectName(QStringLiteral("titlepg"));
    edit_->setAcceptRichText(true);
    edit_->installEventFilter(this);
    QFont base(QStringLiteral("Times New Roman"));
    base.setPointSize(12);
    edit_->document()->setDefaultFont(base);
    edit_->document()->setDocumentMargin(10);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(3);
    auto *font = new QFontComboBox(this);
    font->setMaximumWidth(180);
    auto *size = new QComboBox(this);
    size->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 60, 72})
        size->addItem(QString::number(s));
    size->setCurrentText(QStringLiteral("12"));
    size->setMaximumWidth(60);
    // Applies a format holding just the properties to change, so bold leaves colour and size
    // alone. Without a selection the word under the cursor is formatted; c is a copy, so that word
    // is not visibly selected. mergeCurrentCharFormat covers the text typed next. The slots below
    // take merge by value, since they run after the constructor has returned.
    auto merge = [this](const QTextCharFormat &f) {
        QTextCursor c = edit_->textCursor();
        if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
        c.mergeCharFormat(f);
        edit_->mergeCurrentCharFormat(f);
        edit_->setFocus();
    };
    connect(font, &QFontComboBox::currentFontChanged, this, [merge](const QFont &f) {
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        merge(fmt);
    });
    connect(size, &QComboBox::textActivated, this, [merge](const QString &t) {
        const double pts = t.toDouble();
        if (pts <= 0) return;
        QTextCharFormat fmt;
        fmt.setFontPointSize(pts);
        merge(fmt);
    });
    // Makes a checkable button that runs apply with its new state, and returns it so that its font
    // and checked state can be set below.
    auto toggle = [&](const QString &text, const QString &tip, const std::function<void(bool)> &apply) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setCheckable(true);
        connect(b, &QToolButton::toggled, this, apply);
        bar->addWidget(b);
        return b;
    };
    bar->addWidget(font);
    bar->addWidget(size);
    auto *bold = toggle(QStringLiteral("B"), QStringLiteral("Bold"), [merge](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        merge(f);
    });
    auto *italic = toggle(QStringLiteral("I"), QStringLiteral("Italic"), [merge](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        merge(f);
    });
    auto *underline = toggle(QStringLiteral("U"), QStringLiteral("Underline"), [merge](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        merge(f);
    });
    QFont bf = bold->font();
    bf.setBold(true);
    bold->setFont(bf);
    QFont itf = italic->font();
    itf.setItalic(true);
    italic->setFont(itf);
    QFont uf = underline->font();
    uf.setUnderline(true);
    underline->setFont(uf);
    for (const auto &[text, align] :
         std::vector<std::pair<QString, Qt::Alignment>>{{QStringLiteral("Left"), Qt::AlignLeft},
                                                        {QStringLiteral("Center"), Qt::AlignHCenter},
                                                        {QStringLiteral("Right"), Qt::AlignRight}}) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(QStringLiteral("Align the paragraph ") + text.toLower());
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const Qt::Alignment a = align;
        connect(b, &QToolButton::clicked, this, [this, a] {
            edit_->setAlignment(a);
            edit_->setFocus();
        });
        bar->addWidget(b);
    }
    auto *color = new QToolButton(this);
    color->setText(QStringLiteral("Color..."));
    connect(color, &QToolButton::clicked, this, [this, merge] {
        const QColor c = QColorDialog::getColor(edit_->textColor(), this, QStringLiteral("Text Color"));
        if (!c.isValid()) return;
        QTextCharFormat f;
        f.setForeground(c);
        merge(f);
    });
    bar->addWidget(color);
    auto *picture = new QToolButton(this);
    picture->setText(QStringLiteral("Picture..."));
    picture->setToolTip(QStringLiteral("Insert a picture (a logo) where the cursor is"));
    connect(picture, &QToolButton::clicked, this, [this] { insertPicture(); });
    bar->addWidget(picture);
    bar->addWidget(mergeCodeBox(this, [this](const QString &code) { insertCode(code); }));
    bar->addStretch();
    // The buttons follow the format under the cursor.
    connect(edit_, &QTextEdit::currentCharFormatChanged, this, [=](const QTextCharFormat &f) {
        // Updating the buttons would fire toggled and currentFontChanged and write the format back
        // into the text, so their signals are blocked meanwhile.
        const QSignalBlocker b1(bold), b2(italic), b3(underline), b4(font), b5(size);
        bold->setChecked(f.fontWeight() >= QFont::DemiBold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        // A format may name no family or size; the box then keeps what it showed.
        const QString family = f.fontFamilies().toStringList().value(0);
        if (!family.isEmpty()) font->setCurrentFont(QFont(family));
        if (f.fontPointSize() > 0) size->setCurrentText(QString::number(f.fontPointSize()));
    });
    lay->addLayout(bar);
    lay->addWidget(edit_, 1);

    auto *buttons = new QHBoxLayout;
    auto *load =
        new QPushButton(QStringLiteral("Load Rich Text Document (Word document saved as RTF)"), this);
    connect(load, &QPushButton::clicked, this, [this] { loadFile(); });
    auto *show = new QPushButton(QStringLiteral("Preview Title Page"), this);
    // Saved first, as the preview is made from the stored page. preview is a callback that
    // DocumentsPage sets; unset, the button just saves.
    connect(show, &QPushButton::clicked, this, [this] {
        save();
        if (preview) preview();
    });
    buttons->addWidget(load);
    buttons->addStretch();
    buttons->addWidget(show);
    lay->addLayout(buttons);
    // this-> is needed: the local button named load hides the method.
    this->load();
}

// Reads the page from the first preferences record. A field without RTF, or with RTF that cannot
// be read, leaves an empty page instead of a partly filled one.
void TitlePageEditor::load()
{
    const QByteArray stored =
        store::onFirstRecord(open_.table("preferences"))
            ? store::RecordReader(*open_.table("preferences")).bytes("titlepg").value_or({})
            : QByteArray();
    const QByteArray rtf = richtext::findRtf(stored);
    if (rtf.isEmpty() || !richtext::readRtf(rtf, *edit_->document())) edit_->clear();
    edit_->document()->setModified(false);
}

// Converts the whole page to RTF and stores it; an unmodified page returns true without touching
// the record. An emptied page is stored as no bytes, which load() shows as empty again. The
// modified flag survives a failed write, so the next save tries again.
bool TitlePageEditor::save()
{
    if (!edit_->document()->isModified()) return true;
    xbase::Table *prefs = open_.table("preferences");
    const QByteArray rtf =
        edit_->document()->isEmpty() ? QByteArray() : richtext::writeRtf(*edit_->document());
    if (!store::onFirstRecord(prefs) || !store::RecordWriter(*prefs).bytes("titlepg", rtf).replace()) {
        failed(ui_, QStringLiteral("The title page"));
        return false;
    }
    edit_->document()->setModified(false);
    return true;
}

// Replaces the whole title page with an RTF file and stores it at once. Choosing no file, or one
// that cannot be opened or is not RTF, leaves the page as it was.
void TitlePageEditor::loadFile()
{
    const auto file = ui_.openFile(QStringLiteral("Select the RTF file to load"), QString(),
                                   {QStringLiteral("Rich Text (*.rtf *.RTF)")});
    if (!file || file->isEmpty()) {
        ui_.message({QStringLiteral("No file selected.."), QStringLiteral("No File Selected"),
                     platform::Icon::Information, platform::Buttons::Ok, 0, 2});
        return;
    }
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) {
        ui_.message(
            {QStringLiteral(
                 "Cannot Open the file selected, check to see if you have it open in another program.."),
             QStringLiteral("Could not open file"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
             0});
        return;
    }
    const QByteArray bytes = in.readAll();
    if (!richtext::isRtf(bytes)) {
        ui_.message(
            {QStringLiteral(
                 "The file selected is not a rich text (RTF) document.  Save it from the word processor "
                 "as Rich Text Format and load it again."),
             QStringLiteral("Could not open file"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
             0});
        return;
    }
    (void)richtext::readRtf(bytes, *edit_->document());
    ui_.notice(QStringLiteral("Loading document..."), 2);
    // save() returns early on an unmodified document, so the flag is set here whatever state
    // readRtf left it in.
    edit_->document()->setModified(true);
    save();
}

void TitlePageEditor::insertCode(const QString &code)
{
    edit_->textCursor().insertText(code);
    edit_->document()->setModified(true);
    edit_->setFocus();
}

void TitlePageEditor::insertPicture()
{
    const auto file = ui_.openPicture(QStringLiteral("Select a picture for the title page"), QString(),
                                      QStringLiteral("Insert"));
    if (!file || file->isEmpty()) return;
    QImageReader r(*file);
    // Turns the picture as its stored orientation says, as for photographs taken with the camera
    // on its side.
    r.setAutoTransform(true);
    QImage img = r.read();
    if (img.isNull()) {
        ui_.message({QStringLiteral("The picture %1 cannot be read.").arg(*file),
                     QStringLiteral("Title Page"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return;
    }
    // Kept at a sensible size: at most 1600 pixels, shown at most 6.5 inches wide.
    if (img.width() > 1600 || img.height() > 1600)
        img = img.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Counts on through the program's run and across editors, giving each inserted picture its own
    // resource name; a reused name would replace the earlier image.
    static int serial = 0;
    const QString name = QStringLiteral("title-picture-%1").arg(++serial);
    edit_->document()->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.setName(name);
    // A 4000 by 3000 picture has become 1600 by 1200 above, gives 1200 by 900 here and ends as 468
    // by 351. The height is scaled before w is overwritten, as the ratio needs the old width.
    double w = img.width() * 0.75, h = img.height() * 0.75;
    if (w > 468) {
        h *= 468 / w;
        w = 468;
    }
    f.setWidth(w);
    f.setHeight(h);
    edit_->textCursor().insertImage(f);
    edit_->document()->setModified(true);
    save();
}

bool TitlePageEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == edit_) save();
    return QWidget::eventFilter(watched, event);
}

// ---- the pages

DocumentsPage::DocumentsPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, Kind kind,
                             platform::Ui &ui, QWidget *parent)
    : QWidget(parent), open_(open), root_(root), ui_(ui)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    lay->addWidget(tabs_, 1);
    xbase::Table *prefs = open.table("preferences");
    // Adds one tab: the editor, a column beside it and a preview button below. editors_ and sides_
    // grow together, so an index means the same tab in both, which side() relies on.
    auto add = [&](const QString &tab, DocumentEditor::Fields f, const QString &previewCaption,
                   reports::DocumentPreview p, const QString &defaultHeading) {
        auto *page = new QWidget(tabs_);
        auto *pl = new QVBoxLayout(page);
        auto *body = new QHBoxLayout;
        auto *e = new DocumentEditor(open_, f, ui_, page);
        // An empty heading prints as this one.
        if (e->captionEdit()) e->captionEdit()->setPlaceholderText(defaultHeading);
        editors_.push_back(e);
        body->addWidget(e, 1);
        // Room beside the document for what fills it (the library's pick lists).
        auto *side = new QVBoxLayout;
        body->addLayout(side);
        sides_.push_back(side);
        pl->addLayout(body, 1);
        auto *row = new QHBoxLayout;
        row->addStretch();
        auto *b = new QPushButton(previewCaption, page);
        // saveAll() comes first because the report is built from the open appraisal, not from the
        // editors' widgets. p is copied, as the slot outlives this call.
        connect(b, &QPushButton::clicked, this, [this, p] {
            saveAll();
            preview(p);
        });
        row->addWidget(b);
        pl->addLayout(row);
        tabs_->addTab(page, tab);
    };
    using P = reports::DocumentPreview;
    // The cover kind has the title page and eight text documents, the other kind seven documents
    // with a print order. title_ is made for the cover kind alone.
    if (kind == Kind::Cover) {
        title_ = new TitlePageEditor(open_, ui_, tabs_);
        title_->preview = [this] { preview(P::Title); };
        tabs_->addTab(title_, QStringLiteral("Title Page"));
        // The headings of this document and the next are kept in preferences while their text is
        // in customer; a null table, as for the documents after them, puts the heading in customer
        // too.
        add(QStringLiteral("Transmittal"), {prefs, "ti_uspap", "uspap", nullptr},
            QStringLiteral("Preview Transmittal"), P::Transmittal, QStringLiteral("Letter of Transmittal"));
        add(QStringLiteral("Certification"), {prefs, "ti_cert", "cert", nullptr},
            QStringLiteral("Preview Certification"), P::Certification, QStringLiteral("Certification"));
        add(QStringLiteral("Scope"), {nullptr, "scopet", "scope", nullptr},
            QStringLiteral("Preview Cover Documents"), P::Covers, QStringLiteral("Scope of Work"));
        const char *const text[] = {"cover1", "cover2", "cover3", "cover4", "cover5"};
        const char *const caption[] = {"cover1t", "cover2t", "cover3t", "cover4t", "cover5t"};
        for (int i = 0; i < 5; ++i)
            add(QStringLiteral("Cover %1").arg(i + 1), {nullptr, caption[i], text[i], nullptr},
                QStringLiteral("Preview Cover Documents"), P::Covers,
                QStringLiteral("Cover Document %1").arg(i + 1));
    } else {
        struct A {
            const char *tab, *caption, *text, *order, *heading;
        };
        // The text field is what side() and editor() look up, and it need not match the tab: the
        // Appraiser Profile is found as addendum3.
        for (const A &a :
             {A{"Bibliography", "bibliot", "biblio", "biblio_ord", "Bibliography"},
              A{"Resources", "resourcet", "resources", "resour_ord", "Resources"},
              A{"Addendum 1", "addendum1t", "addendum1", "add1_ord", "Addendum"},
              A{"Addendum 2", "addendum2t", "addendum2", "add2_ord", "Addendum"},
              A{"Privacy", "privacyt", "privacy", "priv_ord", "Privacy Statement"},
              A{"Limiting Conditions", "limitt", "limit", "limit_ord", "Limiting Conditions"},
              A{"Appraiser Profile", "profilet", "addendum3", "profil_ord", "Appraiser Profile"}})
            add(QString::fromLatin1(a.tab), {nullptr, a.caption, a.text, a.order},
                QStringLiteral("Preview Addendum Documents"), P::Addenda, QString::fromLatin1(a.heading));
    }
}

// A save that fails does not stop the ones after it.
void DocumentsPage::saveAll()
{
    if (title_) title_->save();
    for (DocumentEditor *e : editors_) e->save();
}

// Returns the column beside the document with this text field, or null when the page has no such
// document; the title page has no column.
QVBoxLayout *DocumentsPage::side(const QString &textField) const
{
    for (std::size_t i = 0; i < editors_.size(); ++i)
        if (editors_[i]->textEdit()->objectName() == textField) return sides_[i];
    return nullptr;
}

DocumentEditor *DocumentsPage::editor(const QString &textField) const
{
    for (DocumentEditor *e : editors_)
        if (e->textEdit()->objectName() == textField) return e;
    return nullptr;
}

// Runs the report limited to one kind of document, with today's date. Problems are shown but do
// not stop the preview as long as there are pages; with no pages, the nothing-to-preview message
// appears only if no problem was already shown.
void DocumentsPage::preview(reports::DocumentPreview kind)
{
    const std::filesystem::path folder = root_ / "reports";
    reports::ReportOptions o;
    o.only = kind;
    o.date = QDate::currentDate();
    auto r = reports::runAppraisalReport(open_, folder, o, ui_);
    if (!r) {
        ui_.failure(r.error(), QStringLiteral("Preview"));
        return;
    }
    if (!r->problems.isEmpty())
        ui_.message({r->problems.join(QLatin1Char('\n')), QStringLiteral("Preview"),
                     platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
    if (r->document.pages.empty()) {
        if (r->problems.isEmpty())
            ui_.message({QStringLiteral("There is nothing to preview: the documents are empty."),
                         QStringLiteral("Preview"), platform::Icon::Information, platform::Buttons::Ok, 0,
                         0});
        return;
    }
    // When set, showPreview takes the result in place of the modal window.
    if (showPreview) {
        showPreview(*r);
        return;
    }
    // The document is moved out of r, so it must not be read from r after this.
    reports::PreviewWindow w(std::move(r->document), QStringLiteral("Preview"), this);
    w.exec();
}

}  // namespace reports
