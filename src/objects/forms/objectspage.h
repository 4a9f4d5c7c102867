// The Objects page of the workspace: the toolbar, the object list and the
// object's sub-pages, over the object editor.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "reportengine/document.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace images {
class AttachPage;
class ObjectImagesPage;
class PictureSlot;
}  // namespace images

namespace objects {

class ComparablesPage;
class FastEntryGrid;
class FastEntryWindow;
class FieldBindings;
enum class BoundKind;
struct Binding;
class InformationTab;
class SetDetailsPage;
class ValueCalcPage;

class ObjectsPage : public QWidget {
    Q_OBJECT
public:
    ObjectsPage(appraisals::OpenAppraisal &open, const QString &appraiser, bool multi, platform::Ui &ui,
                const platform::Clock &clock, QWidget *parent = nullptr);
    ~ObjectsPage() override;

    ObjectEditor &editor() { return *editor_; }
    // Saves an add or edit in progress (the workspace calls it when the page is left).
    void saveIfEditing();
    // Re-reads the object list and the current object (after changes made elsewhere).
    void reload();
    // "Find object by ID": true when found (it is current then); otherwise the first object is.
    bool findById(const QString &entry);
    // The buttons, for tests and shortcuts.
    QToolButton *button(const QString &name) const;
    QTreeWidget *list() const { return list_; }
    QTabWidget *subPages() const { return tabs_; }
    ComparablesPage *comparablesPage() const { return comparables_; }
    // The editable box of a field, for tests.
    QWidget *fieldWidget(const QString &field) const;

    void add();
    void save();
    void saveAndAdd();
    void edit();
    void remove();
    void clone();
    void copyToAppraisal();
    void mail();
    void spellObject();
    void spellFocusedField();  // F7

    // The object filter: "Set Filter" (asks), its release, whether one is set.
    void setFilter();
    void releaseFilter();
    bool filterShown() const;
    // The multi-user list filter (an index into listFilterCaptions()).
    void setListFilter(int option);
    QButtonGroup *listFilter() const { return listFilter_; }
    // The browse windows; the highlighted object becomes current.
    void browse(bool byCategory);
    // "Search for Objects in the Object Database"; the chosen hit becomes current.
    void search();
    // The second column of the object list ("Select Field for Column 2").
    void chooseColumn2();
    void applyColumn2();
    // The larger editor on a field of the current object.
    QWidget *openFieldEditor(const std::string &field);
    // The autotext menu of a field's box.
    void autotext(const std::string &field, QPoint at);
    FastEntryGrid *fastEntry() const { return fastEntry_; }
    FastEntryWindow *fastEntryWindow() const;
    void undock();
    QLabel *filterLabel() const;

    // The current object's own report and the search of the objects, which
    // the reports and the research archive make: the page's composer gives them.
    using Report = std::function<xbase::Result<reports::Document>()>;
    using Search = std::function<std::uint32_t(xbase::Table &objects, QWidget *parent)>;
    void setReport(Report report) { report_ = std::move(report); }
    void setSearch(Search search) { search_ = std::move(search); }

signals:
    void objectChanged();
    void filterChanged(bool set);

private:
    using Kind = BoundKind;

    void setPageShown(bool shown);
    void buildToolbar(QLayout *into);

    void commit(Binding &b);
    void load();     // the current object into the boxes
    void refresh();  // the object-change refresh
    void fillList();
    void updateStates();  // buttons and boxes by state
    void move(const std::function<xbase::Status()> &step);
    void goRow();
    void failed(const xbase::Error &e);
    bool editable() const;
    void valueChanged();
    void fillLevelChoices(Level l);  // a grouping box's choices: empty, then the shown names

    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    bool multi_;
    std::unique_ptr<ObjectEditor> editor_;
    std::unique_ptr<FieldBindings> bound_;  // the boxes of the object's fields, on every tab
    const platform::Clock &clock_;
    bool loading_ = false;
    bool useNumber_ = false;

    QTreeWidget *list_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    std::vector<std::pair<QString, QToolButton *>> buttons_;
    QLabel *empty_ = nullptr;
    images::ObjectImagesPage *pictures_ = nullptr;
    QString appraiser_;
    Report report_;
    Search search_;
    InformationTab *info_ = nullptr;
    SetDetailsPage *setDetails_ = nullptr;
    ValueCalcPage *valueCalc_ = nullptr;
    ComparablesPage *comparables_ = nullptr;
    images::AttachPage *attachments_ = nullptr;
    QString idOwnOnEntry_;
    QButtonGroup *listFilter_ = nullptr;
    FastEntryGrid *fastEntry_ = nullptr;
    QWidget *fastWindow_ = nullptr;
    std::string column2Field_ = "idxentry";
    bool fromGrid_ = false;
    void updateFilterButtons();
};

}  // namespace objects
