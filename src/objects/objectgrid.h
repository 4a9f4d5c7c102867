// A table model over the objects the workspace shows, for the browse windows and
// the fast-entry grid. It knows the record numbers of the shown objects in the
// table's order and reads a row only when a view asks for it (a small cache
// keeps the rows lately shown), so a grid over ten thousand objects opens at
// once. Reading never moves the current object.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace xbase {
class Table;
}

namespace objects {

struct GridColumn {
    enum class Kind { Text, Memo, Number, Money, Choice };
    std::string field;
    QString heading;
    Kind kind = Kind::Text;
    int shown = 0;        // characters shown (0: all, memo texts to their first line)
    QStringList choices;  // a drop-down's entries
    int width = 125;
};

class ObjectGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Empty until reload() reads the shown objects.
    ObjectGridModel(xbase::Table &object, std::vector<GridColumn> columns, QObject *parent = nullptr);

    // The shown objects afresh (first, and after a move in order, a filter, an add or delete).
    void reload();
    // An extra condition on the rows (the category browser); empty for none.
    void setRowFilter(std::function<bool(xbase::Table &)> filter);
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const { return columns_; }
    int columnOf(const std::string &field) const;

    std::uint32_t recnoAt(int row) const;
    int rowOf(std::uint32_t recno) const;  // -1 when not shown
    // Forget what was read for a row (it was written).
    void invalidate(int row);

    // Writing a cell: the field's text for the record; false when refused.
    std::function<bool(std::uint32_t recno, const std::string &field, const QString &text)> writer;
    // Whether a row's cells may be typed in (none when unset).
    std::function<bool(int row)> rowEditable;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // How many rows were read from the table so far (for tests and benchmarks).
    int rowsRead() const { return rowsRead_; }

private:
    const QStringList &row(int r) const;    // shown texts
    QString full(int r, int column) const;  // a cell's whole text, for editing

    xbase::Table &t_;
    std::vector<GridColumn> columns_;
    std::vector<std::uint32_t> recnos_;
    std::function<bool(xbase::Table &)> rowFilter_;
    mutable std::unordered_map<int, QStringList> cache_;
    mutable int rowsRead_ = 0;
};

}  // namespace objects
