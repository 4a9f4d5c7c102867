// The report preview: pages through the output, zooms, prints on the printer the
// user picks, saves a PDF. A page is drawn only when it is shown, so a long
// report previews at once.
#pragma once

#include <QDialog>

#include "platform/ui.h"
#include "reportengine/document.h"
#include "xbase/error.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace reports {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(Document doc, const QString &title, QWidget *parent = nullptr);
    // The name "Save as PDF" proposes (without ".pdf"); the title when not set.
    void setFileName(const QString &name) { fileName_ = name; }
    // What the saved PDF and document say about themselves (the window's title when not set).
    void setPdfInfo(const PdfInfo &info) { info_ = info; }
    // Writes the PDF (for archiving when the Report Settings ask for it) or the document.
    xbase::Status savePdfAs(const QString &file) const;
    xbase::Status saveOdtAs(const QString &file) const;
    void showPage(int index);
    // Reminders and warnings shown above the pages, where they hold nothing
    // back (none: the pane stays hidden).
    void setNotes(const QStringList &notes);
    int currentPage() const { return page_; }
    const Document &document() const { return doc_; }

private:
    void print();
    void savePdf();
    void saveOdt();
    PdfInfo info() const;
    Document doc_;
    PdfInfo info_;
    QString fileName_;
    int page_ = 0;
    double zoom_ = 1.0;
    QScrollArea *scroll_;
    QLabel *view_;
    QLabel *where_;
    QComboBox *zoomBox_;
    QWidget *notes_;
    QLabel *notesText_;
};

// A report run's outcome shown to the user: its error, or what went wrong
// while laying it out, then the preview.
void showReport(xbase::Result<Document> doc, const QString &title, platform::Ui &ui, QWidget *parent);

}  // namespace reports
