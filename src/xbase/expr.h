// xBase expressions: index keys, FOR conditions, filters, relations and report
// fields are all written in this small language.
//
// It is a closed language: field references, literals, operators and a fixed set
// of pure functions. Nothing in it reaches the file system, runs a command or
// evaluates text as code. Values typed by users are passed in as parameters
// (`?name` in the text, set with setParam), never pasted into the text.
//
// Comparison follows the family's rules: `=` between texts is a prefix test (a = b
// holds when a begins with b; an empty b matches everything), `==` is exact.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/error.h"
#include "xbase/value.h"

namespace xbase {

class Table;

// Finds the table open under an alias, for `alias.field` and `alias->field`.
using AliasResolver = std::function<Table *(std::string_view alias)>;

class Expr {
public:
    Expr();
    ~Expr();
    Expr(Expr &&) noexcept;
    Expr &operator=(Expr &&) noexcept;
    Expr(const Expr &);
    Expr &operator=(const Expr &);

    // Parses and binds field names against `table` (the default alias). Unknown
    // fields, functions and syntax errors fail here, not at evaluation.
    static Result<Expr> parse(std::string_view text, const Table &table, const AliasResolver &aliases = {});

    // Evaluates against the current record of `table`, which must have the
    // layout the expression was parsed against (the same table or an alias of it).
    Result<Value> eval(Table &table) const;
    // For conditions: a null or non-logical result counts as false... but a
    // non-logical result is reported as error 9 so that mistakes show.
    Result<bool> test(Table &table) const;

    Status setParam(const std::string &name, Value value);
    const std::string &text() const { return text_; }
    bool empty() const { return !root_; }
    // True when the expression reads nothing but the named fields of its own
    // table (no alias, no DELETED(), RECNO(), DATE()...): it changes only when
    // one of them changes.
    bool dependsOnlyOnFields() const;
    // Field indexes of the default table that the expression reads.
    const std::vector<int> &fieldsRead() const;

    struct Node;

    // For index plans: a part of the condition, joined to the rest by .AND. at
    // the top, that compares something with a constant ("category = 'Silver'",
    // "5 < value", "BETWEEN(date, d1, d2)"), as if the something stood left.
    struct Bound {
        const Node *side = nullptr;
        char op = 0;      // '=', 'E' (==), '<', 'L' (<=), '>', 'G' (>=), 'B' (BETWEEN)
        Value low, high;  // the constant (high only for BETWEEN)
    };
    std::vector<Bound> bounds(Table &table) const;  // the table evaluates the constants
    // Whether this expression reads as the part does (same fields, functions,
    // operators and constants), or as UPPER() of it.
    bool sameAs(const Node &part) const;
    bool upperOf(const Node &part) const;

private:
    std::string text_;
    std::shared_ptr<const Node> root_;
    std::shared_ptr<std::map<std::string, Value>> params_;
    std::vector<int> fields_;
    bool onlyFields_ = true;
};

// The clock DATE() and DATETIME() read; the program injects its own.
void setExprClock(std::function<DateTime()> clock);

// Text forms shared with the report engine.
std::string formatStr(double value, int length = 10, int decimals = 0);  // STR()
std::string formatDtoc(Date d);                                          // MM/DD/YYYY

// The published American Soundex code of a text: a letter and three digits
// ("0000" when it has no letter). The SOUNDEX() of expressions and index keys.
std::string soundex(std::string_view text);

}  // namespace xbase
