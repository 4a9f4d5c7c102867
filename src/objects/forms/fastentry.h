// "Fast Data Entry/Edit": objects typed row by row in a grid, on the Objects
// page or in a window of its own ("Fast Entry"). Cells write through the same
// path as the object page: the appraisal's rights, the record lock, the change log.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "objects/objectgrid.h"

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
namespace platform {
class FrozenTableView;
}

namespace objects {

class ObjectEditor;

class FastEntryGrid : public QWidget {
    Q_OBJECT
public:
    // window: the undocked grid (every value column, its own column memory).
    FastEntryGrid(ObjectEditor &editor, bool window, QWidget *parent = nullptr);
    ~FastEntryGrid() override;

    QTableView *view() const;
    ObjectGridModel *model() const { return model_; }
    QToolButton *button(const QString &name) const;
    QLineEdit *idBox() const { return id_; }
    // Captions, shown columns and rows afresh; the current object highlighted.
    void refresh();
    void add();
    void save();
    void edit();
    void remove();
    void restoreDefaults();
    // The grid's column sequence (the order its widths are remembered in) and the
    // field shown at each display position.
    std::vector<std::string> sequence() const;

signals:
    void changed();  // the current object or its data changed
    void undockRequested();
    void closeRequested();

private:
    void buildColumns();
    void updateStates();
    void selectCurrent();
    void rowChosen(int row);
    void move(int how);  // -2 first, -1 previous, 1 next, 2 last
    void restoreLayout();
    void saveLayout();
    void applyWidths();
    bool editing() const;

    ObjectEditor &editor_;
    bool window_;
    bool multi_;
    platform::FrozenTableView *view_ = nullptr;
    ObjectGridModel *model_ = nullptr;
    QLineEdit *id_ = nullptr;
    QLabel *idCaption_ = nullptr;
    std::vector<std::pair<QString, QToolButton *>> buttons_;
    bool selecting_ = false;
    std::filesystem::path layoutTable_;  // c_props, where the column widths are kept
    // Each column's width by its field: kept while the grid is rebuilt and
    // while a column is hidden (a hidden column shows no width).
    std::map<std::string, int> widths_;
};

// "Fast Entry": the grid in a window of its own, beside the workspace.
class FastEntryWindow : public QWidget {
    Q_OBJECT
public:
    FastEntryWindow(ObjectEditor &editor, QWidget *parent = nullptr);
    FastEntryGrid *grid() const { return grid_; }

private:
    FastEntryGrid *grid_ = nullptr;
};

}  // namespace objects
