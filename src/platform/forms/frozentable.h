#pragma once
// A table view whose first shown column stays in place when the grid scrolls
// sideways: a second view over the same model and selection lies on top of the
// left edge and shows only that column.
#include <QTableView>

namespace platform {

class FrozenOverlay;

class FrozenTableView : public QTableView {
    Q_OBJECT
public:
    explicit FrozenTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The cells' delegates: one for the grid, a second of the same kind for the
    // frozen column (a delegate's editors belong to one view).
    void setItemDelegates(QAbstractItemDelegate *grid, QAbstractItemDelegate *frozen);
    // The overlay follows which column is first shown, widths and row height;
    // call after hiding or showing columns.
    void syncFrozen();
    QTableView *frozenView() const;
    int frozenColumn() const { return column_; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    using QTableView::edit;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A cell of the frozen column is edited on the overlay, where it can be seen.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    void placeFrozen();

    FrozenOverlay *frozen_ = nullptr;
    int column_ = -1;
};

}  // namespace platform
