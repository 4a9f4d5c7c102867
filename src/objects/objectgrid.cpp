/*
 * Serves table views from a list of record numbers and reads the cell texts when they are asked
 * for. reload() builds the list, row() reads and caches the shown texts, and full() reads a whole
 * text for editing. setData() hands an edit to the writer callback and then drops the cached row.
 * The cache is keyed by row position, so it is cleared whenever the list or the columns change.
 * Each read moves the shared table and puts it back through KeepPosition.
 */
#include "objects/objectgrid.h"

#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using xbase::Table;

namespace {

// At this size the whole cache is emptied rather than its oldest rows.
constexpr std::size_t kCacheRows = 600;

// Puts the table back where it was after reading other records.
class KeepPosition {
public:
    // Zero stands for no current record; a table that was at either end comes back at its first
    // record.
    explicit KeepPosition(Table &t) : t_(t), recno_(t.eof() || t.bof() ? 0 : t.recno()) {}
    ~KeepPosition()
    {
        if (recno_)
            (void)t_.go(recno_);
        else
            (void)t_.goTop();
    }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    Table &t_;
    std::uint32_t recno_;
};

// With whole set, the text is meant for an editor: not trimmed or cut, and money loses its
// thousands commas.
QString cellText(store::RecordReader &r, const GridColumn &c, bool whole)
{
    switch (c.kind) {
        case GridColumn::Kind::Money: {
            const store::Money m = r.money(c.field).value_or(store::Money());
            return whole ? m.toDisplay().remove(QLatin1Char(',')) : m.toDisplay();
        }
        case GridColumn::Kind::Number: {
            const double n = r.number(c.field).value_or(0);
            // Whole numbers show no decimals and others two: 3 gives 3, 2.5 gives 2.50. A missing
            // number shows as 0.
            return QString::number(n, 'f', n == double(qint64(n)) ? 0 : 2);
        }
        default:
            break;
    }
    QString s = r.text(c.field).value_or({});
    if (whole) return s;
    if (c.kind == GridColumn::Kind::Memo) {
        // Trimming first keeps leading blank lines from counting as the first line. A memo of two
        // lines, Oak table and Worn top, shows as Oak table ...
        s = s.trimmed();
        const auto br = s.indexOf(QLatin1Char('\n'));
        if (br >= 0) s = s.left(br).trimmed() + QStringLiteral(" ...");
    } else {
        s = s.trimmed();
    }
    // The cut comes last, so a memo's dots count towards the limit.
    if (c.shown > 0 && s.size() > c.shown) s = s.left(c.shown);
    return s;
}

}  // namespace

ObjectGridModel::ObjectGridModel(Table &object, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), t_(object), columns_(std::move(columns))
{
}

void ObjectGridModel::reload()
{
    beginResetModel();
    cache_.clear();
    recnos_.clear();
    {
        // The inner block puts the table back before endResetModel lets the views ask for data.
        KeepPosition keep(t_);
        if (t_.goTop()) {
            while (!t_.eof()) {
                // The filter is called with the table on the record to judge and must leave it
                // there, as recno and skip go on from that position.
                if (!rowFilter_ || rowFilter_(t_)) recnos_.push_back(t_.recno());
                if (!t_.skip(1)) break;
            }
        }
    }
    endResetModel();
}

void ObjectGridModel::setRowFilter(std::function<bool(Table &)> filter)
{
    rowFilter_ = std::move(filter);
    reload();
}

void ObjectGridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    // Cached rows hold their cells in the old column order.
    cache_.clear();
    endResetModel();
}

int ObjectGridModel::columnOf(const std::string &field) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].field == field) return int(i);
    return -1;
}

std::uint32_t ObjectGridModel::recnoAt(int row) const
{
    return row >= 0 && std::size_t(row) < recnos_.size() ? recnos_[std::size_t(row)] : 0;
}

int ObjectGridModel::rowOf(std::uint32_t recno) const
{
    for (std::size_t i = 0; i < recnos_.size(); ++i)
        if (recnos_[i] == recno) return int(i);
    return -1;
}

// The next request for the row reads it afresh. A row outside the list causes no signal.
void ObjectGridModel::invalidate(int row)
{
    cache_.erase(row);
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int ObjectGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(recnos_.size());
}

int ObjectGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// The reference points into the cache and holds until the row is invalidated or the cache is
// cleared, which a later call may do.
const QStringList &ObjectGridModel::row(int r) const
{
    auto it = cache_.find(r);
    if (it != cache_.end()) return it->second;
    if (cache_.size() >= kCacheRows) cache_.clear();
    QStringList cells;
    {
        KeepPosition keep(t_);
        if (t_.go(recnoAt(r))) {
            store::RecordReader in(t_);
            for (const GridColumn &c : columns_) cells << cellText(in, c, false);
        }
        ++rowsRead_;
    }
    while (cells.size() < int(columns_.size())) cells << QString();
    // A record that could not be reached is cached too, as a row of empty cells; the padding above
    // lets data() index any column.
    return cache_.emplace(r, std::move(cells)).first->second;
}

// Goes past the cache, which holds trimmed and shortened texts. The column must be a valid one, as
// it is not checked here.
QString ObjectGridModel::full(int r, int column) const
{
    KeepPosition keep(t_);
    if (!t_.go(recnoAt(r))) return {};
    store::RecordReader in(t_);
    return cellText(in, columns_[std::size_t(column)], true);
}

QVariant ObjectGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= int(columns_.size())) return {};
    const GridColumn &c = columns_[std::size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            return row(index.row()).at(index.column());
        case Qt::EditRole:
            return full(index.row(), index.column());
        case Qt::TextAlignmentRole:
            if (c.kind == GridColumn::Kind::Money || c.kind == GridColumn::Kind::Number)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ObjectGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(columns_.size()))
        return columns_[std::size_t(section)].heading;
    if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return {};
}

Qt::ItemFlags ObjectGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editing needs both callbacks set and the row's consent; without them the grid is read-only.
    if (index.isValid() && writer && rowEditable && rowEditable(index.row())) f |= Qt::ItemIsEditable;
    return f;
}

bool ObjectGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !writer) return false;
    const QString text = value.toString();
    // Leaving an editor without a change writes nothing.
    if (text == full(index.row(), index.column())) return false;
    const bool ok = writer(recnoAt(index.row()), columns_[std::size_t(index.column())].field, text);
    // Done after a refusal too, so the view shows what the record really holds.
    invalidate(index.row());
    return ok;
}

}  // namespace objects
