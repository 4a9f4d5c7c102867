/*
 * Shows a finished Document in a dialog and sends the same pages to a printer, a PDF or an ODT
 * file. The page buttons, the shortcuts and the zoom box all end in showPage, which alone sets the
 * current page and draws it into the label. Printing and saving work from the Document itself, so
 * the zoom and the page on screen do not affect them. showReport is the way in for a report run:
 * it reports an error without opening a window, or runs the dialog until it is closed.
 */
#include "reportengine/forms/previewwindow.h"

#include "reportengine/odt.h"
#include "reportengine/pdffinish.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/dialog_folders.h"

namespace reports {

// Builds the toolbar, the notes pane and the scrolled page, in that order from top to bottom. The
// page is drawn by the last call, since showPage needs both the page label and the view to exist.
PreviewWindow::PreviewWindow(Document doc, const QString &title, QWidget *parent)
    : QDialog(parent), doc_(std::move(doc))
{
    setWindowTitle(title);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Captures the local layout by reference, so it may be used only while the constructor runs;
    // the click handlers given to it outlive that and capture just the window.
    auto button = [&](QStyle::StandardPixmap icon, const QString &tip, auto fn) {
        auto *b = new QPushButton(style()->standardIcon(icon), QString(), this);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, fn);
        bar->addWidget(b);
        return b;
    };
    button(QStyle::SP_MediaSkipBackward, QStringLiteral("First page"), [this] { showPage(0); });
    button(QStyle::SP_MediaSeekBackward, QStringLiteral("Previous page"), [this] { showPage(page_ - 1); });
    where_ = new QLabel(this);
    where_->setMinimumWidth(110);
    where_->setAlignment(Qt::AlignCenter);
    bar->addWidget(where_);
    button(QStyle::SP_MediaSeekForward, QStringLiteral("Next page"), [this] { showPage(page_ + 1); });
    button(QStyle::SP_MediaSkipForward, QStringLiteral("Last page"),
           [this] { showPage(int(doc_.pages.size()) - 1); });
    zoomBox_ = new QComboBox(this);
    // Each entry carries its factor as data, so the handler need not parse the label: "125%" gives
    // 1.25.
    for (int z : {50, 75, 100, 125, 150, 200}) zoomBox_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is 100%, matching the initial zoom_ of 1.0. It is set before the signal is
    // connected, because the handler would call showPage while view_ is still unset.
    zoomBox_->setCurrentIndex(2);
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this] {
        zoom_ = zoomBox_->currentData().toDouble();
        showPage(page_);
    });
    bar->addWidget(zoomBox_);
    bar->addStretch();
    auto *print = new QPushButton(QStringLiteral("Print..."), this);
    auto *pdf = new QPushButton(QStringLiteral("Save as PDF..."), this);
    auto *odt = new QPushButton(QStringLiteral("Save as document (ODT)..."), this);
    odt->setObjectName(QStringLiteral("saveOdt"));
    odt->setToolTip(QStringLiteral("The report as a document a word processor opens and edits"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(odt);
    bar->addWidget(close);
    connect(print, &QPushButton::clicked, this, &PreviewWindow::print);
    connect(pdf, &QPushButton::clicked, this, &PreviewWindow::savePdf);
    connect(odt, &QPushButton::clicked, this, &PreviewWindow::saveOdt);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    lay->addLayout(bar);
    notes_ = new QFrame(this);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setStyleSheet(QStringLiteral("#notes { background: #fffbe6; border: 1px solid #c8b560; }"));
    auto *notesLayout = new QHBoxLayout(notes_);
    auto *notesIcon = new QLabel(notes_);
    notesIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    notesLayout->addWidget(notesIcon, 0, Qt::AlignTop);
    notesText_ = new QLabel(notes_);
    notesText_->setWordWrap(true);
    notesText_->setTextFormat(Qt::RichText);
    notesText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesLayout->addWidget(notesText_, 1);
    auto *hide = new QPushButton(QStringLiteral("Hide"), notes_);
    connect(hide, &QPushButton::clicked, notes_, &QWidget::hide);
    notesLayout->addWidget(hide, 0, Qt::AlignTop);
    notes_->hide();
    lay->addWidget(notes_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new QLabel(scroll_);
    scroll_->setWidget(view_);
    lay->addWidget(scroll_, 1);
    // As window shortcuts, Page Down and Page Up turn the report's pages instead of scrolling
    // within the one shown.
    auto *next = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(next, &QShortcut::activated, this, [this] { showPage(page_ + 1); });
    auto *prev = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    connect(prev, &QShortcut::activated, this, [this] { showPage(page_ - 1); });
    resize(760, 900);
    showPage(0);
}

// Replaces the notes shown before, and brings the pane back if the user had hidden it.
void PreviewWindow::setNotes(const QStringList &notes)
{
    if (notes.isEmpty()) {
        notes_->hide();
        return;
    }
    QString html = QStringLiteral("<b>Before you hand this report over:</b><ul style=\"margin-left: 12px\">");
    // The label reads rich text, so each note is escaped; otherwise a "<" in it would be taken for
    // markup.
    for (const QString &n : notes)
        html += QStringLiteral("<li>") + n.toHtmlEscaped() + QStringLiteral("</li>");
    notesText_->setText(html + QStringLiteral("</ul>"));
    notes_->show();
}

void PreviewWindow::showPage(int index)
{
    // With no pages the function stops here: the clamp below needs an upper bound of at least 0,
    // and n - 1 would be -1.
    const int n = int(doc_.pages.size());
    if (n == 0) {
        where_->setText(QStringLiteral("No pages"));
        return;
    }
    // Callers may ask for a page past either end: Previous on the first page asks for -1 and stays
    // on 0.
    page_ = std::clamp(index, 0, n - 1);
    // Drawn in device pixels, then marked with the screen's ratio so it stays sharp at the chosen
    // size. At zoom 1.5 and ratio 2, a page 612 points wide becomes 1836 pixels, shown 918 wide.
    const QImage img = doc_.image(page_, zoom_ * devicePixelRatioF());
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(devicePixelRatioF());
    view_->setPixmap(pm);
    // The scroll area does not resize its widget by default, so the label is given the page's size
    // here.
    view_->resize(pm.deviceIndependentSize().toSize());
    where_->setText(QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(n));
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(doc_.pageSize, QPageSize::Point));
    // Item positions count from the paper's corner, so the painter's origin must be there and not
    // at the printer's margin.
    printer.setFullPage(true);
    printer.setFromTo(1, int(doc_.pages.size()));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter p;
    if (!p.begin(&printer)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("The printer could not be started."));
        return;
    }
    // Page units are points, 72 to the inch: at 600 dpi the scale is about 8.33.
    const double scale = printer.resolution() / 72.0;
    // The printer counts pages from 1 and gives 0 when no range was chosen, which here means the
    // whole document. Pages 3 to 5 become indexes 2 to 4.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : int(doc_.pages.size()) - 1;
    for (int i = from; i <= to; ++i) {
        // The painter already starts on a fresh page, so a new one is asked for only from the
        // second on.
        if (i > from) printer.newPage();
        doc_.render(p, i, scale);
    }
    p.end();
}

void PreviewWindow::savePdf()
{
    // The appraisal's name (or the report's) in the user's documents, or where the last PDF went.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = (fileName_.isEmpty() ? windowTitle() : fileName_) + QStringLiteral(".pdf");
    QSettings settings;
    const QString title = QStringLiteral("Save as PDF");
    const QString file = QFileDialog::getSaveFileName(
        this, title, platform::dialogStart(settings, title, QDir(documents).filePath(name), true),
        QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty()) return;
    // Remembered before writing, so the folder is kept even when the write fails.
    platform::rememberDialogFolder(settings, title, file);
    if (auto st = savePdfAs(file); !st)
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(st.error().text()));
}

// The archival choice is asked for at each save and replaces whatever setPdfInfo gave; only an
// empty title is filled in from the window.
PdfInfo PreviewWindow::info() const
{
    PdfInfo i = info_;
    if (i.title.isEmpty()) i.title = windowTitle();
    i.archival = archivalPdfChosen();
    return i;
}

// Asks and shows nothing; the caller handles the status. The PDF is built beside the target and
// renamed into place, so an existing file stays until the new one is complete.
xbase::Status PreviewWindow::savePdfAs(const QString &file) const
{
    return doc_.writePdf(file.toStdString(), info());
}

xbase::Status PreviewWindow::saveOdtAs(const QString &file) const
{
    return writeOdt(doc_, file.toStdString(), info());
}

void PreviewWindow::saveOdt()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = (fileName_.isEmpty() ? windowTitle() : fileName_) + QStringLiteral(".odt");
    QSettings settings;
    const QString title = QStringLiteral("Save as document");
    QString file = QFileDialog::getSaveFileName(
        this, title, platform::dialogStart(settings, title, QDir(documents).filePath(name), true),
        QStringLiteral("OpenDocument text (*.odt)"));
    if (file.isEmpty()) return;
    // A name typed without the ending gets it here, in whatever case it might have been typed:
    // "report.ODT" is left alone.
    if (!file.endsWith(QLatin1String(".odt"), Qt::CaseInsensitive)) file += QStringLiteral(".odt");
    platform::rememberDialogFolder(settings, title, file);
    if (auto st = saveOdtAs(file); !st)
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(st.error().text()));
}

void showReport(xbase::Result<Document> doc, const QString &title, platform::Ui &ui, QWidget *parent)
{
    if (!doc) {
        ui.failure(doc.error(), title);
        return;
    }
    // Copied out first, because the Document is moved into the window on the next line.
    const QStringList problems = doc->problems;
    PreviewWindow preview(std::move(*doc), title, parent);
    preview.setNotes(problems);
    preview.exec();
}

}  // namespace reports
