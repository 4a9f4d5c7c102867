// The object search: up to four conditions on object fields, joined by AND and
// OR (AND binds more tightly), over the research library or an appraisal's
// objects. The typed values stay values: the search is evaluated by this code,
// never by building an expression from them; the statement text is shown only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/money.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace research {

// The text fields the "All Text Fields" search looks in, in this order (a
// hit names the first of them that holds the text).
const std::vector<std::string> &allTextFields();

enum class Kind { Text, Date, Money };
// The kind of a field: acq_date a date, value and val1..val4 money, the rest text.
Kind kindOf(const std::string &field);

enum class Op { Contains, Equal, NotEqual, Greater, Less };
QString opText(Op op);  // "Contains", "=", "<>", ">", "<"

struct Criterion {
    std::string field;  // "all" for every text field
    Op op = Op::Contains;
    QString text;        // Contains: the text looked for
    QDate date;          // Date kind
    store::Money money;  // Money kind
};

enum class Join { And, Or };

struct Query {
    std::vector<Criterion> rows;  // one to four
    std::vector<Join> joins;      // rows.size() - 1 of them
};

// The statement the search stands for, as the user reads it in "SQL Statement"
// (table: "objectarchive" or "object"). Display only: it is never run.
QString statementText(const Query &q, const QString &table);

// The log's labels: "Query 1"/"Query 2", "All Text"/"Subquery n"/"Subcase n",
// and the kind letters of the first three values.
struct LogLabels {
    QString query, subquery, var1, var2, var3;
};
LogLabels logLabels(const Query &q);

// The field list the search forms offer: caption, field searched, and
// whether it is offered when more than one condition is in use.
struct SearchField {
    QString caption;
    std::string field;
    bool show = true;
};
// Captions from the appraisal's labels and preferences (either may be null),
// sorted by caption.
std::vector<SearchField> searchFields(xbase::Table *labels, xbase::Table *preferences);

// A hit: the record, and for text conditions the first field that matched
// (a name of the search's own field list, which lives as long as the program).
struct Hit {
    std::uint32_t recno = 0;
    std::string_view field;
};

struct SearchOptions {
    // When searching the library: its word index (kept beside it) answers the
    // text conditions when it is current; without it every record is read.
    bool useIndex = true;
};

// Runs the query over every record not marked deleted, in record order (the
// library is built appraisal by appraisal in name order, so that is app_id order).
xbase::Result<std::vector<Hit>> run(xbase::Table &table, const Query &q, const SearchOptions &o = {});

// The criteria in the text form of the command line, e.g.
//   type contains "vase" or maker contains tiffany and value > 100
// FIELD OP VALUE rows joined by "and"/"or"; OP is contains, =, <>, >, <; a
// value with blanks is written in double quotes ("" for a quote inside);
// dates as yyyy-mm-dd or mm/dd/yyyy; money as a plain amount. The field "all"
// searches every text field (alone only).
xbase::Result<Query> parseWhere(const QString &text);

// Is the query acceptable: one to four rows, "all" alone, operators that fit
// the fields' kinds, fields that exist.
xbase::Status check(const Query &q);

// The web look-ups of the text shortcut menu: the address of a search for the
// text, with the text encoded as a query value. engine: company.search_web
// ("GOOGLE", "BING", "YAHOO", any case); an invalid URL for any other.
QUrl webSearchUrl(const QString &engine, const QString &text);
QUrl auctionSearchUrl(const QString &text);

// Appends the search to the search log (sql_log) of the shared files, when it is there.
xbase::Status logSearch(const std::filesystem::path &shared, const Query &q, const QString &table,
                        const QString &appraiser, const QDateTime &now);

// Whether a library has been built (company.archdate), and when.
QDate lastBuilt(const std::filesystem::path &root);

}  // namespace research
