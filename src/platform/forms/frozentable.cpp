/*
 * Keeps the first shown column in sight by laying a second table view over the grid's left edge.
 * Both views use one model and one selection: syncFrozen picks the column and copies the grid's
 * look, placeFrozen sets the overlay's position and size, and signals tie column width, row
 * heights and vertical scrolling together. Edits of cells in that column are sent to the overlay,
 * and other cells are edited in the grid itself.
 */
#include "platform/forms/frozentable.h"

#include <QHeaderView>
#include <QScrollBar>

namespace platform {

class FrozenOverlay : public QTableView {
public:
    using QTableView::QTableView;
    // edit() is protected in QTableView; this opens it to the grid.
    bool startEdit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
    {
        return QTableView::edit(index, trigger, event);
    }
};

FrozenTableView::FrozenTableView(QWidget *parent) : QTableView(parent)
{
    frozen_ = new FrozenOverlay(this);
    frozen_->setObjectName(QStringLiteral("frozenColumn"));
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setHorizontalScrollMode(ScrollPerPixel);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    // The overlay is a child of the table itself, not of the viewport, so sideways scrolling does
    // not carry it along and it can cover the header too.
    viewport()->stackUnder(frozen_);
    frozen_->hide();

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == column_) {
            frozen_->setColumnWidth(section, size);
            placeFrozen();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { frozen_->setRowHeight(section, size); });
    // The two scroll bars drive each other. Setting a value already held emits nothing, so this
    // does not loop.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // The frozen cell acts as the grid's own: clicks, double clicks and edits.
    connect(frozen_, &QTableView::doubleClicked, this, &QTableView::doubleClicked);
    connect(frozen_, &QTableView::clicked, this, &QTableView::clicked);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, horizontalHeader(),
            &QHeaderView::sectionClicked);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, horizontalHeader(),
            &QHeaderView::sectionDoubleClicked);
}

void FrozenTableView::setItemDelegates(QAbstractItemDelegate *grid, QAbstractItemDelegate *frozen)
{
    setItemDelegate(grid);
    frozen_->setItemDelegate(frozen);
    // When an edit on the overlay ends, the keys go back to the grid.
    connect(frozen, &QAbstractItemDelegate::closeEditor, this, [this] { setFocus(); });
}

void FrozenTableView::setModel(QAbstractItemModel *model)
{
    // The order matters: the base class makes the selection model, and the overlay accepts it only
    // once it shows the same model.
    QTableView::setModel(model);
    frozen_->setModel(model);
    frozen_->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &FrozenTableView::syncFrozen);
        connect(model, &QAbstractItemModel::layoutChanged, this, &FrozenTableView::syncFrozen);
    }
    syncFrozen();
}

QTableView *FrozenTableView::frozenView() const
{
    return frozen_;
}

void FrozenTableView::syncFrozen()
{
    QAbstractItemModel *m = model();
    column_ = -1;
    if (m) {
        // Walked in visual order, so a column moved to the front counts as first. With the order
        // 2, 0, 1 and column 2 hidden, column_ becomes 0.
        for (int v = 0; v < horizontalHeader()->count() && column_ < 0; ++v) {
            const int logical = horizontalHeader()->logicalIndex(v);
            if (!isColumnHidden(logical)) column_ = logical;
        }
    }
    if (column_ < 0) {
        frozen_->hide();
        return;
    }
    frozen_->setEditTriggers(editTriggers());
    frozen_->setWordWrap(wordWrap());
    frozen_->horizontalHeader()->setStyleSheet(horizontalHeader()->styleSheet());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    frozen_->verticalHeader()->setSectionResizeMode(verticalHeader()->sectionResizeMode(0));
    for (int c = 0; c < m->columnCount(); ++c) frozen_->setColumnHidden(c, c != column_);
    frozen_->setColumnWidth(column_, columnWidth(column_));
    frozen_->show();
    placeFrozen();
}

void FrozenTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFrozen();
}

void FrozenTableView::placeFrozen()
{
    if (column_ < 0) return;
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    // With a row header 40 wide, a frame of 1, a column of 120, a viewport 300 high and a column
    // header of 24, the overlay sits at 41, 1 and measures 120 by 324.
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(column_),
                         viewport()->height() + horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void FrozenTableView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The frozen column is always in sight: only the rows scroll for it.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || column_ < 0) return;
    if (index.column() == column_) {
        // The base class may have scrolled sideways to reach the grid's own copy of the column;
        // that is undone.
        horizontalScrollBar()->setValue(across);
        return;
    }
    // Any other column is brought out from beneath the frozen one.
    const int hidden = columnWidth(column_) - visualRect(index).left();
    // With a frozen column 120 wide and the cell's left edge at 50, 70 pixels are covered;
    // lowering the scroll value by 70 moves the cell right to 120.
    if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

bool FrozenTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // With no overlay in view, or for another column, the grid edits as usual.
    if (!index.isValid() || index.column() != column_ || !frozen_->isVisible())
        return QTableView::edit(index, trigger, event);
    return frozen_->startEdit(index, trigger, event);
}

}  // namespace platform
