// The libraries inside the appraisal workspace: the Glossary and Artist/Maker
// Bio pages of the addendum pages, the bibliography list beside the
// bibliography, and the document pick lists beside the stored documents.
#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>

#include "library/glossary.h"
#include "platform/ui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace reports {
class DocumentEditor;
class DocumentsPage;
}  // namespace reports

namespace library {

struct DocumentSlot;

// The "Search ... also" boxes, shared by the glossary and artist/maker pages:
// a tick on one page shows on the other.
class SearchAreas : public QObject {
    Q_OBJECT
public:
    ExtraTexts areas;
    void set(const ExtraTexts &a)
    {
        areas = a;
        emit changed();
    }
signals:
    void changed();
};

class GlossaryPage : public QWidget {
    Q_OBJECT
public:
    GlossaryPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                 std::shared_ptr<SearchAreas> areas, QWidget *parent = nullptr);
    void build();
    void preview();
    void editBuilt();
    void refresh();
    QTableWidget *types() const { return types_; }
    QLabel *count() const { return count_; }
    QPushButton *buildButton() const { return build_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillTypes();
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
    std::shared_ptr<SearchAreas> areas_;
    QLineEdit *title_;
    std::vector<QCheckBox *> boxes_;
    QTableWidget *types_;
    QPushButton *build_;
    QLabel *last_;
    QLabel *count_;
};

class MakerPage : public QWidget {
    Q_OBJECT
public:
    MakerPage(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
              std::shared_ptr<SearchAreas> areas, QWidget *parent = nullptr);
    void build();
    void preview();
    void editBuilt();
    void refresh();
    QLabel *count() const { return count_; }
    QCheckBox *searchAll() const { return all_; }
    const std::vector<QCheckBox *> &boxes() const { return boxes_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
    std::shared_ptr<SearchAreas> areas_;
    QLineEdit *title_;
    std::vector<QCheckBox *> boxes_;
    QCheckBox *all_;
    QPushButton *build_;
    QLabel *last_;
    QLabel *count_;
};

// Beside the bibliography: the library list, "Append to bibliography" and its buttons.
class BibliographyPanel : public QWidget {
    Q_OBJECT
public:
    BibliographyPanel(appraisals::OpenAppraisal &open, reports::DocumentEditor &editor, platform::Ui &ui,
                      QWidget *parent = nullptr);
    QTableWidget *list() const { return list_; }
    QCheckBox *append() const { return append_; }
    void addRow(int row);  // the double click

private:
    void fill(const char *order);
    appraisals::OpenAppraisal &open_;
    reports::DocumentEditor &editor_;
    platform::Ui &ui_;
    QTableWidget *list_;
    QCheckBox *append_;
};

// Beside a stored document: the document library's pick list and the append box.
class DocumentPickList : public QWidget {
    Q_OBJECT
public:
    DocumentPickList(appraisals::OpenAppraisal &open, const DocumentSlot &slot,
                     reports::DocumentEditor &editor, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *list() const { return list_; }
    QCheckBox *append() const { return append_; }
    void pick(int row);  // the double click

private:
    appraisals::OpenAppraisal &open_;
    const DocumentSlot &slot_;
    reports::DocumentEditor &editor_;
    platform::Ui &ui_;
    QTableWidget *list_;
    QCheckBox *append_;
    std::vector<std::pair<QString, QString>> docs_;  // description, content
};

// Adds the pick lists, the bibliography panel and the glossary and artist/maker
// pages to a workspace documents page.
void decorateDocumentsPage(reports::DocumentsPage &page, appraisals::OpenAppraisal &open,
                           const std::filesystem::path &root, platform::Ui &ui, bool addendum,
                           std::shared_ptr<SearchAreas> areas);

}  // namespace library
