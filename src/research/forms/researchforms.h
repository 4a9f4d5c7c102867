// The research windows: the object search (over the library or the open
// appraisal's objects), the research library browser with its field editor,
// image links and copy dialog; the research commands; the web look-ups of the
// text shortcut menu.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ui.h"
#include "research/search.h"
#include "shell/appraisalhooks.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace images {
class PictureSlot;
}
namespace shell {
class CommandRegistry;
}
namespace xbase {
class Table;
}

namespace research {

// "Search for Objects in the Research Database" (library) or "... in the
// Object Database" (an appraisal's objects).
class SearchForm : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        xbase::Table *table = nullptr;  // objectarchive or object
        bool library = false;
        std::vector<SearchField> fields;
        std::filesystem::path shared;  // for the search log; empty: not logged
        QString appraiser;             // who searches (the log, the "no image" message)
        // Object search: the captions of the appraisal (label field -> caption) and values.
        std::function<QString(const std::string &field)> caption;
    };
    SearchForm(Setup setup, platform::Ui &ui, QWidget *parent = nullptr);
    ~SearchForm() override;

    // The rows, for tests and the buttons.
    QCheckBox *ignoreBox(int row) const;  // rows 2..4 (1-based)
    QComboBox *joinBox(int row) const;
    QComboBox *fieldBox(int row) const;
    QComboBox *operatorBox(int row) const;
    QLineEdit *valueBox(int row) const;
    QDateEdit *dateBox(int row) const;
    QTableWidget *results() const { return results_; }
    QPushButton *sqlButton() const { return sql_; }

    void search();
    void startOver();
    QString statement() const { return statement_; }
    // The criteria as the rows say them.
    Query query() const;
    // What the caller gets back: the selected hit's record (0 when none).
    std::uint32_t chosen() const;

private:
    struct Row;
    void fieldChosen(int row);
    void ignoreToggled(int row, bool ignore);
    void refillFields();
    void showHit();
    Setup s_;
    platform::Ui &ui_;
    std::vector<std::unique_ptr<Row>> rows_;
    QTableWidget *results_ = nullptr;
    QWidget *resultPanel_ = nullptr;
    QLabel *detail_ = nullptr;
    images::PictureSlot *picture_ = nullptr;
    QPushButton *sql_ = nullptr, *flex_ = nullptr;
    std::vector<Hit> hits_;
    QString statement_;
    QString baseTitle_;
};

// The Objects page's search: an appraisal's objects searched under its own
// captions; the record of the chosen hit (0 when none was chosen).
std::uint32_t searchObjects(xbase::Table &objects, appraisals::OpenAppraisal &open, const QString &appraiser,
                            platform::Ui &ui, QWidget *parent);

// "Object Research Database": the library object by object.
class ResearchBrowser : public QDialog {
    Q_OBJECT
public:
    ResearchBrowser(const std::filesystem::path &root, const QString &current, const QString &appraiser,
                    platform::Ui &ui, QWidget *parent = nullptr);
    ~ResearchBrowser() override;
    bool ok() const { return library_ != nullptr; }
    QTableWidget *list() const { return list_; }
    QTabWidget *pages() const { return pages_; }
    void moveTo(std::uint32_t recno);
    std::uint32_t current() const;
    // The library was edited (its word index is written again on closing).
    bool edited() const { return edited_; }
    void copyToAppraisal();
    void openSearch();

protected:
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void load();
    void commit(const std::string &field, const QString &text);
    QWidget *informationPage();
    QWidget *flexPage();
    QWidget *imagesPage();
    QWidget *comparablesPage();
    QWidget *setPage();
    QWidget *historyPage();
    void loadComparable(int row);
    void loadHistory(int row);

    std::filesystem::path root_;
    QString current_, appraiser_;
    platform::Ui &ui_;
    std::unique_ptr<xbase::Table> library_, comparables_, sets_;
    QTableWidget *list_ = nullptr;
    QTabWidget *pages_ = nullptr;
    QLabel *count_ = nullptr;
    std::vector<std::pair<std::string, QWidget *>> boxes_;    // field -> its editor
    std::vector<std::pair<std::string, QLabel *>> captions_;  // caption column -> label
    std::vector<images::PictureSlot *> pictures_;
    std::vector<QLineEdit *> pictureCaptions_;
    images::PictureSlot *preview_ = nullptr;
    QTableWidget *compList_ = nullptr;
    QLabel *compDetail_ = nullptr;
    images::PictureSlot *compPicture_ = nullptr;
    QLabel *setTitle_ = nullptr, *setTotals_ = nullptr;
    QTableWidget *setLines_ = nullptr;
    QTableWidget *history_ = nullptr;
    QLabel *historyDetail_ = nullptr;
    images::PictureSlot *historyPicture_ = nullptr;
    std::vector<std::uint32_t> compRows_, historyRows_;
    std::vector<QPushButton *> navigation_;
    bool edited_ = false;
    bool loading_ = false;
};

struct ResearchHooks : shell::AppraisalHooks {
    std::function<QString()> appraiser;  // the signed-in appraiser's name
};

// objectarchive-all.
void addResearchCommands(shell::CommandRegistry &commands, const ResearchHooks &hooks);

// "Search Web" and "Search Ebay" on the shortcut menu of every text box of the
// program (the address engine from company.search_web, read when used).
void installTextShortcutMenu(const std::filesystem::path &root);

}  // namespace research
