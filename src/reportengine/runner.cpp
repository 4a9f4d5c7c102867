#include "reportengine/runner.h"

#include "reportengine/glyphs.h"
#include "reportengine/layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

#include "richtext/rtf.h"
#include "store/codepage.h"
#include "store/money.h"
#include "xbase/expr.h"
#include "xbase/table.h"

namespace reports {

using xbase::Expr;
using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

namespace {

// A one-record table for layouts that print no records (expressions still need
// a table to be read against).
Table &dual()
{
    static QTemporaryDir dir;
    static std::unique_ptr<Table> t = [] {
        const std::filesystem::path p = std::filesystem::path(dir.path().toStdString()) / "dual.dbf";
        (void)Table::create(p, *xbase::parseFieldList("x C(1)"));
        auto opened = Table::open(p, xbase::OpenMode::Exclusive);
        std::unique_ptr<Table> table = opened ? std::move(*opened) : nullptr;
        if (table) (void)table->append({});
        return table;
    }();
    return *t;
}

QString formatNumber(const Value &v, const QString &templ);

QString formatValue(const Value &v, const QString &templ)
{
    switch (v.kind()) {
        case Value::Kind::Null:
            return {};
        case Value::Kind::Text: {
            // The field's padding goes before the text is decoded.
            std::string_view bytes = v.str();
            while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
            QString s = store::decodeText(bytes);
            if (templ.contains(QLatin1String("@!"))) s = s.toUpper();
            return s;
        }
        case Value::Kind::Bytes:
            return {};
        case Value::Kind::Logical:
            return v.logical() ? QStringLiteral("Yes") : QStringLiteral("No");
        case Value::Kind::Date:
        case Value::Kind::DateTime: {
            xbase::Date d;
            if (!v.asDate(d) || d.jdn == 0) return {};
            return QString::fromStdString(xbase::formatDtoc(d));  // MM/DD/YYYY
        }
        default:
            break;
    }
    // Numbers: the template's decimals and grouping, and any text before its
    // digits ("$99.99"); money exactly.
    const int firstDigit = [&] {
        for (int i = 0; i < templ.size(); ++i)
            if (templ[i] == QLatin1Char('9') || templ[i] == QLatin1Char('#')) return i;
        return 0;
    }();
    const QString prefix = templ.left(firstDigit);
    return prefix + formatNumber(v, templ.mid(firstDigit));
}

QString formatNumber(const Value &v, const QString &templ)
{
    int decimals = v.kind() == Value::Kind::Currency ? 2 : -1;
    const int dot = templ.indexOf(QLatin1Char('.'));
    if (!templ.isEmpty()) decimals = dot < 0 ? 0 : int(templ.size()) - dot - 1;
    const bool group = templ.contains(QLatin1Char(','));
    if (v.kind() == Value::Kind::Currency) {
        const store::Money m = store::Money::fromCurrency(v.currency());
        if (decimals == 2 && group) return m.toDisplay();
        const std::int64_t raw = m.raw();
        const double d = double(raw) / 10000.0;
        QString s = QString::number(d, 'f', std::max(decimals, 0));
        if (group) s = QLocale(QLocale::English).toString(d, 'f', std::max(decimals, 0));
        return s;
    }
    const double d = v.num();
    if (decimals < 0) return QString::number(d, 'g', 15);
    return group ? QLocale(QLocale::English).toString(d, 'f', decimals) : QString::number(d, 'f', decimals);
}

// The lines a stretching field's text wraps into, kept for both passes: the
// counting pass and the final one wrap the same texts to the same widths, and
// a band is measured before it is placed.
}  // namespace

struct LaidLine {
    QString text;
    double height = 0;
    std::shared_ptr<const GlyphLine> glyphs;
    bool endsParagraph = true;
};
using LaidLines = std::vector<LaidLine>;
struct LineCache {
    QHash<QPair<quintptr, QString>, LaidLines> lines;
    QHash<quintptr, QFont> fonts;
};

namespace {

// The names of the run values an expression reads (?name); only those are set before it runs.
std::vector<std::string> paramNames(const std::string &src)
{
    std::vector<std::string> out;
    for (std::size_t at = src.find('?'); at != std::string::npos; at = src.find('?', at + 1)) {
        std::size_t e = at + 1;
        while (e < src.size() && (std::isalnum(static_cast<unsigned char>(src[e])) || src[e] == '_')) ++e;
        if (e == at + 1) continue;
        std::string name = src.substr(at + 1, e - at - 1);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    return out;
}

// One entry of the chain being laid out.
class EntryRun {
public:
    EntryRun(const Layout &l, Table &table, Document &doc, int &pageNo, int totalPages,
             const std::map<std::string, Value> &values, const xbase::AliasResolver &aliases,
             std::function<void(const QString &, int)> &command, QStringList &problems,
             const QString &missing, LineCache &lineCache, const ChainEntry *entry = nullptr,
             std::vector<Bookmark> *marks = nullptr)
        : l_(l),
          t_(table),
          doc_(doc),
          pageNo_(pageNo),
          total_(totalPages),
          values_(values),
          aliases_(aliases),
          command_(command),
          problems_(problems),
          missing_(missing),
          lineCache_(lineCache),
          entry_(entry),
          marks_(marks)
    {
        for (const Variable &var : l_.variables) variableNames_.insert(var.name.toStdString());
    }

    // A counting pass: the pages and where each entry starts, nothing put on them.
    void setCounting(bool on) { counting_ = on; }

    Status run(bool newPage)
    {
        // The first page's header reads the first record.
        if (&t_ != &dual()) XB_TRY(t_.goTop());
        const bool titleFirst = l_.titleFirst && l_.title.present && (newPage || doc_.pages.empty());
        if (newPage || doc_.pages.empty())
            startPage(!titleFirst);
        else
            restoreBody();
        if (titleFirst) {
            // The title opens the page; the page header (column captions) follows it.
            place(l_.title);
            if (l_.pageHeader.present) {
                drawFixed(l_.pageHeader, y_);
                y_ += l_.pageHeader.height;
            }
        } else if (l_.title.present) {
            // A title never stands alone at the foot of a page.
            if (l_.columns <= 1 && &t_ != &dual() && l_.detail.present && !t_.eof() &&
                when(l_.title.printWhen))
                keepWithNext(measure(l_.title) + firstRows(l_.detail));
            place(l_.title);
            heading_ = true;
        }
        std::vector<QString> groupValues(l_.groups.size());
        bool any = false;
        if (&t_ != &dual() && l_.detail.present) {
            XB_TRY(t_.goTop());
            bool first = true;
            while (!t_.eof()) {
                any = true;
                // Group headers where a group's value changes (and all inner ones).
                std::size_t changedFrom = l_.groups.size();
                for (std::size_t g = 0; g < l_.groups.size(); ++g) {
                    const QString v = text(l_.groups[g].expression);
                    if (first || v != groupValues[g]) {
                        changedFrom = std::min(changedFrom, g);
                    }
                    groupValues[g] = v;
                }
                if (changedFrom < l_.groups.size()) endColumns();
                // The headings stay with the first rows they head.
                if (changedFrom < l_.groups.size() && l_.columns <= 1) {
                    double need = 0;
                    for (std::size_t g = changedFrom; g < l_.groups.size(); ++g)
                        if (l_.groups[g].header.present && when(l_.groups[g].header.printWhen))
                            need += measure(l_.groups[g].header);
                    const bool breaks =
                        std::any_of(l_.groups.begin() + std::ptrdiff_t(changedFrom), l_.groups.end(),
                                    [&](const Group &g) { return g.newPage && !first; });
                    if (need > 0 && !breaks) keepWithNext(need + firstRows(l_.detail));
                }
                for (std::size_t g = changedFrom; g < l_.groups.size(); ++g) {
                    if (l_.groups[g].newPage && !first) {
                        finishPage();
                        startPage();
                    }
                    // Group totals start again.
                    for (const Variable &var : l_.variables)
                        if (!var.resetOn.isEmpty() && var.resetOn == l_.groups[g].expression) {
                            sums_.erase(var.name.toStdString());
                            money_.erase(var.name.toStdString());
                        }
                    if (l_.groups[g].header.present) {
                        place(l_.groups[g].header);
                        heading_ = true;
                    }
                }
                first = false;
                accumulate();
                // Footers: look at the next record's group values.
                const std::uint32_t here = t_.recno();
                XB_TRY(t_.skip(1));
                const bool end = t_.eof();
                std::vector<QString> next(l_.groups.size());
                if (!end)
                    for (std::size_t g = 0; g < l_.groups.size(); ++g)
                        next[g] = text(l_.groups[g].expression);
                // Back by a step: the order's place stays found for the skips after it.
                if (end || !t_.skip(-1) || t_.recno() != here) XB_TRY(t_.go(here));
                std::size_t closeFrom = l_.groups.size();
                for (std::size_t g = 0; g < l_.groups.size(); ++g)
                    if (end || next[g] != groupValues[g]) {
                        closeFrom = g;
                        break;
                    }
                // A total never stands alone at the top of a page: the last rows it totals go with it.
                if (l_.columns <= 1) {
                    double totals = 0;
                    for (std::size_t g = closeFrom; g < l_.groups.size(); ++g)
                        if (l_.groups[g].footer.present && when(l_.groups[g].footer.printWhen))
                            totals += measure(l_.groups[g].footer);
                    if (end && l_.summary.present && when(l_.summary.printWhen))
                        totals += measure(l_.summary);
                    if (totals > 0 && when(l_.detail.printWhen)) {
                        XB_TRY(buildChildRows());
                        keepTogether(measure(l_.detail) + measureSubDetails() + totals);
                    }
                }
                const QStringList marks =
                    !counting_ && marks_ && entry_->recordMarks ? entry_->recordMarks(t_) : QStringList();
                if (!marks.isEmpty()) spot();
                placeDetail();
                if (!marks.isEmpty()) markRecord(marks, placedAt());
                XB_TRY(placeSubDetails());
                if (closeFrom < l_.groups.size()) endColumns();
                for (std::size_t g = l_.groups.size(); g-- > closeFrom;)
                    if (l_.groups[g].footer.present) place(l_.groups[g].footer);
                XB_TRY(t_.skip(1));
            }
            endColumns();
        }
        if (l_.summary.present) {
            // The summary reads the last record.
            if (&t_ != &dual() && any) (void)t_.goBottom();
            place(l_.summary);
        }
        return {};
    }

    // Where a record's bookmark will point: the first item it puts, else where the page stands.
    struct Spot {
        std::size_t page;
        double y;
    };
    Spot spot()
    {
        awaitingMark_ = true;
        markSpot_ = {doc_.pages.empty() ? 0 : doc_.pages.size() - 1, y_};
        return markSpot_;
    }
    Spot placedAt()
    {
        awaitingMark_ = false;
        return markSpot_;
    }

    // A bookmark at a depth of the tree.
    void addMark(std::size_t depth, const QString &title, Spot at)
    {
        Bookmark b;
        b.title = title;
        b.page = int(at.page);
        b.y = at.y;
        std::vector<Bookmark> *level = marks_;
        for (std::size_t d = 0; d < depth && !level->empty(); ++d) level = &level->back().children;
        level->push_back(std::move(b));
    }

    // A record's bookmark under its groups; a group that differs from the
    // previous record's starts a node of its own.
    void markRecord(const QStringList &path, Spot from)
    {
        QStringList groups = path.mid(0, path.size() - 1);
        groups.removeAll(QString());
        qsizetype same = 0;
        while (same < groups.size() && same < openGroups_.size() && groups[same] == openGroups_[same]) ++same;
        for (qsizetype d = same; d < groups.size(); ++d) addMark(std::size_t(d), groups[d], from);
        openGroups_ = groups;
        if (!path.back().isEmpty()) addMark(std::size_t(groups.size()), path.back(), from);
    }

    // The detail band; with several columns, side by side, a row at a time.
    void placeDetail()
    {
        if (l_.columns <= 1) {
            place(l_.detail);
            return;
        }
        if (column_ == 0) {
            if (!when(l_.detail.printWhen)) return;
            const double need = measure(l_.detail);
            if (y_ + need > bottom_ + 0.01 && y_ > top_ + 0.01) breakPage();
            rowTop_ = rowBottom_ = y_;
        }
        y_ = rowTop_;
        xOffset_ = column_ * l_.columnWidth;
        const int pagesBefore = int(doc_.pages.size());
        place(l_.detail);
        xOffset_ = 0;
        if (int(doc_.pages.size()) != pagesBefore) {
            // A band taller than the room left started a page: the row goes on from there.
            rowTop_ = top_;
            rowBottom_ = y_;
        }
        rowBottom_ = std::max(rowBottom_, y_);
        if (++column_ == l_.columns)
            endColumns();
        else
            y_ = rowTop_;
    }

    void endColumns()
    {
        if (l_.columns <= 1 || column_ == 0) return;
        column_ = 0;
        y_ = rowBottom_;
        doc_.pageLastY = y_;
    }

    // Each sub-detail's rows by key, found in one walk over its table the first time.
    Status buildChildRows()
    {
        if (l_.subDetails.empty()) return {};
        childRows_.resize(l_.subDetails.size());
        childRowsBuilt_.resize(l_.subDetails.size(), false);
        for (std::size_t i = 0; i < l_.subDetails.size(); ++i) {
            if (childRowsBuilt_[i]) continue;
            childRowsBuilt_[i] = true;
            const SubDetail &sub = l_.subDetails[i];
            Table *child = aliases_ ? aliases_(sub.alias.toStdString()) : nullptr;
            if (!child) {
                problems_ << QStringLiteral("%1: the table %2 is not open").arg(l_.name, sub.alias);
                continue;
            }
            std::map<QString, std::vector<std::pair<QString, std::uint32_t>>> rows;
            cur_ = child;
            XB_TRY(child->goTop());
            while (!child->eof()) {
                if (when(sub.filter))
                    rows[text(sub.childKey).trimmed()].emplace_back(
                        sub.order.isEmpty() ? QString() : text(sub.order), child->recno());
                XB_TRY(child->skip(1));
            }
            cur_ = &t_;
            for (auto &[key, list] : rows) {
                std::stable_sort(list.begin(), list.end(),
                                 [](const auto &a, const auto &b) { return a.first < b.first; });
                auto &out = childRows_[i][key];
                for (const auto &r : list) out.push_back(r.second);
            }
        }
        return {};
    }

    // The rows of sub-detail i that belong to the current record (none: nullptr).
    const std::vector<std::uint32_t> *childRowsOf(std::size_t i, Table *&child)
    {
        child = aliases_ ? aliases_(l_.subDetails[i].alias.toStdString()) : nullptr;
        if (!child || i >= childRows_.size()) return nullptr;
        const auto found = childRows_[i].find(text(l_.subDetails[i].key).trimmed());
        return found == childRows_[i].end() || found->second.empty() ? nullptr : &found->second;
    }

    // The height the current record's sub-details need.
    double measureSubDetails()
    {
        double need = 0;
        for (std::size_t i = 0; i < l_.subDetails.size(); ++i) {
            Table *child = nullptr;
            const auto *rows = childRowsOf(i, child);
            if (!rows) continue;
            const SubDetail &sub = l_.subDetails[i];
            cur_ = child;
            for (const std::uint32_t recno : *rows) {
                if (!child->go(recno)) break;
                if (recno == rows->front() && sub.header.present && when(sub.header.printWhen))
                    need += measure(sub.header);
                if (when(sub.detail.printWhen)) need += measure(sub.detail);
            }
            if (sub.footer.present && when(sub.footer.printWhen)) need += measure(sub.footer);
            cur_ = &t_;
        }
        return need;
    }

    // The related rows of the current record, each sub-detail in turn; a
    // heading stays with its first row, a footer with the last.
    Status placeSubDetails()
    {
        if (l_.subDetails.empty()) return {};
        XB_TRY(buildChildRows());
        for (std::size_t i = 0; i < l_.subDetails.size(); ++i) {
            const SubDetail &sub = l_.subDetails[i];
            Table *child = nullptr;
            const auto *rows = childRowsOf(i, child);
            if (!rows) continue;
            cur_ = child;
            XB_TRY(child->go(rows->front()));
            if (sub.header.present && when(sub.header.printWhen)) {
                keepWithNext(measure(sub.header) + firstRows(sub.detail));
                place(sub.header);
                heading_ = true;
            }
            for (const std::uint32_t recno : *rows) {
                XB_TRY(child->go(recno));
                if (recno == rows->back() && sub.footer.present && when(sub.footer.printWhen))
                    keepTogether(measure(sub.detail) + measure(sub.footer));
                place(sub.detail);
            }
            if (sub.footer.present) place(sub.footer);
            cur_ = &t_;
        }
        return {};
    }

    // Bands that must stand together: a new page first when they do not fit
    // in what is left of this one but would on a page of their own.
    void keepTogether(double need)
    {
        if (y_ > top_ + 0.01 && y_ + need > bottom_ + 0.01 && need <= bottom_ - top_ + 0.01) breakPage();
    }

    // A heading and the first rows it heads (see firstRows): a new page first
    // when they do not fit in what is left of this one.
    void keepWithNext(double need)
    {
        if (y_ > top_ + 0.01 && y_ + need > bottom_ + 0.01) breakPage();
    }

    // The room a band's first rows need under a heading: the whole band when
    // it fits on a page, else a page (it then starts a page of its own).
    double firstRows(const Band &b)
    {
        if (!b.present || !when(b.printWhen)) return 0;
        return std::min(measure(b), bottom_ - top_);
    }

    void finishPage()
    {
        if (!page() || l_.pageFooter.present == false) return;
        double y = doc_.pageSize.height() - l_.margins[3] - l_.pageFooter.height;
        drawFixed(l_.pageFooter, y);
    }

    double y() const { return y_; }

private:
    Page *page() { return doc_.pages.empty() ? nullptr : &doc_.pages.back(); }

    void restoreBody()
    {
        top_ = l_.margins[1] + (l_.pageHeader.present ? l_.pageHeader.height : 0);
        bottom_ = doc_.pageSize.height() - l_.margins[3] - (l_.pageFooter.present ? l_.pageFooter.height : 0);
        y_ = std::max(y_, doc_.pageLastY);
    }

    // A new page with its header (withHeader false: the caller draws it, below the title).
    void startPage(bool withHeader = true)
    {
        doc_.pages.push_back(Page{++pageNo_, {}});
        top_ = l_.margins[1];
        bottom_ = doc_.pageSize.height() - l_.margins[3] - (l_.pageFooter.present ? l_.pageFooter.height : 0);
        if (l_.pageHeader.present && withHeader) {
            drawFixed(l_.pageHeader, top_);
            top_ += l_.pageHeader.height;
        }
        y_ = top_;
    }

    void breakPage()
    {
        finishPage();
        startPage();
    }

    struct Parsed {
        std::unique_ptr<Expr> expr;
        std::vector<std::string> params;
    };

    Parsed *expr(const QString &text)
    {
        // The layout's own texts come again and again: found by where their
        // characters are first (the copy kept holds them, so that place cannot
        // hold another text), by their whole text after that.
        Recent &recent = recent_[(quintptr(text.constData()) >> 4) % recent_.size()];
        if (recent.table == cur_ && recent.text.constData() == text.constData() &&
            recent.text.size() == text.size())
            return recent.parsed;
        const auto key = std::make_pair(static_cast<const void *>(cur_), text);
        auto it = exprs_.find(key);
        if (it != exprs_.end()) {
            recent = {cur_, text, it->second.expr ? &it->second : nullptr};
            return recent.parsed;
        }
        Parsed p;
        auto parsed = Expr::parse(store::encodeText(text), *cur_, aliases_);
        if (!parsed) {
            problems_ << QStringLiteral("%1: %2 (%3)")
                             .arg(l_.name, QString::fromStdString(parsed.error().text()), text);
        } else {
            p.params = paramNames(parsed->text());
            p.expr = std::make_unique<Expr>(std::move(*parsed));
        }
        Parsed &kept = exprs_[key] = std::move(p);
        return kept.expr ? &kept : nullptr;
    }

    // The run values an expression reads: a variable's total (money exactly),
    // the page number and count, the values the report set.
    void setParams(const Parsed &p)
    {
        Expr &e = *p.expr;
        for (const std::string &name : p.params) {
            if (auto m = money_.find(name); m != money_.end()) {
                (void)e.setParam(name, Value::currency(xbase::Currency{m->second}));
            } else if (auto n = sums_.find(name); n != sums_.end()) {
                (void)e.setParam(name, Value::number(n->second));
            } else if (variableNames_.count(name)) {
                // A total over no records (an appraisal without objects yet) is 0, not a missing value.
                (void)e.setParam(name, Value::number(0));
            } else if (name == "_pagetotal") {
                (void)e.setParam(name, Value::integer(total_));
            } else if (name == "_pageno") {
                (void)e.setParam(name, Value::integer(pageNo_));
            } else if (auto v = values_.find(name); v != values_.end()) {
                (void)e.setParam(name, v->second);
            }
        }
    }

    std::optional<Value> eval(const QString &text)
    {
        Parsed *p = expr(text);
        if (!p) return std::nullopt;
        setParams(*p);
        auto v = p->expr->eval(*cur_);
        if (!v) {
            problems_ << QStringLiteral("%1: %2").arg(l_.name, QString::fromStdString(v.error().text()));
            return std::nullopt;
        }
        return *v;
    }

    // Whether an expression or condition is left empty (only spaces), without a copy of it.
    static bool blank(const QString &s)
    {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
    }

    QString text(const QString &expression, const QString &templ = {})
    {
        if (blank(expression)) return {};
        auto v = eval(expression);
        return v ? formatValue(*v, templ) : QString();
    }

    bool when(const QString &condition)
    {
        if (blank(condition)) return true;
        auto v = eval(condition);
        return v && v->kind() == Value::Kind::Logical && v->logical();
    }

    void accumulate()
    {
        for (const Variable &var : l_.variables) {
            const std::string name = var.name.toStdString();
            if (var.kind == Variable::Kind::Count) {
                sums_[name] += 1;
                continue;
            }
            auto v = eval(var.expression);
            if (!v || v->kind() == Value::Kind::Null) continue;
            // Money adds up exactly.
            if (v->kind() == Value::Kind::Currency)
                money_[name] += v->currency().raw;
            else
                sums_[name] += v->num();
        }
    }

    QFont fontOf(const Element &e) const { return e.font ? *e.font : l_.font; }

    // Header and footer: drawn where they belong, no stretching across pages.
    void drawFixed(const Band &b, double at)
    {
        if (!when(b.printWhen)) return;
        const bool was = std::exchange(inFixed_, true);
        for (const Element &e : b.elements) put(e, at, false);
        inFixed_ = was;
    }

    // An item onto the current page; the first one a record puts (not the
    // page's header or footer) is where its bookmark points.
    void pushItem(PageItem item)
    {
        if (counting_) return;  // a counting pass keeps the pages, not what is on them
        if (awaitingMark_ && !inFixed_) {
            markSpot_ = {doc_.pages.size() - 1, item.rect.top()};
            awaitingMark_ = false;
        }
        item.running = inFixed_;
        page()->items.push_back(std::move(item));
    }

    // The lines of an element's text, wrapped once per text for the whole run.
    const LaidLines &linesOf(const Element &e, const QString &s)
    {
        const auto key = qMakePair(quintptr(&e), s);
        auto it = lineCache_.lines.find(key);
        if (it == lineCache_.lines.end())
            it = lineCache_.lines.insert(key, lines(s, pointFont(e), e.rect.width()));
        return *it;
    }

    // An element's font made for the point device once: a font made for a
    // device finds its glyphs once, not at every layout.
    const QFont &pointFont(const Element &e)
    {
        auto it = lineCache_.fonts.find(quintptr(&e));
        if (it == lineCache_.fonts.end())
            it = lineCache_.fonts.insert(quintptr(&e), QFont(fontOf(e), pointDevice()));
        return *it;
    }

    // The lines of a text wrapped to a width, measured on the point device.
    static LaidLines lines(const QString &s, const QFont &f, double width)
    {
        LaidLines out;
        const QFontMetricsF fm(f, pointDevice());
        for (const QString &para : s.split(QLatin1Char('\n'))) {
            QTextLayout layout(para, f, pointDevice());
            QTextOption o;
            o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(o);
            layout.beginLayout();
            bool anyLine = false;
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width);
                // The line as drawn: without the spaces it was broken at or starts with.
                int from = line.textStart(), to = from + line.textLength();
                while (from < to && para.at(from).isSpace()) ++from;
                while (to > from && para.at(to - 1).isSpace()) --to;
                auto glyphs = std::make_shared<GlyphLine>();
                if (to > from) {
                    glyphs->runs = line.glyphRuns(from, to - from);
                    glyphs->offset = QPointF(-line.cursorToX(from), -line.y());
                }
                out.push_back({para.mid(from, to - from), fm.lineSpacing(), std::move(glyphs), false});
                anyLine = true;
            }
            layout.endLayout();
            if (!anyLine) out.push_back({QString(), fm.lineSpacing(), nullptr, true});
            out.back().endsParagraph = true;
        }
        return out;
    }

    // Below a stretching text's last line stays the room the field leaves below
    // its first, so the rows after a long text keep their spacing.
    static double roomBelow(const LaidLines &laid, double fieldHeight)
    {
        return laid.empty() ? 0 : std::max(0.0, fieldHeight - laid.front().height);
    }

    // One element at a band's origin; returns its bottom.
    double put(const Element &e, double origin, bool flowing)
    {
        if (!when(e.printWhen)) return origin + e.rect.y();
        QRectF r = e.rect.translated(l_.margins[0] + xOffset_, origin);
        switch (e.type) {
            case Element::Type::Text:
            case Element::Type::Field: {
                // A text of one line takes its box whatever it says: a counting pass need not know.
                if (!e.stretch && counting_) return r.bottom();
                QString s = e.type == Element::Type::Text ? e.text : text(e.expression, e.templ);
                const QFont f = fontOf(e);
                if (!e.stretch) {
                    pushItem({PageItem::Kind::Text, r, s, f, e.align, 0.5, {}, 0, {}, true, false});
                    return r.bottom();
                }
                // Stretching text: line by line, onto the next pages when it does not fit.
                double y = r.top();
                const LaidLines &laid = linesOf(e, s);
                const double pad = roomBelow(laid, r.height());
                // Left-aligned lines are drawn from the glyphs they were shaped into.
                const bool fromGlyphs = !(e.align & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify));
                for (const LaidLine &line : laid) {
                    const double h = line.height;
                    if (flowing && y + h > bottom_ + 0.01) {
                        breakPage();
                        y = y_;
                    }
                    pushItem({PageItem::Kind::Text,
                              QRectF(r.left(), y, r.width(), h),
                              line.text,
                              f,
                              e.align,
                              0.5,
                              {},
                              0,
                              fromGlyphs ? line.glyphs : nullptr,
                              line.endsParagraph,
                              false});
                    y += h;
                }
                return y + pad;
            }
            case Element::Type::Line:
                pushItem({PageItem::Kind::Line, r, {}, {}, {}, e.lineWidth, {}, 0, {}, true, false});
                return r.bottom();
            case Element::Type::Box:
                pushItem({PageItem::Kind::Box, r, {}, {}, {}, e.lineWidth, {}, 0, {}, true, false});
                return r.bottom();
            case Element::Type::Picture: {
                QString path = text(e.expression).trimmed();
                if (!path.isEmpty() && !QFileInfo(path).isFile()) path = missing_;
                if (!path.isEmpty() && QFileInfo(path).isFile())
                    pushItem({PageItem::Kind::Picture, r, path, {}, {}, 0.5, {}, 0, {}, true, false});
                return r.bottom();
            }
            case Element::Type::RichText:
                return putRichText(e, r, flowing);
            case Element::Type::Call:
                if (command_) command_(e.command, pageNo_);
                return origin + e.rect.y();
        }
        return r.bottom();
    }

    // The rich text of an element laid out to its width (in points); the last
    // one is kept, as a band is measured before it is placed.
    std::shared_ptr<QTextDocument> richDocument(const Element &e)
    {
        auto v = eval(e.expression);
        const QByteArray rtf = v ? richtext::findRtf(QByteArray::fromStdString(v->str())) : QByteArray();
        if (rtf.isEmpty()) return nullptr;
        if (rich_ && richSource_ == rtf && richWidth_ == e.rect.width()) return rich_;
        auto doc = std::make_shared<QTextDocument>();
        doc->documentLayout()->setPaintDevice(pointDevice());
        doc->setDefaultFont(fontOf(e));
        if (!richtext::readRtf(rtf, *doc)) return nullptr;
        // Marked texts on the yellow ground the plain text's marks have.
        for (const QString &code : doc_.markedCodes) {
            QTextCharFormat mark;
            mark.setBackground(Document::markGround());
            for (QTextCursor c = doc->find(code); !c.isNull(); c = doc->find(code, c))
                c.mergeCharFormat(mark);
        }
        doc->setDocumentMargin(0);
        doc->setTextWidth(e.rect.width());
        rich_ = doc;
        richSource_ = rtf;
        richWidth_ = e.rect.width();
        return doc;
    }

    // Rich text in slices of whole lines, page by page; a paragraph that asks
    // for a new page gets one.
    double putRichText(const Element &e, const QRectF &r, bool flowing)
    {
        std::shared_ptr<QTextDocument> doc = richDocument(e);
        if (!doc) return r.top();
        struct Line {
            double top, bottom;
            bool breakBefore;
            QString text;
        };
        std::vector<Line> lines;
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QRectF box = layout->blockBoundingRect(b);
            const bool breakBefore = b != doc->begin() && (b.blockFormat().pageBreakPolicy() &
                                                           QTextFormat::PageBreak_AlwaysBefore);
            QTextLayout *tl = b.layout();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine ln = tl->lineAt(i);
                QString t = b.text().mid(ln.textStart(), ln.textLength());
                t.remove(QChar::ObjectReplacementCharacter);
                lines.push_back({box.top() + ln.y(), box.top() + ln.y() + ln.height(), breakBefore && i == 0,
                                 t.trimmed()});
            }
        }
        std::shared_ptr<const QTextDocument> shared = doc;
        auto slice = [&](double y, double from, double to, std::size_t i, std::size_t j) {
            QStringList text;
            for (std::size_t k = i; k < j; ++k) text << lines[k].text;
            PageItem item{PageItem::Kind::RichText,
                          QRectF(r.left(), y, r.width(), to - from),
                          text.join(QLatin1Char('\n')),
                          {},
                          e.align,
                          0.5,
                          shared,
                          from,
                          {},
                          true,
                          false};
            pushItem(std::move(item));
        };
        if (!flowing) {
            std::size_t j = 0;
            while (j < lines.size() && lines[j].bottom <= r.height() + 0.01) ++j;
            slice(r.top(), 0, std::min(r.height(), layout->documentSize().height()), 0, j);
            return r.bottom();
        }
        double y = r.top();
        double from = 0;
        std::size_t i = 0;
        while (i < lines.size()) {
            const double room = bottom_ - y;
            std::size_t j = i;
            double end = from;
            while (j < lines.size()) {
                if (j > i && lines[j].breakBefore) break;
                if (lines[j].bottom - from > room + 0.01) break;
                end = lines[j].bottom;
                ++j;
            }
            if (j == i) {
                // Not even one line fits: a new page (a line taller than a page is cut).
                if (y > top_ + 0.01) {
                    breakPage();
                    y = y_;
                    continue;
                }
                end = std::min(lines[i].bottom, from + room);
                j = i + 1;
            }
            slice(y, from, end, i, j);
            y += end - from;
            from = end;
            i = j;
            if (i < lines.size()) {
                breakPage();
                y = y_;
                if (lines[i].breakBefore) from = lines[i].top;
            }
        }
        return y;
    }

    // The height a band needs, its stretching fields measured.
    double measure(const Band &b)
    {
        // Stretching fields grow with their text; one that does not print takes no room.
        double need = b.height;
        for (const Element &e : b.elements) {
            if (!e.stretch || (e.type != Element::Type::Field && e.type != Element::Type::Text &&
                               e.type != Element::Type::RichText))
                continue;
            if (!when(e.printWhen)) {
                need -= e.rect.height();
                continue;
            }
            if (e.type == Element::Type::RichText) {
                const auto doc = richDocument(e);
                const double h = doc ? doc->documentLayout()->documentSize().height() : 0;
                need += std::max(0.0, h - e.rect.height());
                continue;
            }
            const QString s = e.type == Element::Type::Text ? e.text : text(e.expression, e.templ);
            const LaidLines &laid = linesOf(e, s);
            double h = roomBelow(laid, e.rect.height());
            for (const LaidLine &line : laid) h += line.height;
            need += std::max(0.0, h - e.rect.height());
        }
        return std::max(need, 1.0);
    }

    // The height of a field's first line of text.
    double firstLine(const Element &e)
    {
        return std::min(e.rect.height(), QFontMetricsF(pointFont(e)).lineSpacing());
    }

    // The room an element needs where it stands: a stretching field its first
    // line, a picture itself and the caption right below it.
    double keepHeight(const Element &e, const Band &b)
    {
        switch (e.type) {
            case Element::Type::Line:
            case Element::Type::Call:
                return 0;
            case Element::Type::RichText:
                return std::min(e.rect.height(), 14.0);
            case Element::Type::Text:
            case Element::Type::Field:
                return e.stretch ? firstLine(e) : e.rect.height();
            case Element::Type::Box:
                return e.rect.height();
            case Element::Type::Picture:
                break;
        }
        double need = e.rect.height();
        for (const Element &c : b.elements) {
            if (&c == &e || (c.type != Element::Type::Field && c.type != Element::Type::Text)) continue;
            const double gap = c.rect.top() - e.rect.bottom();
            const bool below = gap >= -1 && gap <= 12;
            const bool overlaps = c.rect.left() < e.rect.right() && c.rect.right() > e.rect.left();
            if (below && overlaps && when(c.printWhen))
                need = std::max(need, e.rect.height() + gap + firstLine(c));
        }
        return need;
    }

    void place(const Band &b)
    {
        if (!when(b.printWhen)) return;
        const double need = measure(b);
        const double room = bottom_ - top_;
        // A band taller than a page starts a page of its own, unless it follows its heading there.
        const bool heading = std::exchange(heading_, false);
        if (y_ + need > bottom_ + 0.01 && (need <= room || (y_ > top_ + 0.01 && !heading))) breakPage();
        // Elements in order of their tops; those below a grown field float down with it.
        std::vector<const Element *> order;
        for (const Element &e : b.elements) order.push_back(&e);
        std::stable_sort(order.begin(), order.end(),
                         [](const Element *a, const Element *c) { return a->rect.y() < c->rect.y(); });
        double origin = y_;
        double shift = 0;    // growth of the stretched fields above
        double grownTo = 0;  // band-relative bottom of what was grown
        double lowest = y_;
        int startPage = int(doc_.pages.size());
        for (const Element *e : order) {
            double top = e->rect.y();
            if (top >= grownTo && shift != 0) top += shift;
            // A stretching field that does not print collapses: what lies below moves up.
            if (e->stretch && !when(e->printWhen)) {
                shift -= e->rect.height();
                grownTo = std::max(grownTo, e->rect.bottom());
                continue;
            }
            // A page break inside the band moves what follows to the new page.
            if (int(doc_.pages.size()) != startPage) {
                origin = y_ - top + e->rect.y();
                startPage = int(doc_.pages.size());
            }
            // What a flowing field pushed down past the foot of the page goes on the
            // next, a picture with the caption right below it.
            if (e->type != Element::Type::Call && when(e->printWhen)) {
                const double at = origin + top;
                if (at > top_ + 0.01 && at + keepHeight(*e, b) > bottom_ + 0.01) {
                    breakPage();
                    origin = y_ - top;
                    startPage = int(doc_.pages.size());
                    lowest = y_;
                }
            }
            const double bottom = put(*e, origin + (top - e->rect.y()), e->stretch);
            if (int(doc_.pages.size()) != startPage) {
                // The element went on to other pages: continue below it there.
                y_ = bottom;
                origin = bottom - (e->rect.y() + e->rect.height());
                shift = 0;
                grownTo = e->rect.bottom();
                startPage = int(doc_.pages.size());
                lowest = bottom;
                continue;
            }
            if (e->stretch) {
                const double grown = bottom - (origin + top + e->rect.height());
                if (grown > 0) {
                    shift += grown;
                    grownTo = std::max(grownTo, e->rect.bottom());
                }
            }
            lowest = std::max(lowest, bottom);
        }
        y_ = std::max(lowest, origin + std::max(1.0, b.height + shift));
        doc_.pageLastY = y_;
    }

    const Layout &l_;
    Table &t_;
    Document &doc_;
    int &pageNo_;
    int total_;
    const std::map<std::string, Value> &values_;
    const xbase::AliasResolver &aliases_;
    std::function<void(const QString &, int)> &command_;
    bool counting_ = false;
    QStringList &problems_;
    const QString &missing_;
    LineCache &lineCache_;
    const ChainEntry *entry_;
    std::vector<Bookmark> *marks_;  // the entry's bookmark children (none: no bookmarks)
    QStringList openGroups_;        // the groups of the last record's bookmark, outermost first
    bool inFixed_ = false;          // a page header or footer being drawn
    bool awaitingMark_ = false;
    Spot markSpot_{0, 0};
    std::set<std::string> variableNames_;
    // Parsed once per table and text; found by hash at every evaluation.
    struct ExprKeyHash {
        std::size_t operator()(const std::pair<const void *, QString> &k) const
        {
            return qHashMulti(0, k.first, k.second);
        }
    };
    std::unordered_map<std::pair<const void *, QString>, Parsed, ExprKeyHash> exprs_;
    struct Recent {
        const void *table = nullptr;
        QString text;
        Parsed *parsed = nullptr;
    };
    std::array<Recent, 256> recent_;
    Table *cur_ = &t_;  // the table expressions are read against (a sub-detail's rows while they print)
    // Sub-details: each one's rows by key, found once per entry.
    std::vector<std::map<QString, std::vector<std::uint32_t>>> childRows_;
    std::vector<bool> childRowsBuilt_;
    // Detail bands side by side.
    int column_ = 0;
    double xOffset_ = 0, rowTop_ = 0, rowBottom_ = 0;
    std::map<std::string, double> sums_;
    std::map<std::string, std::int64_t> money_;  // currency sums, in ten-thousandths
    std::shared_ptr<QTextDocument> rich_;
    QByteArray richSource_;
    double richWidth_ = 0;
    double top_ = 0, bottom_ = 0, y_ = 0;
    bool heading_ = false;  // the band just placed heads what follows
};

}  // namespace

Result<Document> Runner::run(std::vector<ChainEntry> &chain, int firstPage, int totalPages)
{
    installFontSubstitutes();  // rich text names its faces too
    // Kept for the second pass of a two-pass run, dropped after a single one.
    std::unique_ptr<LineCache> own;
    LineCache *lineCache = lineCache_.get();
    if (!lineCache) {
        own = std::make_unique<LineCache>();
        lineCache = own.get();
    }
    Document doc;
    if (!chain.empty()) doc.pageSize = chain.front().layout.pageSize;
    doc.markedCodes = marked_;
    int pageNo = firstPage - 1;
    problems_.clear();
    std::unique_ptr<EntryRun> previous;
    for (ChainEntry &entry : chain) {
        if (entry.prepare) entry.prepare();
        if (entry.resetPageNumbers) pageNo = 0;
        Table &t = entry.table ? *entry.table : dual();
        if (&t == &dual()) (void)t.goTop();
        const bool newPage = entry.newPage || doc.pages.empty();
        if (previous && newPage) previous->finishPage();
        doc.entryStarts.push_back(newPage ? pageNo + 1 : std::max(pageNo, 1));
        const int startIndex = newPage ? int(doc.pages.size()) : std::max(0, int(doc.pages.size()) - 1);
        doc.entryPages.push_back(startIndex);
        Bookmark mark;
        const bool marked = !entry.bookmark.isEmpty();
        auto run = std::make_unique<EntryRun>(entry.layout, t, doc, pageNo, totalPages, values_, aliases_,
                                              command_, problems_, missingPicture_, *lineCache, &entry,
                                              marked ? &mark.children : nullptr);
        const double startY = doc.pages.empty() ? 0 : doc.pageLastY;
        run->setCounting(counting_);
        XB_TRY(run->run(newPage));
        if (marked) {
            mark.title = entry.bookmark;
            mark.page = std::min(startIndex, std::max(0, int(doc.pages.size()) - 1));
            mark.y = newPage ? 0 : startY;
            doc.outline.push_back(std::move(mark));
        }
        previous = std::move(run);
    }
    if (previous) previous->finishPage();
    doc.problems = problems_;
    return doc;
}

Result<Document> Runner::runTwoPass(std::vector<ChainEntry> &chain, int firstPage)
{
    const bool kept = bool(lineCache_);
    keepLaidLines(true);
    auto counted = count(chain, firstPage);
    Result<Document> laid = counted ? run(chain, firstPage, firstPage - 1 + int(counted->pages.size()))
                                    : Result<Document>(counted.error());
    keepLaidLines(kept);
    return laid;
}

Result<Document> Runner::count(std::vector<ChainEntry> &chain, int firstPage)
{
    counting_ = true;
    auto counted = run(chain, firstPage, 0);
    counting_ = false;
    return counted;
}

void Runner::keepLaidLines(bool keep)
{
    if (!keep)
        lineCache_.reset();
    else if (!lineCache_)
        lineCache_ = std::make_shared<LineCache>();
}

}  // namespace reports
