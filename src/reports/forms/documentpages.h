// The workspace's document pages: the title page (rich text), transmittal,
// certification, scope and cover documents on the Cover Docs page, and the
// addendum documents with their print order on the Addendum page. Each text
// has a merge-code drop-down that inserts the code at the cursor, F7 checks
// its spelling, and the previews print the documents merged as in the report.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ui.h"
#include "reports/appraisalreport.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace reports {

// The merge-code drop-down: its first entry is the prompt; choosing a code
// hands it to `insert` and returns to the prompt.
QComboBox *mergeCodeBox(QWidget *parent, std::function<void(const QString &)> insert);

// One plain-text document: its caption, its order number (addenda), its text.
class DocumentEditor : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        xbase::Table *captionTable = nullptr;  // where the caption lives (customer or preferences)
        const char *caption = nullptr;         // none: the document has no caption
        const char *text = nullptr;            // in customer
        const char *order = nullptr;           // in customer; addenda only
    };
    DocumentEditor(appraisals::OpenAppraisal &open, const Fields &fields, platform::Ui &ui,
                   QWidget *parent = nullptr);
    // Writes what changed; false (and said) when the record cannot be written.
    bool save();
    void load();
    void insertCode(const QString &code);
    void spellCheck();
    QPlainTextEdit *textEdit() const { return text_; }
    QLineEdit *captionEdit() const { return caption_; }
    QSpinBox *orderBox() const { return order_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    appraisals::OpenAppraisal &open_;
    Fields f_;
    platform::Ui &ui_;
    QLineEdit *caption_ = nullptr;
    QSpinBox *order_ = nullptr;
    QPlainTextEdit *text_ = nullptr;
};

// The title page: a rich-text editor over preferences.titlepg.
class TitlePageEditor : public QWidget {
    Q_OBJECT
public:
    TitlePageEditor(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    bool save();
    void load();
    // "Load Rich Text Document (Word document saved as RTF)".
    void loadFile();
    void insertCode(const QString &code);
    QTextEdit *editor() const { return edit_; }
    std::function<void()> preview;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void insertPicture();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTextEdit *edit_;
};

// A page of document tabs with their preview buttons.
class DocumentsPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Cover, Addendum };
    DocumentsPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, Kind kind,
                  platform::Ui &ui, QWidget *parent = nullptr);
    // Every document written (the workspace calls it when the page is left).
    void saveAll();
    QTabWidget *tabs() const { return tabs_; }
    DocumentEditor *editor(const QString &textField) const;
    // The area beside a document's editor, for the controls that fill it.
    QVBoxLayout *side(const QString &textField) const;
    // Every document's text field, in tab order.
    std::vector<DocumentEditor *> editors() const { return editors_; }
    TitlePageEditor *titlePage() const { return title_; }
    // Runs a preview; the preview window is shown unless a test takes the result.
    void preview(reports::DocumentPreview kind);
    std::function<void(reports::ReportResult &)> showPreview;

private:
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
    QTabWidget *tabs_;
    TitlePageEditor *title_ = nullptr;
    std::vector<DocumentEditor *> editors_;
    std::vector<QVBoxLayout *> sides_;
};

}  // namespace reports
