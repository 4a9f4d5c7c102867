// "Set Filter", the two object browsers and the second list column's chooser.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "objects/filter.h"
#include "objects/objectgrid.h"
#include "platform/ui.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTableView;

namespace appraisals {
class OpenAppraisal;
}

namespace objects {

// "Set Filter": one tick box per condition (ticked: every object), the order.
class SetFilterDialog : public QDialog {
    Q_OBJECT
public:
    SetFilterDialog(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    // The filter the boxes describe.
    ObjectFilter filter() const;
    // Sets it on the object table (the "Set Filter" button); false when it failed (said).
    bool apply();
    // For tests: a condition's tick box and its input (QComboBox or QLineEdit) by field.
    QCheckBox *tick(const std::string &field) const;
    QWidget *input(const std::string &field) const;
    QComboBox *orderBox() const { return order_; }
    QCheckBox *valueTick() const { return valueTick_; }
    QLineEdit *valueFrom() const { return valueFrom_; }
    QLineEdit *valueTo() const { return valueTo_; }
    QCheckBox *dateTick() const { return dateTick_; }
    QDateEdit *dateFrom() const { return dateFrom_; }
    QDateEdit *dateTo() const { return dateTo_; }
    QLineEdit *indexBox() const { return index_; }

private:
    struct Row {
        std::string field;
        QCheckBox *tick;
        QWidget *input;
    };
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    std::vector<Row> rows_;
    QComboBox *order_ = nullptr;
    std::vector<Ordering> orderings_;
    QLineEdit *index_ = nullptr;
    QCheckBox *valueTick_ = nullptr;
    QLineEdit *valueFrom_ = nullptr;
    QLineEdit *valueTo_ = nullptr;
    QCheckBox *dateTick_ = nullptr;
    QDateEdit *dateFrom_ = nullptr;
    QDateEdit *dateTo_ = nullptr;
};

// The 25 columns of the browsers, headed by the labels.
std::vector<GridColumn> browseColumns(appraisals::OpenAppraisal &open, int descriptionWidth);

// "Browse Objects" and "Browse Objects by Category": a read-only grid of the
// shown objects; the highlighted row is the current object.
class BrowseObjectsDialog : public QDialog {
    Q_OBJECT
public:
    BrowseObjectsDialog(appraisals::OpenAppraisal &open, bool byCategory, QWidget *parent = nullptr);
    QTableView *grid() const { return grid_; }
    QListWidget *categories() const { return categories_; }
    ObjectGridModel *model() const { return model_; }
    // The record of the highlighted row (0 when none).
    std::uint32_t highlighted() const;
    // Header clicks: the id column orders by id (or own ID), the category column by category.
    void orderBy(int column);

private:
    void showCategory();
    appraisals::OpenAppraisal &open_;
    bool useNumber_ = false;
    QTableView *grid_ = nullptr;
    QListWidget *categories_ = nullptr;
    ObjectGridModel *model_ = nullptr;
};

// "Select Field for Column 2": the choice goes into preferences.col2 at once.
class Column2Dialog : public QDialog {
    Q_OBJECT
public:
    Column2Dialog(appraisals::OpenAppraisal &open, QWidget *parent = nullptr);
    QComboBox *choices() const { return box_; }

private:
    QComboBox *box_ = nullptr;
};

}  // namespace objects
