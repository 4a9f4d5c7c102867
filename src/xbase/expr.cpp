/*
 * Turns expression text into a tree and computes its value against the current record of a table.
 * Parser reads tokens and builds Expr::Node objects by recursive descent, resolving field and
 * alias names once, so that evaluation works with field numbers and table pointers. eval() then
 * walks the tree, handing operators to arithmetic() and compare() and calls to callFunction();
 * errors travel up as Result values. Parsing must come first, and parameters must be set before an
 * evaluation that reaches them. Further down, bounds(), sameAs() and upperOf() inspect the same
 * tree to relate one expression to another.
 */
#include "xbase/expr.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "xbase/ascii.h"
#include "xbase/convert.h"
#include "xbase/numfmt.h"
#include "xbase/table.h"

namespace xbase {

// Builds the four-character code in one pass. A letter's digit is added only when it differs from
// the code of the letter before, so Pfister gives P236: f repeats the 1 of P and is dropped, s
// gives 2, t gives 3 and r gives 6. A text without letters gives 0000.
std::string soundex(std::string_view text)
{
    // The published American Soundex: the first letter and three digits.
    auto code = [](char ch) -> char {
        switch (std::tolower(static_cast<unsigned char>(ch))) {
            case 'b':
            case 'f':
            case 'p':
            case 'v':
                return '1';
            case 'c':
            case 'g':
            case 'j':
            case 'k':
            case 'q':
            case 's':
            case 'x':
            case 'z':
                return '2';
            case 'd':
            case 't':
                return '3';
            case 'l':
                return '4';
            case 'm':
            case 'n':
                return '5';
            case 'r':
                return '6';
            case 'h':
            case 'w':
                return 'h';  // no code, and does not separate equal codes
            default:
                return '0';  // vowels and the rest: no code, but separate
        }
    };
    std::string out;
    // The code of the last letter that counted. It starts from the first letter's own code, though
    // that letter is written as itself, so that a second letter with the same code is dropped.
    char last = 0;
    for (char ch : text) {
        // Blanks, digits and punctuation are passed over without touching last, so equal codes on
        // both sides of a hyphen still count as one.
        if (!std::isalpha(static_cast<unsigned char>(ch))) continue;
        const char d = code(ch);
        if (out.empty()) {
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
            last = d;
            continue;
        }
        // Leaving last as it is makes Ashcraft A261: s and c both code to 2, and the h between
        // them does not part them.
        if (d == 'h') continue;
        if (d != '0' && d != last) out.push_back(d);
        // Stored for vowels too: after a vowel last is '0', so the same digit may be added again.
        last = d;
        if (out.size() == 4) break;
    }
    if (out.empty()) return "0000";
    // Short names are filled with zeros: Lee becomes L000.
    out.resize(4, '0');
    return out;
}

namespace {

// Guards g_clock, which setExprClock() may replace while another thread evaluates DATE() or
// DATETIME().
std::mutex g_clockMutex;
// Replaces the system clock when set; while it is empty, the system time is used.
std::function<DateTime()> g_clock;

DateTime now()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // The clock runs with the mutex held, so it must not call setExprClock() or evaluate an
        // expression that asks for the time; the mutex is not recursive.
        if (g_clock) return g_clock();
    }
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, hence the two offsets. The parts are local
    // time.
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec);
}

// Identifies a built-in function in a parsed tree. callFunction() switches on it, so a new
// function needs an entry here, a row in kFunctions and a case there. Names may share a value:
// TRIM and RTRIM both give Trim.
enum class Fn {
    Upper,
    Lower,
    Proper,
    Trim,
    Ltrim,
    Alltrim,
    Left,
    Right,
    Substr,
    Padr,
    Padl,
    Padc,
    Space,
    Replicate,
    Str,
    Val,
    Dtos,
    Dtoc,
    Ttoc,
    Ctod,
    Date,
    Datetime,
    Ttod,
    Dtot,
    Year,
    Month,
    Day,
    Empty,
    Iif,
    Deleted,
    Recno,
    Reccount,
    Len,
    At,
    Atc,
    Rat,
    Transform,
    Isnull,
    Nvl,
    Int,
    Round,
    Abs,
    Max,
    Min,
    Mod,
    Between,
    Inlist,
    Chr,
    Asc,
    Strtran,
    Occurs,
    Sign,
    Isblank,
    Evl,
    Soundex,
};

// Ties a name to its Fn and to the accepted argument counts. call() checks both limits while
// parsing, which lets callFunction() index the first minArgs arguments without a check of its own.
struct FnInfo {
    const char *name;
    Fn fn;
    int minArgs, maxArgs;
};

// Names are in capitals because findFunction() is given an upper-case name. The order matters for
// shortened names: the first row that begins with the given letters is taken.
const FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1},
    {"LOWER", Fn::Lower, 1, 1},
    {"PROPER", Fn::Proper, 1, 1},
    {"TRIM", Fn::Trim, 1, 1},
    {"RTRIM", Fn::Trim, 1, 1},
    {"LTRIM", Fn::Ltrim, 1, 1},
    {"ALLTRIM", Fn::Alltrim, 1, 1},
    {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},
    {"SUBSTR", Fn::Substr, 2, 3},
    {"PADR", Fn::Padr, 2, 3},
    {"PADL", Fn::Padl, 2, 3},
    {"PADC", Fn::Padc, 2, 3},
    {"SPACE", Fn::Space, 1, 1},
    {"REPLICATE", Fn::Replicate, 2, 2},
    {"STR", Fn::Str, 1, 3},
    {"VAL", Fn::Val, 1, 1},
    {"DTOS", Fn::Dtos, 1, 1},
    {"DTOC", Fn::Dtoc, 1, 2},
    {"TTOC", Fn::Ttoc, 1, 2},
    {"CTOD", Fn::Ctod, 1, 1},
    {"DATE", Fn::Date, 0, 3},
    {"DATETIME", Fn::Datetime, 0, 6},
    {"TTOD", Fn::Ttod, 1, 1},
    {"DTOT", Fn::Dtot, 1, 1},
    {"YEAR", Fn::Year, 1, 1},
    {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},
    {"IIF", Fn::Iif, 3, 3},
    {"DELETED", Fn::Deleted, 0, 0},
    {"RECNO", Fn::Recno, 0, 0},
    {"RECCOUNT", Fn::Reccount, 0, 0},
    {"LEN", Fn::Len, 1, 1},
    {"AT", Fn::At, 2, 3},
    {"ATC", Fn::Atc, 2, 3},
    {"RAT", Fn::Rat, 2, 2},
    {"TRANSFORM", Fn::Transform, 1, 2},
    {"ISNULL", Fn::Isnull, 1, 1},
    {"NVL", Fn::Nvl, 2, 2},
    {"INT", Fn::Int, 1, 1},
    {"ROUND", Fn::Round, 2, 2},
    {"ABS", Fn::Abs, 1, 1},
    {"MAX", Fn::Max, 2, 16},
    {"MIN", Fn::Min, 2, 16},
    {"MOD", Fn::Mod, 2, 2},
    {"BETWEEN", Fn::Between, 3, 3},
    {"INLIST", Fn::Inlist, 2, 32},
    {"CHR", Fn::Chr, 1, 1},
    {"ASC", Fn::Asc, 1, 1},
    {"STRTRAN", Fn::Strtran, 2, 3},
    {"OCCURS", Fn::Occurs, 2, 2},
    {"SIGN", Fn::Sign, 1, 1},
    {"ISBLANK", Fn::Isblank, 1, 1},
    {"EVL", Fn::Evl, 2, 2},
    {"SOUNDEX", Fn::Soundex, 1, 1},
};

// The family accepts a function name shortened to its first four letters.
const FnInfo *findFunction(const std::string &upperName)
{
    // A full match is looked for first, so an exact name does not depend on the order of the rows:
    // DATE is found as itself, while DATET reaches DATETIME as a prefix.
    for (const auto &f : kFunctions)
        if (upperName == f.name) return &f;
    // From four letters on, a beginning is enough: REPL gives REPLICATE. Shorter names must match
    // in full, as AT or STR do.
    if (upperName.size() >= 4)
        for (const auto &f : kFunctions)
            if (std::strncmp(f.name, upperName.c_str(), upperName.size()) == 0) return &f;
    return nullptr;
}

// Drops NUL bytes as well as blanks from the end; ltrim() takes off blanks only.
std::string rtrim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string ltrim(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Text and Bytes are treated alike by the functions and operators below, which read both through
// str().
bool isTextual(const Value &v)
{
    return v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Bytes;
}
// The three number kinds may be mixed in arithmetic and comparisons; code that must stay exact
// asks for Currency separately.
bool isNumeric(const Value &v)
{
    return v.kind() == Value::Kind::Number || v.kind() == Value::Kind::Integer ||
           v.kind() == Value::Kind::Currency;
}

Error typeError(const std::string &what)
{
    return makeError(Err::TypeMismatch, what);
}

// A finite number as a count, position or date part: held to [lo, hi] first,
// so a huge argument never overflows the conversion.
int clampedInt(double d, int lo, int hi)
{
    // The ends are tested as doubles before the cast, which drops the fraction: 3.9 gives 3. A NaN
    // would pass both tests, so callers screen it out first, as numArg() does.
    return d <= lo ? lo : d >= hi ? hi : int(d);
}

}  // namespace

// Right-aligns a number in the given width and gives up decimals before digits. For 1234.567 with
// length 6 and 2 decimals, 1234.57 has seven characters; the point is at index 4, which leaves 6 -
// 4 - 1 = 1 decimal, and the result is 1234.6. With length 3 not even the whole part fits, and
// three asterisks come back.
std::string formatStr(double value, int length, int decimals)
{
    // STR() passes 0 for a zero or negative length, and so gets the default width of 10.
    if (length < 1) length = 10;
    if (decimals < 0) decimals = 0;
    std::string s = formatFixed(value, decimals);
    if (static_cast<int>(s.size()) > length) {
        // Fewer decimals first, then asterisks.
        const auto dot = s.find('.');
        if (dot != std::string::npos && static_cast<int>(dot) <= length) {
            // The max() covers a whole part that fills the width by itself: with length 4 and the
            // point at index 4 the sum is -1, and 0 decimals are asked for.
            s = formatFixed(value, std::max(0, length - static_cast<int>(dot) - 1));
        }
        // Tested again because rounding can lengthen the whole part: 9.96 in length 3 is retried
        // with 1 decimal, becomes 10.0 with four characters, and ends as asterisks.
        if (static_cast<int>(s.size()) > length) return std::string(std::size_t(length), '*');
    }
    return std::string(std::size_t(length) - s.size(), ' ') + s;
}

// Writes month, day and a four-digit year, as in 02/09/2024. The empty date gives blanks around
// the slashes, also ten characters, so columns keep their width.
std::string formatDtoc(Date d)
{
    if (d.empty()) return "  /  /    ";
    int y, m, dd;
    d.toYmd(y, m, dd);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, dd, y);
    return buf;
}

void setExprClock(std::function<DateTime()> clock)
{
    // now() may be running in another thread; the lock keeps it from calling a function that is
    // being replaced.
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

// ------------------------------------------------------------------- the tree

struct Expr::Node {
    // The kind decides which members count: constant for Const, field for Field, alias and field
    // for AliasField, name for Param, op for Binary, fn for Func. Operands and arguments lie in
    // args in the order written.
    enum class Kind { Const, Field, AliasField, Param, Neg, Not, And, Or, Binary, Func };
    Kind kind = Kind::Const;
    Value constant;
    // Index into the table the expression was parsed for, or into alias for an AliasField.
    // Evaluation uses it as it stands, so the table must still have the same field order.
    int field = -1;
    // Not owned: the other table must stay at this address as long as the tree, or a copy of the
    // Expr sharing it, is evaluated.
    Table *alias = nullptr;
    std::string name;  // parameter name
    char op = 0;       // Binary: + - * / % ^ = E(==) N(!=) < L(<=) > G(>=) $
    Fn fn = Fn::Upper;
    // Shared pointers let copies of an Expr use one tree; for that reason a node must not change
    // after parsing.
    std::vector<std::shared_ptr<Node>> args;
    // Set by Parser::deeper() once args are filled; a leaf stays at 1.
    int depth = 1;  // of the tree below, this node included
};

namespace {

using NodeP = std::shared_ptr<Expr::Node>;

// The unit next() produces. Names and parameters keep their spelling in text, numbers have number
// set, and dates arrive finished in value; pos is where the token starts and serves the error
// messages.
struct Token {
    enum class T { End, Number, String, Name, Op, Date, DateTime, Param } type = T::End;
    std::string text;
    double number = 0;
    Value value;
    std::size_t pos = 0;
};

// Recursive descent with a method for each level of precedence, from orExpr() down to primary(). A
// parsing method starts with tok_ on the first token of its part and leaves it on the first token
// after it. The parser refers to the text, table and resolver given to it, so it must not outlive
// them.
class Parser {
public:
    Parser(std::string_view s, const Table &table, const AliasResolver &aliases)
        : s_(s), table_(table), aliases_(aliases)
    {
    }

    Result<NodeP> parseAll()
    {
        // Loads the first token; the parsing methods expect tok_ to be filled already.
        auto st = next();
        if (!st) return st.error();
        auto n = orExpr();
        if (!n) return n;
        // Text left over means that no operator joined it, as in a = b = c: comparisons do not
        // chain, and the second = stops here.
        if (tok_.type != Token::T::End) return fail("unexpected '" + tok_.text + "'");
        return n;
    }

    // Field numbers of the parser's own table, without repeats, in order of first appearance.
    std::vector<int> fields;
    // Turned off by whatever can change the value while the record's fields stay the same:
    // parameters, other tables, the clock, the deletion mark, record numbers and counts.
    bool onlyFields = true;

private:
    // Expressions are held to a sane depth, well before evaluating them (or
    // parsing them) could run out of stack: error 11.
    static constexpr int kMaxDepth = 200;
    // Counts the notExpr(), unary() and primary() calls now on the stack. A pair of parentheses
    // passes through all three, so a number inside 65 pairs is accepted (3 * 66 = 198), and a 66th
    // pair goes over 200.
    int nesting_ = 0;
    // Takes its step back in the destructor, so the count is right after an early error return as
    // well.
    struct Nesting {
        int &n;
        explicit Nesting(int &counter) : n(++counter) {}
        ~Nesting() { --n; }
    };
    // Sets the depth of a node whose args are complete and refuses it above the limit. The nesting
    // counter does not see this case: a AND b AND c is built in a loop, where each operator adds a
    // level, so a chain of 201 terms would have depth 201. eval() recurses down that depth.
    Status deeper(const NodeP &n) const
    {
        for (const auto &a : n->args) n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxDepth) return fail("the expression is nested too deeply");
        return {};
    }

    // Reports the start of the current token, counted from 1, so it has to be called before moving
    // on from the token at fault.
    Error fail(const std::string &what) const
    {
        return makeError(Err::InvalidArgument, "expression \"" + std::string(s_) + "\": " + what +
                                                   " at position " + std::to_string(tok_.pos + 1));
    }

    // Reads the token at pos_ into tok_. The order of the tests matters: a number is tried before
    // a lone point, so .5 is a number. At the end of the text tok_ stays of type End, and further
    // calls give End again.
    Status next()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        // Starts from a fresh token, so that no number, text or value of the one before shows
        // through.
        tok_ = Token{};
        tok_.pos = pos_;
        if (pos_ >= s_.size()) return {};
        const char c = s_[pos_];
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            // Takes digits and points greedily and lets from_chars() judge the result: 1.2.3 is
            // one token, conversion stops at the second point, and the text is refused. A sign is
            // not part of the token; unary() handles that.
            std::size_t e = pos_;
            while (e < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[e])) || s_[e] == '.')) ++e;
            tok_.type = Token::T::Number;
            tok_.text = std::string(s_.substr(pos_, e - pos_));
            auto [p, ec] =
                std::from_chars(tok_.text.data(), tok_.text.data() + tok_.text.size(), tok_.number);
            if (ec != std::errc() || p != tok_.text.data() + tok_.text.size()) return fail("bad number");
            pos_ = e;
            return {};
        }
        if (c == '"' || c == '\'' || c == '[') {
            // There is no escape: the text ends at the first closing mark. A quote of one kind can
            // stand inside another, as in [it's].
            const char close = c == '[' ? ']' : c;
            const std::size_t e = s_.find(close, pos_ + 1);
            if (e == std::string_view::npos) return fail("unterminated text");
            tok_.type = Token::T::String;
            tok_.text = std::string(s_.substr(pos_ + 1, e - pos_ - 1));
            pos_ = e + 1;
            return {};
        }
        if (c == '{') {
            // {^YYYY-MM-DD}, {^YYYY-MM-DD HH:MM:SS}, {} (empty date)
            const std::size_t e = s_.find('}', pos_);
            if (e == std::string_view::npos) return fail("unterminated date");
            std::string inside(s_.substr(pos_ + 1, e - pos_ - 1));
            pos_ = e + 1;
            inside = rtrim(ltrim(inside));
            if (inside.empty() || inside == "/ /" || inside == "//") {
                tok_.type = Token::T::Date;
                tok_.value = Value::date({});
                return {};
            }
            if (inside[0] != '^') return fail("dates are written {^YYYY-MM-DD}");
            int y, m, d, hh = 0, mm = 0, ss = 0;
            char sep1, sep2;
            // sscanf() returns how many items it filled: 5 for year, month and day with their two
            // separators, 7 with hours and minutes, 8 with seconds. {^2024-03-05 14:30} gives 7,
            // and ss keeps its 0.
            const int n = std::sscanf(inside.c_str() + 1, "%d%c%d%c%d %d:%d:%d", &y, &sep1, &m, &sep2, &d,
                                      &hh, &mm, &ss);
            if (n < 5) return fail("bad date");
            if (n >= 7) {
                const DateTime t = DateTime::fromParts(y, m, d, hh, mm, ss);
                if (t.empty()) return fail("bad datetime");
                tok_.type = Token::T::DateTime;
                tok_.value = Value::dateTime(t);
            } else {
                const Date dt = Date::fromYmd(y, m, d);
                // fromYmd() answers an impossible day with the empty date. As a literal that is
                // written {}, so here it can only mean a mistake.
                if (dt.empty()) return fail("bad date");
                tok_.type = Token::T::Date;
                tok_.value = Value::date(dt);
            }
            return {};
        }
        if (c == '?' || std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            // For a parameter the name starts behind the question mark; the token's text holds the
            // name alone.
            std::size_t b = pos_ + (c == '?' ? 1 : 0);
            std::size_t e = b;
            while (e < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[e])) || s_[e] == '_')) ++e;
            if (e == b) return fail("parameter name expected");
            tok_.type = c == '?' ? Token::T::Param : Token::T::Name;
            tok_.text = std::string(s_.substr(b, e - b));
            pos_ = e;
            return {};
        }
        if (c == '.') {
            // .T. .F. .NULL. .AND. .OR. .NOT.
            const std::size_t e = s_.find('.', pos_ + 1);
            if (e != std::string_view::npos) {
                // Only the listed words between two points are operators or constants. In
                // cust.name = 'x' .AND. y the text from the first point to the next is no such
                // word, so the first point separates alias and field.
                const std::string w = upper(std::string(s_.substr(pos_ + 1, e - pos_ - 1)));
                if (w == "T" || w == "F" || w == "Y" || w == "N" || w == "NULL" || w == "AND" || w == "OR" ||
                    w == "NOT") {
                    tok_.type = Token::T::Op;
                    tok_.text = "." + w + ".";
                    pos_ = e + 1;
                    return {};
                }
            }
            // alias.field
            tok_.type = Token::T::Op;
            tok_.text = ".";
            ++pos_;
            return {};
        }
        // Tested before the single characters, or <= would be read as < followed by a stray =.
        static const char *two[] = {"==", "!=", "<>", "<=", ">=", "->", "**"};
        for (const char *t : two)
            if (s_.substr(pos_, 2) == t) {
                tok_.type = Token::T::Op;
                tok_.text = t;
                pos_ += 2;
                return {};
            }
        if (std::strchr("+-*/%^=<>#!$(),", c)) {
            tok_.type = Token::T::Op;
            tok_.text = std::string(1, c);
            ++pos_;
            return {};
        }
        return fail(std::string("unexpected character '") + c + "'");
    }

    // isOp() compares the spelling exactly, while isWord() ignores case. Quoted text has another
    // token type, so 'AND' in quotes is not taken for an operator.
    bool isOp(const char *t) const { return tok_.type == Token::T::Op && tok_.text == t; }
    bool isWord(const char *w) const { return tok_.type == Token::T::Name && upper(tok_.text) == w; }

    static NodeP make(Expr::Node::Kind k)
    {
        auto n = std::make_shared<Expr::Node>();
        n->kind = k;
        return n;
    }

    // operand { (op | word) operand }, left-associative.
    Result<NodeP> logical(const char *op, const char *word, Expr::Node::Kind kind,
                          Result<NodeP> (Parser::*operand)())
    {
        // Parses the first operand, then folds further ones onto the left: a OR b OR c becomes (a
        // OR b) OR c. The operator is accepted in its pointed form or as a bare word.
        auto l = (this->*operand)();
        if (!l) return l;
        NodeP left = *l;
        while (isOp(op) || isWord(word)) {
            XB_TRY(next());
            auto r = (this->*operand)();
            if (!r) return r;
            auto n = make(kind);
            n->args = {left, *r};
            // Checked as each level is added, so a long chain fails at the limit and not after the
            // whole tree stands.
            XB_TRY(deeper(n));
            left = n;
        }
        return left;
    }

    // OR binds weakest: its operands are whole AND chains, whose operands in turn are NOT
    // expressions.
    Result<NodeP> orExpr() { return logical(".OR.", "OR", Expr::Node::Kind::Or, &Parser::andExpr); }
    Result<NodeP> andExpr() { return logical(".AND.", "AND", Expr::Node::Kind::And, &Parser::notExpr); }

    // Sits between AND and the comparisons: NOT a = b denies the whole comparison, while NOT a AND
    // b denies only a. It calls itself for repeated NOTs, which is why it counts towards the
    // nesting limit.
    Result<NodeP> notExpr()
    {
        const Nesting guard(nesting_);
        if (nesting_ > kMaxDepth) return fail("the expression is nested too deeply");
        if (isOp(".NOT.") || isOp("!") || isWord("NOT")) {
            XB_TRY(next());
            auto a = notExpr();
            if (!a) return a;
            auto n = make(Expr::Node::Kind::Not);
            n->args = {*a};
            XB_TRY(deeper(n));
            return n;
        }
        return comparison();
    }

    // Parses one comparison at most. The spellings are reduced to one letter (<>, != and # all
    // become N), which eval() and bounds() work with; = and == stay apart because they treat texts
    // differently.
    Result<NodeP> comparison()
    {
        auto l = additive();
        if (!l) return l;
        struct {
            const char *tok;
            char op;
        } ops[] = {{"==", 'E'}, {"=", '='},  {"!=", 'N'}, {"<>", 'N'}, {"#", 'N'},
                   {"<=", 'L'}, {">=", 'G'}, {"<", '<'},  {">", '>'},  {"$", '$'}};
        for (const auto &o : ops)
            if (isOp(o.tok)) {
                XB_TRY(next());
                auto r = additive();
                if (!r) return r;
                auto n = make(Expr::Node::Kind::Binary);
                n->op = o.op;
                n->args = {*l, *r};
                XB_TRY(deeper(n));
                return n;
            }
        return l;
    }

    // Handles + and - from left to right, so 10 - 4 - 3 is (10 - 4) - 3 = 3. The same characters
    // join texts; arithmetic() decides that from the values.
    Result<NodeP> additive()
    {
        auto l = multiplicative();
        if (!l) return l;
        NodeP left = *l;
        while (isOp("+") || isOp("-")) {
            // Must be taken before next(), which replaces tok_.
            const char op = tok_.text[0];
            XB_TRY(next());
            auto r = multiplicative();
            if (!r) return r;
            auto n = make(Expr::Node::Kind::Binary);
            n->op = op;
            n->args = {left, *r};
            XB_TRY(deeper(n));
            left = n;
        }
        return left;
    }

    // Binds tighter than additive(), so in 2 + 3 * 4 it hands back 3 * 4 as one operand and the
    // sum is 14.
    Result<NodeP> multiplicative()
    {
        auto l = unary();
        if (!l) return l;
        NodeP left = *l;
        while (isOp("*") || isOp("/") || isOp("%")) {
            const char op = tok_.text[0];
            XB_TRY(next());
            auto r = unary();
            if (!r) return r;
            auto n = make(Expr::Node::Kind::Binary);
            n->op = op;
            n->args = {left, *r};
            XB_TRY(deeper(n));
            left = n;
        }
        return left;
    }

    // Signs bind more loosely than powers: -2^2 is -(2^2) = -4. A leading plus leaves no node, so
    // +name is the same tree as name and the operand's type is not checked.
    Result<NodeP> unary()
    {
        const Nesting guard(nesting_);
        if (nesting_ > kMaxDepth) return fail("the expression is nested too deeply");
        if (isOp("-")) {
            XB_TRY(next());
            auto a = unary();
            if (!a) return a;
            auto n = make(Expr::Node::Kind::Neg);
            n->args = {*a};
            XB_TRY(deeper(n));
            return n;
        }
        if (isOp("+")) {
            XB_TRY(next());
            return unary();
        }
        auto b = primary();
        if (!b) return b;
        if (isOp("^") || isOp("**")) {
            XB_TRY(next());
            // The exponent is read by unary() again, which allows 2^-1 and makes powers group from
            // the right: 2^3^2 is 2^9 = 512.
            auto e = unary();
            if (!e) return e;
            auto n = make(Expr::Node::Kind::Binary);
            n->op = '^';
            n->args = {*b, *e};
            XB_TRY(deeper(n));
            return n;
        }
        return b;
    }

    // Parses a constant, a parameter, a bracketed expression, a field or a function call. What a
    // name means depends on the token after it: an opening bracket makes it a call, a point or
    // arrow makes it an alias, and otherwise it is a field of the table.
    Result<NodeP> primary()
    {
        const Nesting guard(nesting_);
        if (nesting_ > kMaxDepth) return fail("the expression is nested too deeply");
        switch (tok_.type) {
            case Token::T::End:
                return fail("value expected");
            case Token::T::Number: {
                auto n = make(Expr::Node::Kind::Const);
                n->constant = Value::number(tok_.number);
                XB_TRY(next());
                return n;
            }
            case Token::T::String: {
                auto n = make(Expr::Node::Kind::Const);
                n->constant = Value::text(tok_.text);
                XB_TRY(next());
                return n;
            }
            case Token::T::Date:
            case Token::T::DateTime: {
                auto n = make(Expr::Node::Kind::Const);
                n->constant = tok_.value;
                XB_TRY(next());
                return n;
            }
            case Token::T::Param: {
                auto n = make(Expr::Node::Kind::Param);
                // In capitals, as setParam() stores the names, so ?Name and ?NAME are one
                // parameter. Whether it has a value is not asked until evaluation.
                n->name = upper(tok_.text);
                onlyFields = false;
                XB_TRY(next());
                return n;
            }
            case Token::T::Op: {
                if (isOp("(")) {
                    XB_TRY(next());
                    // Brackets leave no node of their own; only the shape of the tree shows them.
                    auto e = orExpr();
                    if (!e) return e;
                    if (!isOp(")")) return fail("')' expected");
                    XB_TRY(next());
                    return e;
                }
                auto n = make(Expr::Node::Kind::Const);
                if (isOp(".T.") || isOp(".Y."))
                    n->constant = Value::logical(true);
                else if (isOp(".F.") || isOp(".N."))
                    n->constant = Value::logical(false);
                else if (isOp(".NULL."))
                    n->constant = Value::null();
                else
                    return fail("unexpected '" + tok_.text + "'");
                XB_TRY(next());
                return n;
            }
            case Token::T::Name:
                break;
        }
        // Copied, because next() overwrites the token before the name has been used.
        const std::string name = tok_.text;
        XB_TRY(next());
        if (isOp("(")) return call(name);
        if (isOp(".") || isOp("->")) {
            // alias.field / alias->field
            XB_TRY(next());
            if (tok_.type != Token::T::Name) return fail("field name expected after alias");
            const std::string field = tok_.text;
            XB_TRY(next());
            // The resolver is asked during parsing only, and the pointer it returns is kept in the
            // node. With an empty resolver no alias can be used, not even the table's own.
            Table *t = aliases_ ? aliases_(name) : nullptr;
            if (!t) return fail("alias '" + name + "' is not open");
            if (t != &table_) onlyFields = false;
            if (t == &table_) {
                // The table's own alias: the field itself (a tag's key reads it from the record keyed).
                const int own = table_.fieldIndexInExpression(field);
                if (own < 0) return makeError(Err::FieldNotFound, name + "." + field);
                auto n = make(Expr::Node::Kind::Field);
                n->field = own;
                // The search keeps repeats out of the list, so a field read twice is entered once.
                if (std::find(fields.begin(), fields.end(), own) == fields.end()) fields.push_back(own);
                return n;
            }
            const int fi = t->fieldIndexInExpression(field);
            if (fi < 0) return makeError(Err::FieldNotFound, name + "." + field);
            auto n = make(Expr::Node::Kind::AliasField);
            n->alias = t;
            n->field = fi;
            return n;
        }
        const int fi = table_.fieldIndexInExpression(name);
        if (fi < 0)
            return makeError(Err::FieldNotFound, "'" + name + "' in expression \"" + std::string(s_) + "\"");
        auto n = make(Expr::Node::Kind::Field);
        n->field = fi;
        if (std::find(fields.begin(), fields.end(), fi) == fields.end()) fields.push_back(fi);
        return n;
    }

    // Starts on the opening bracket, with the name already passed. Arguments are full expressions,
    // parsed until one is not followed by a comma; after a trailing comma the closing bracket
    // meets primary() and is refused. The argument count is checked last, against the row found in
    // kFunctions.
    Result<NodeP> call(const std::string &name)
    {
        const FnInfo *f = findFunction(upper(name));
        if (!f) return fail("unknown function " + name + "()");
        XB_TRY(next());  // '('
        auto n = make(Expr::Node::Kind::Func);
        n->fn = f->fn;
        if (!isOp(")")) {
            while (true) {
                auto a = orExpr();
                if (!a) return a;
                n->args.push_back(*a);
                if (isOp(",")) {
                    XB_TRY(next());
                    continue;
                }
                break;
            }
        }
        if (!isOp(")")) return fail("')' expected after the arguments of " + name + "()");
        XB_TRY(next());
        XB_TRY(deeper(n));
        const int argc = static_cast<int>(n->args.size());
        if (argc < f->minArgs || argc > f->maxArgs)
            return fail(std::string(f->name) + "() takes " + std::to_string(f->minArgs) +
                        (f->maxArgs != f->minArgs ? " to " + std::to_string(f->maxArgs) : std::string()) +
                        " arguments");
        switch (f->fn) {
            case Fn::Date:
            case Fn::Datetime:
                // With arguments these two only combine their parts; without any they read the
                // clock.
                if (argc == 0) onlyFields = false;
                break;
            case Fn::Deleted:
            case Fn::Recno:
            case Fn::Reccount:
                onlyFields = false;
                break;
            default:
                break;
        }
        return n;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    // The current token: already read, not yet consumed.
    Token tok_;
    const Table &table_;
    const AliasResolver &aliases_;
};

// ------------------------------------------------------------------ evaluation

struct Ctx {
    Table &table;
    // Parameter values by upper-case name. May be null, and then a parameter counts as having no
    // value.
    const std::map<std::string, Value> *params;
};

Result<Value> eval(const Expr::Node &n, const Ctx &c);

// Evaluates a node into a constant named var, or leaves the calling function with the error. It
// expands to several statements and needs c in scope, so it cannot be the body of an if without
// braces, and a name works once per scope. The reference points into var_r, which lives until the
// end of that scope.
#define XB_EVAL(var, node)                \
    auto var##_r = eval(node, c);         \
    if (!var##_r) return var##_r.error(); \
    const Value &var = *var##_r

// The longest text an expression may make (the family's own limit).
constexpr double kMaxTextLength = 16777184;

// Evaluates an argument that must be a number. Null counts as 0, so STR(.NULL.) formats a zero;
// INT(), ABS() and SIGN() evaluate their argument themselves in order to pass a null on.
Result<double> numArg(const Expr::Node &n, const Ctx &c, const char *fn)
{
    XB_EVAL(v, n);
    if (v.isNull()) return 0.0;
    if (!isNumeric(v)) return typeError(std::string(fn) + "() expects a number");
    // Lengths and positions come from here: no NaN or infinity goes on.
    if (!std::isfinite(v.num()))
        return makeError(Err::InvalidArgument, std::string(fn) + "() needs a finite number");
    return v.num();
}

// A length argument: 0 and up to the longest text, else error 11.
Result<double> lengthArg(const Expr::Node &n, const Ctx &c, const char *fn)
{
    // Negative lengths become 0 without an error. The upper limit is tested on the double, so
    // callers can cast the result to std::size_t or long.
    auto k = numArg(n, c, fn);
    if (!k) return k.error();
    if (*k > kMaxTextLength)
        return makeError(Err::InvalidArgument, std::string(fn) + "(): the text would be too long");
    return *k < 0 ? 0.0 : *k;
}

// Evaluates an argument that must be text or bytes and returns its text. Null counts as the empty
// text, so TRIM(.NULL.) is empty and not null.
Result<std::string> textArg(const Expr::Node &n, const Ctx &c, const char *fn)
{
    XB_EVAL(v, n);
    if (v.isNull()) return std::string();
    if (!isTextual(v)) return typeError(std::string(fn) + "() expects text");
    return v.str();
}

// Compares a and b: <0, 0, >0; exactText for ==, prefix rule for = on texts.
Result<int> compare(const Value &a, const Value &b, bool prefix)
{
    // With prefix set, only the length of b counts: 'Smith' against 'Smi' gives 0, and an empty b
    // matches any text. A shorter a is read as if filled with blanks, so 'Sm' equals 'Sm  '.
    // Exchanging the operands can therefore change the answer.
    if (isTextual(a) && isTextual(b)) {
        const std::string &x = a.str();
        const std::string &y = b.str();
        if (prefix) {
            // a = b holds when a begins with b (trailing blanks of b beyond a count as matching blanks)
            const std::size_t n = y.size();
            for (std::size_t i = 0; i < n; ++i) {
                // Unsigned, so that bytes above 127 sort after the ASCII letters whatever the
                // signedness of char.
                const unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
                const unsigned char cy = static_cast<unsigned char>(y[i]);
                if (cx != cy) return cx < cy ? -1 : 1;
            }
            return 0;
        }
        // Exact order: the common part decides first, then the shorter text comes first. 'AB' and
        // 'AB ' differ here because of the trailing blank.
        const int r = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        if (r) return r < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    if (isNumeric(a) && isNumeric(b)) {
        // Two currency amounts compare by their 64-bit integers; as doubles, large neighbouring
        // amounts could look equal.
        if (a.kind() == Value::Kind::Currency && b.kind() == Value::Kind::Currency)
            return a.currency().raw == b.currency().raw ? 0 : (a.currency().raw < b.currency().raw ? -1 : 1);
        const double x = a.num(), y = b.num();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // Puts dates and datetimes on one scale, in days. A datetime adds msec / 86400000, so noon is
    // .5, and a date equals the datetime at its midnight.
    auto dayValue = [](const Value &v, double &out) {
        if (v.kind() == Value::Kind::Date) {
            out = v.date().jdn;
            return true;
        }
        if (v.kind() == Value::Kind::DateTime) {
            out = v.dateTime().jdn + v.dateTime().msec / 86400000.0;
            return true;
        }
        return false;
    };
    double x, y;
    if (dayValue(a, x) && dayValue(b, y)) return x == y ? 0 : (x < y ? -1 : 1);
    if (a.kind() == Value::Kind::Logical && b.kind() == Value::Kind::Logical)
        return int(a.logical()) - int(b.logical());
    // A null operand would end here too; BETWEEN(), INLIST() and the comparison operators sort
    // nulls out before they call.
    return typeError("operands of a comparison are of different types");
}

// Backs EMPTY(), ISBLANK() and EVL(). Null is not empty; zero, false, the empty date and a text of
// nothing but white space or NUL bytes are.
bool isEmptyValue(const Value &v)
{
    switch (v.kind()) {
        case Value::Kind::Null:
            return false;
        case Value::Kind::Text:
        case Value::Kind::Bytes:
            // The explicit length 5 is needed to include the NUL, which would end a plain C
            // string.
            return v.str().find_first_not_of(std::string(" \t\r\n\0", 5)) == std::string::npos;
        case Value::Kind::Number:
            return v.num() == 0;
        case Value::Kind::Integer:
            return v.integer() == 0;
        case Value::Kind::Currency:
            return v.currency().raw == 0;
        case Value::Kind::Date:
            return v.date().empty();
        case Value::Kind::DateTime:
            return v.dateTime().empty();
        case Value::Kind::Logical:
            return !v.logical();
    }
    return true;
}

// Fills or cuts a text to exactly n characters; n of 0 or less gives an empty text. A text that is
// too long loses its beginning when padded on the left and its end otherwise. Centring with 5
// missing characters puts 5 / 2 = 2 in front and 3 behind.
std::string pad(const std::string &s, long n, const std::string &fill, int where)  // 0 right,1 left,2 centre
{
    if (n <= 0) return {};
    const std::size_t len = std::size_t(n);
    if (s.size() >= len) return where == 1 ? s.substr(s.size() - len) : s.substr(0, len);
    // An empty fill means blanks; of a longer one only the first character is used.
    const char f = fill.empty() ? ' ' : fill[0];
    const std::size_t missing = len - s.size();
    if (where == 0) return s + std::string(missing, f);
    if (where == 1) return std::string(missing, f) + s;
    const std::size_t leftPad = missing / 2;
    return std::string(leftPad, f) + s + std::string(missing - leftPad, f);
}

// Whole numbers below 1e15 in size are printed without a point, 42 for 42.0. The rest get the
// shortest digits that read back as the same double, so 0.1 stays 0.1.
std::string numberText(double d)
{
    // TRANSFORM() of a number without a picture: as few decimals as needed.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Backs TRANSFORM(), and with an empty picture also TTOC() and the PAD functions for values that
// are not text. A number with a digit picture is returned from inside its case; where s is set
// instead, a picture starting with @! turns it into capitals at the end.
std::string transformText(const Value &v, const std::string &picture)
{
    std::string s;
    switch (v.kind()) {
        case Value::Kind::Null:
            return ".NULL.";
        case Value::Kind::Text:
        case Value::Kind::Bytes:
            s = v.str();
            break;
        case Value::Kind::Number:
        case Value::Kind::Integer:
        case Value::Kind::Currency: {
            if (picture.empty() || picture[0] == '@') {
                s = v.kind() == Value::Kind::Currency ? v.currency().toString() : numberText(v.num());
                break;
            }
            // A numeric picture: 9 and # take digits, ',' groups, '.' the decimal point.
            const auto dot = picture.find('.');
            // The characters after the point give the decimals: 999,999.99 has its point at index
            // 7 of 10, so 10 - 7 - 1 = 2.
            const int decimals = dot == std::string::npos ? 0 : int(picture.size() - dot - 1);
            // Taken from the absolute value; the minus sign is placed further down.
            std::string digits = formatFixed(std::fabs(v.num()), decimals);
            const auto dd = digits.find('.');
            std::string whole = digits.substr(0, dd);
            std::string frac = dd == std::string::npos ? "" : digits.substr(dd + 1);
            const std::string wholePic = picture.substr(0, dot);
            // Filled from the right, then turned round (a long picture stays linear).
            std::string out;
            out.reserve(wholePic.size());
            int wi = static_cast<int>(whole.size()) - 1;
            // Walks picture and digits together from the right. For 1234.5 in 999,999.99 the
            // digits 4, 3 and 2 are placed, then the comma, since a digit is still waiting, then
            // 1; the two places left become blanks, and the result is two blanks and 1,234.50.
            for (int pi = static_cast<int>(wholePic.size()) - 1; pi >= 0; --pi) {
                const char p = wholePic[std::size_t(pi)];
                if (p == '9' || p == '#') {
                    out += wi >= 0 ? whole[std::size_t(wi--)] : ' ';
                } else if (p == ',') {
                    out += wi >= 0 ? ',' : ' ';
                } else {
                    out += p;
                }
            }
            std::reverse(out.begin(), out.end());
            // Digits left over mean that the number does not fit. The whole picture turns to
            // asterisks, so that no cut-off number is shown.
            if (wi >= 0) return std::string(picture.size(), '*');
            if (v.num() < 0) {
                const auto firstDigit = out.find_first_not_of(' ');
                if (firstDigit == 0 || firstDigit == std::string::npos)
                    return std::string(picture.size(), '*');
                // The minus takes the blank right before the first character. Without such a blank
                // there is no room for it, and the test above has already returned asterisks.
                out[firstDigit - 1] = '-';
            }
            if (dot != std::string::npos) out += "." + frac;
            return out;
        }
        case Value::Kind::Date:
            s = formatDtoc(v.date());
            break;
        case Value::Kind::DateTime: {
            const DateTime t = v.dateTime();
            if (t.empty()) return "  /  /       :  :   AM";
            const int secs = t.msec / 1000;
            int h = secs / 3600;
            const char *ampm = h >= 12 ? "PM" : "AM";
            // Twelve-hour clock: hours 0 and 12 both show as 12, told apart by AM and PM. 45296
            // seconds give 12:34:56 PM.
            h = h % 12 == 0 ? 12 : h % 12;
            char buf[40];
            std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d %s", formatDtoc(t.date()).c_str(), h,
                          secs / 60 % 60, secs % 60, ampm);
            return buf;
        }
        case Value::Kind::Logical:
            return v.logical() ? ".T." : ".F.";
    }
    if (picture.rfind("@!", 0) == 0) s = upper(s);
    return s;
}

// Runs one built-in function. Arguments are evaluated inside the cases and not in advance, so
// IIF(), NVL() and EVL() leave the branch they do not need unevaluated, errors in it included.
// call() has checked the argument counts, so mostly the optional arguments alone are tested with
// a.size().
Result<Value> callFunction(const Expr::Node &n, const Ctx &c)
{
    const auto &a = n.args;
    switch (n.fn) {
        case Fn::Upper: {
            XB_EVAL(v, *a[0]);
            if (v.isNull()) return v;
            if (!isTextual(v)) return typeError("UPPER() expects text");
            return Value::text(upper(v.str()));
        }
        case Fn::Lower: {
            auto s = textArg(*a[0], c, "LOWER");
            if (!s) return s.error();
            return Value::text(lower(*s));
        }
        case Fn::Proper: {
            auto s = textArg(*a[0], c, "PROPER");
            if (!s) return s.error();
            std::string r = lower(*s);
            bool start = true;
            for (char &ch : r) {
                if (start && std::isalpha(static_cast<unsigned char>(ch)))
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                // Only a blank starts a new word, so ANN-MARIE LEE becomes Ann-marie Lee.
                start = ch == ' ';
            }
            return Value::text(r);
        }
        case Fn::Trim: {
            auto s = textArg(*a[0], c, "TRIM");
            if (!s) return s.error();
            return Value::text(rtrim(*s));
        }
        case Fn::Ltrim: {
            auto s = textArg(*a[0], c, "LTRIM");
            if (!s) return s.error();
            return Value::text(ltrim(*s));
        }
        case Fn::Alltrim: {
            auto s = textArg(*a[0], c, "ALLTRIM");
            if (!s) return s.error();
            return Value::text(ltrim(rtrim(*s)));
        }
        case Fn::Left:
        case Fn::Right: {
            auto s = textArg(*a[0], c, "LEFT");
            if (!s) return s.error();
            auto k = lengthArg(*a[1], c, "LEFT");
            if (!k) return k.error();
            // Held to the size of the text, so that size() - len for RIGHT() cannot go below zero.
            const std::size_t len = *k <= 0 ? 0 : std::min<std::size_t>(std::size_t(*k), s->size());
            return Value::text(n.fn == Fn::Left ? s->substr(0, len) : s->substr(s->size() - len));
        }
        case Fn::Substr: {
            auto s = textArg(*a[0], c, "SUBSTR");
            if (!s) return s.error();
            auto from = numArg(*a[1], c, "SUBSTR");
            if (!from) return from.error();
            // Positions count from 1. One past the end is let through and yields an empty text;
            // beyond that substr() would throw.
            if (*from < 1 || *from > double(s->size()) + 1) return Value::text({});
            // npos takes everything up to the end when no length is given.
            std::size_t len = std::string::npos;
            if (a.size() > 2) {
                auto l = lengthArg(*a[2], c, "SUBSTR");
                if (!l) return l.error();
                len = *l <= 0 ? 0 : std::size_t(*l);
            }
            return Value::text(s->substr(std::size_t(*from) - 1, len));
        }
        case Fn::Padr:
        case Fn::Padl:
        case Fn::Padc: {
            XB_EVAL(v, *a[0]);
            // Values other than text are padded in their TRANSFORM() form: PADL(5, 3, '0') gives
            // 005.
            const std::string s = isTextual(v) ? v.str() : transformText(v, "");
            auto k = lengthArg(*a[1], c, "PAD");
            if (!k) return k.error();
            std::string fill = " ";
            if (a.size() > 2) {
                auto f = textArg(*a[2], c, "PAD");
                if (!f) return f.error();
                fill = *f;
            }
            return Value::text(pad(s, long(*k), fill, n.fn == Fn::Padr ? 0 : (n.fn == Fn::Padl ? 1 : 2)));
        }
        case Fn::Space: {
            auto k = lengthArg(*a[0], c, "SPACE");
            if (!k) return k.error();
            return Value::text(std::string(*k > 0 ? std::size_t(*k) : 0, ' '));
        }
        case Fn::Replicate: {
            auto s = textArg(*a[0], c, "REPLICATE");
            if (!s) return s.error();
            auto k = lengthArg(*a[1], c, "REPLICATE");
            if (!k) return k.error();
            // Multiplied as doubles and tested before building: REPLICATE('ab', 10000000) would
            // need 20000000 characters and is refused without using memory for them.
            if (*k * double(s->size()) > kMaxTextLength)
                return makeError(Err::InvalidArgument, "REPLICATE(): the text would be too long");
            std::string r;
            for (long i = 0; i < long(*k); ++i) r += *s;
            return Value::text(r);
        }
        case Fn::Str: {
            auto v = numArg(*a[0], c, "STR");
            if (!v) return v.error();
            int len = 10, dec = 0;
            if (a.size() > 1) {
                auto l = numArg(*a[1], c, "STR");
                if (!l) return l.error();
                len = clampedInt(*l, 0, 256);
            }
            if (a.size() > 2) {
                auto d = numArg(*a[2], c, "STR");
                if (!d) return d.error();
                dec = clampedInt(*d, 0, 256);
            }
            if (len > 255) len = 255;
            return Value::text(formatStr(*v, len, dec));
        }
        case Fn::Val: {
            auto s = textArg(*a[0], c, "VAL");
            if (!s) return s.error();
            const std::string t = ltrim(*s);
            // Takes an optional sign, then digits and points from the front: 12abc gives 12, and
            // 1e5 gives 1, because the letter ends the number.
            std::size_t e = 0;
            if (e < t.size() && (t[e] == '-' || t[e] == '+')) ++e;
            while (e < t.size() && (std::isdigit(static_cast<unsigned char>(t[e])) || t[e] == '.')) ++e;
            double d = 0;
            std::string num = t.substr(0, e);
            // from_chars() accepts a minus but no plus.
            if (!num.empty() && num[0] == '+') num.erase(0, 1);
            // On failure d is not written, so a text without a number gives 0.
            std::from_chars(num.data(), num.data() + num.size(), d);
            return Value::number(d);
        }
        case Fn::Dtos: {
            XB_EVAL(v, *a[0]);
            Date d;
            if (v.asDate(d)) return Value::text(d.dtos());
            // Eight blanks keep the width of YYYYMMDD, so texts joined from several values stay
            // aligned.
            if (v.isNull()) return Value::text(std::string(8, ' '));
            return typeError("DTOS() expects a date");
        }
        case Fn::Dtoc: {
            XB_EVAL(v, *a[0]);
            Date d;
            // For null, d stays at its default, the empty date, and is formatted as such.
            if (!v.asDate(d) && !v.isNull()) return typeError("DTOC() expects a date");
            if (a.size() > 1) return Value::text(d.dtos());  // DTOC(d, 1): YYYYMMDD
            return Value::text(formatDtoc(d));
        }
        case Fn::Ttoc: {
            XB_EVAL(v, *a[0]);
            DateTime t;
            // A date counts as midnight; for null, t keeps its default.
            if (v.kind() == Value::Kind::DateTime)
                t = v.dateTime();
            else if (v.kind() == Value::Kind::Date)
                t = DateTime{v.date().jdn, 0};
            else if (!v.isNull())
                return typeError("TTOC() expects a datetime");
            if (a.size() > 1) {
                // TTOC(t, 1): YYYYMMDDHHMMSS
                if (t.empty()) return Value::text(std::string(14, ' '));
                const int s = t.msec / 1000;
                char buf[24];
                std::snprintf(buf, sizeof buf, "%s%02d%02d%02d", t.date().dtos().c_str(), s / 3600,
                              s / 60 % 60, s % 60);
                return Value::text(buf);
            }
            return Value::text(transformText(Value::dateTime(t), ""));
        }
        case Fn::Ctod: {
            auto s = textArg(*a[0], c, "CTOD");
            if (!s) return s.error();
            int m = 0, d = 0, y = 0;
            // Reads month, day and year in this order. Fewer than three numbers give the empty
            // date and no error.
            if (std::sscanf(s->c_str(), "%d/%d/%d", &m, &d, &y) != 3) return Value::date({});
            // Two-digit years: 0 to 49 mean 2000 to 2049, 50 to 99 mean 1950 to 1999.
            if (y < 100) y += y < 50 ? 2000 : 1900;
            return Value::date(Date::fromYmd(y, m, d));
        }
        case Fn::Date: {
            if (a.empty()) return Value::date(now().date());
            // kFunctions can only state a range, 0 to 3, so 1 and 2 arguments are caught here.
            if (a.size() != 3) return makeError(Err::InvalidArgument, "DATE() takes 0 or 3 arguments");
            double p[3];
            for (int i = 0; i < 3; ++i) {
                auto v = numArg(*a[std::size_t(i)], c, "DATE");
                if (!v) return v.error();
                p[i] = *v;
            }
            // Parts out of range give the empty date, as an impossible day does.
            auto part = [&](int i) { return clampedInt(p[i], -1, 100000); };
            return Value::date(Date::fromYmd(part(0), part(1), part(2)));
        }
        case Fn::Datetime: {
            if (a.empty()) return Value::dateTime(now());
            // Parts not given stay 0, so DATETIME(2024, 3, 5) is midnight.
            double p[6] = {0, 0, 0, 0, 0, 0};
            for (std::size_t i = 0; i < a.size(); ++i) {
                auto v = numArg(*a[i], c, "DATETIME");
                if (!v) return v.error();
                p[i] = *v;
            }
            auto part = [&](int i) { return clampedInt(p[i], -1, 100000); };
            return Value::dateTime(DateTime::fromParts(part(0), part(1), part(2), part(3), part(4), part(5)));
        }
        case Fn::Ttod: {
            XB_EVAL(v, *a[0]);
            if (v.kind() == Value::Kind::DateTime) return Value::date(v.dateTime().date());
            if (v.kind() == Value::Kind::Date) return v;
            return typeError("TTOD() expects a datetime");
        }
        case Fn::Dtot: {
            XB_EVAL(v, *a[0]);
            if (v.kind() == Value::Kind::Date) return Value::dateTime(DateTime{v.date().jdn, 0});
            if (v.kind() == Value::Kind::DateTime) return v;
            return typeError("DTOT() expects a date");
        }
        case Fn::Year:
        case Fn::Month:
        case Fn::Day: {
            XB_EVAL(v, *a[0]);
            Date d;
            if (!v.asDate(d)) return typeError("YEAR()/MONTH()/DAY() expect a date");
            int y, m, dd;
            d.toYmd(y, m, dd);
            return Value::number(n.fn == Fn::Year ? y : (n.fn == Fn::Month ? m : dd));
        }
        case Fn::Empty: {
            XB_EVAL(v, *a[0]);
            return Value::logical(isEmptyValue(v));
        }
        case Fn::Isblank: {
            XB_EVAL(v, *a[0]);
            return Value::logical(!v.isNull() && isEmptyValue(v));
        }
        case Fn::Iif: {
            XB_EVAL(cond, *a[0]);
            if (cond.kind() != Value::Kind::Logical && !cond.isNull())
                return typeError("IIF() expects a condition");
            // A null condition counts as false and takes the third argument. Only the chosen
            // argument is evaluated.
            return eval(*a[cond.kind() == Value::Kind::Logical && cond.logical() ? 1 : 2], c);
        }
        case Fn::Deleted:
            return Value::logical(c.table.deleted());
        case Fn::Recno:
            return Value::number(c.table.recno());
        case Fn::Reccount:
            return Value::number(c.table.recordCount());
        case Fn::Len: {
            XB_EVAL(v, *a[0]);
            if (v.isNull()) return Value::null();
            if (!isTextual(v)) return typeError("LEN() expects text");
            // Counts bytes, trailing blanks included.
            return Value::number(double(v.str().size()));
        }
        case Fn::At:
        case Fn::Atc:
        case Fn::Rat: {
            auto needle = textArg(*a[0], c, "AT");
            if (!needle) return needle.error();
            auto hay = textArg(*a[1], c, "AT");
            if (!hay) return hay.error();
            std::string x = *needle, y = *hay;
            if (n.fn == Fn::Atc) {
                x = upper(x);
                y = upper(y);
            }
            // An empty search text counts as not found; find() would report a match at the start.
            if (x.empty()) return Value::number(0);
            if (n.fn == Fn::Rat) {
                // RAT() searches from the end but still counts the position from the left.
                const auto p = y.rfind(x);
                return Value::number(p == std::string::npos ? 0 : double(p + 1));
            }
            long occurrence = 1;
            if (a.size() > 2) {
                auto o = numArg(*a[2], c, "AT");
                if (!o) return o.error();
                occurrence = clampedInt(*o, 0, std::numeric_limits<int>::max());
            }
            std::size_t p = std::string::npos, from = 0;
            for (long i = 0; i < occurrence; ++i) {
                p = y.find(x, from);
                if (p == std::string::npos) break;
                // Going on one byte after the last match lets matches overlap: the second 'aa' in
                // 'aaa' is at position 2. An occurrence of 0 runs no round and gives 0.
                from = p + 1;
            }
            return Value::number(p == std::string::npos ? 0 : double(p + 1));
        }
        case Fn::Occurs: {
            auto needle = textArg(*a[0], c, "OCCURS");
            if (!needle) return needle.error();
            auto hay = textArg(*a[1], c, "OCCURS");
            if (!hay) return hay.error();
            if (needle->empty()) return Value::number(0);
            double count = 0;
            // Matches may overlap here as in AT(): 'aa' occurs twice in 'aaa'.
            for (std::size_t p = hay->find(*needle); p != std::string::npos; p = hay->find(*needle, p + 1))
                ++count;
            return Value::number(count);
        }
        case Fn::Transform: {
            XB_EVAL(v, *a[0]);
            std::string picture;
            if (a.size() > 1) {
                auto p = textArg(*a[1], c, "TRANSFORM");
                if (!p) return p.error();
                picture = *p;
            }
            return Value::text(transformText(v, picture));
        }
        case Fn::Isnull: {
            XB_EVAL(v, *a[0]);
            return Value::logical(v.isNull());
        }
        case Fn::Nvl: {
            XB_EVAL(v, *a[0]);
            if (!v.isNull()) return v;
            return eval(*a[1], c);
        }
        case Fn::Evl: {
            XB_EVAL(v, *a[0]);
            if (!v.isNull() && !isEmptyValue(v)) return v;
            return eval(*a[1], c);
        }
        case Fn::Int:
        case Fn::Abs:
        case Fn::Sign: {
            XB_EVAL(v, *a[0]);
            if (v.isNull()) return v;
            if (!isNumeric(v)) return typeError("a number is expected");
            // Currency keeps its kind and exactness under ABS() and INT(); SIGN() goes on to the
            // plain number.
            if (v.kind() == Value::Kind::Currency) {
                const std::int64_t r = v.currency().raw;
                if (n.fn == Fn::Abs) return Value::currency(Currency{r < 0 ? -r : r});
                // raw counts ten-thousandths. Integer division cuts towards zero, so -1.5, held as
                // -15000, gives -10000, which is -1.
                if (n.fn == Fn::Int) return Value::currency(Currency{r / 10000 * 10000});
            }
            const double d = v.num();
            if (n.fn == Fn::Int) return Value::number(std::trunc(d));
            if (n.fn == Fn::Abs) return Value::number(std::fabs(d));
            return Value::number(d > 0 ? 1 : (d < 0 ? -1 : 0));
        }
        case Fn::Round: {
            auto v = numArg(*a[0], c, "ROUND");
            if (!v) return v.error();
            auto d = numArg(*a[1], c, "ROUND");
            if (!d) return d.error();
            // The number of digits is brought into -308 to 400 before the cast, so any finite
            // argument can be passed.
            return Value::number(roundHalfAway(*v, clampedInt(*d, -308, 400)));
        }
        case Fn::Mod: {
            auto x = numArg(*a[0], c, "MOD");
            if (!x) return x.error();
            auto y = numArg(*a[1], c, "MOD");
            if (!y) return y.error();
            if (*y == 0) return makeError(Err::InvalidArgument, "MOD() by zero");
            // fmod() takes the sign of the dividend: MOD(-7, 3) first gives -1, and adding the
            // divisor makes it 2.
            double r = std::fmod(*x, *y);
            if (r != 0 && ((r < 0) != (*y < 0))) r += *y;  // the result takes the divisor's sign
            return Value::number(r);
        }
        case Fn::Max:
        case Fn::Min: {
            // best starts as the first argument and is replaced only by a strictly greater or
            // smaller one, so the first of equal values is returned. The result keeps the kind of
            // the argument chosen.
            auto best = eval(*a[0], c);
            if (!best) return best;
            for (std::size_t i = 1; i < a.size(); ++i) {
                XB_EVAL(v, *a[i]);
                auto cmp = compare(v, *best, false);
                if (!cmp) return cmp.error();
                if ((n.fn == Fn::Max && *cmp > 0) || (n.fn == Fn::Min && *cmp < 0)) best = v;
            }
            return best;
        }
        case Fn::Between: {
            XB_EVAL(v, *a[0]);
            XB_EVAL(lo, *a[1]);
            XB_EVAL(hi, *a[2]);
            // One null among the three makes the answer null, so all of them are evaluated first.
            if (v.isNull() || lo.isNull() || hi.isNull()) return Value::null();
            // Both comparisons run, so a bound of the wrong type is an error even when the other
            // one already excludes the value. The ends belong to the range.
            auto c1 = compare(v, lo, false);
            if (!c1) return c1.error();
            auto c2 = compare(v, hi, false);
            if (!c2) return c2.error();
            return Value::logical(*c1 >= 0 && *c2 <= 0);
        }
        case Fn::Inlist: {
            XB_EVAL(v, *a[0]);
            if (v.isNull()) return Value::null();
            for (std::size_t i = 1; i < a.size(); ++i) {
                XB_EVAL(x, *a[i]);
                // Null entries are skipped, not matched. The search ends at the first match, so
                // later entries are neither evaluated nor checked for their type.
                if (x.isNull()) continue;
                // Exact comparison, not the prefix rule of =: INLIST('Smith', 'Smi') is false.
                auto cmp = compare(v, x, false);
                if (!cmp) return cmp.error();
                if (*cmp == 0) return Value::logical(true);
            }
            return Value::logical(false);
        }
        case Fn::Soundex: {
            auto s = textArg(*a[0], c, "SOUNDEX");
            if (!s) return s.error();
            return Value::text(soundex(*s));
        }
        case Fn::Chr: {
            auto v = numArg(*a[0], c, "CHR");
            if (!v) return v.error();
            // Tested before the cast, so that the number fits one byte.
            if (*v < 0 || *v > 255) return makeError(Err::InvalidArgument, "CHR() takes 0 to 255");
            return Value::text(std::string(1, static_cast<char>(int(*v))));
        }
        case Fn::Asc: {
            auto s = textArg(*a[0], c, "ASC");
            if (!s) return s.error();
            // Read as unsigned, so bytes above 127 give 128 to 255 and not negative numbers.
            return Value::number(s->empty() ? 0 : static_cast<unsigned char>((*s)[0]));
        }
        case Fn::Strtran: {
            auto s = textArg(*a[0], c, "STRTRAN");
            if (!s) return s.error();
            auto from = textArg(*a[1], c, "STRTRAN");
            if (!from) return from.error();
            std::string to;
            if (a.size() > 2) {
                auto t = textArg(*a[2], c, "STRTRAN");
                if (!t) return t.error();
                to = *t;
            }
            // An empty search text would match at p without moving it, and the loop below would
            // not get on.
            if (from->empty()) return Value::text(*s);
            std::string r;
            std::size_t p = 0;
            // p is the end of the last match: the gap before the next one is copied, then the
            // replacement. Inserted text is not searched again, and matches do not overlap:
            // changing 'aa' to 'b' in 'aaa' gives 'ba'.
            for (std::size_t q = s->find(*from); q != std::string::npos; q = s->find(*from, p)) {
                if (double(r.size()) + double(q - p) + double(to.size()) > kMaxTextLength)
                    return makeError(Err::InvalidArgument, "STRTRAN(): the text would be too long");
                r.append(*s, p, q - p);
                r += to;
                p = q + from->size();
            }
            r.append(*s, p, std::string::npos);
            return Value::text(r);
        }
    }
    return makeError(Err::InvalidArgument, "function not available");
}

// Chooses the operation from the kinds of both operands, in this order: null, texts, dates,
// datetimes, currency, plain numbers. Currency has to come before the plain numbers, since it
// would otherwise be added as a double and lose its exactness.
Result<Value> arithmetic(char op, const Value &x, const Value &y)
{
    if (x.isNull() || y.isNull()) return Value::null();
    if ((op == '+' || op == '-') && isTextual(x) && isTextual(y) &&
        double(x.str().size()) + double(y.str().size()) > kMaxTextLength)
        return makeError(Err::InvalidArgument, "the text would be too long");
    if (op == '+' && isTextual(x) && isTextual(y)) return Value::text(x.str() + y.str());
    if (op == '-' && isTextual(x) && isTextual(y)) {
        // Trailing blanks of the left side move to the end of the result.
        const std::string l = rtrim(x.str());
        // 'AB  ' - 'CD' gives 'ABCD' and two blanks, so the length is that of both texts together.
        return Value::text(l + y.str() + std::string(x.str().size() - l.size(), ' '));
    }
    // Date arithmetic: date +/- days, date - date. Days and seconds are held to
    // what a calendar can hold before anything is added.
    const auto overflow = [](const char *what) { return makeError(Err::NumericOverflow, what); };
    if (x.kind() == Value::Kind::Date && isNumeric(y) && (op == '+' || op == '-')) {
        // The empty date stays empty whatever number is added.
        if (x.date().empty()) return x;
        if (!std::isfinite(y.num()) || std::fabs(y.num()) > 1e7) return overflow("date arithmetic");
        // Days are rounded to whole ones: 1.5 adds 2. The limit of 1e7 before it makes the cast to
        // int fit.
        const int days = int(std::llround(y.num()));
        const std::int64_t jdn = std::int64_t(x.date().jdn) + (op == '+' ? days : -days);
        if (jdn < 1 || jdn > 9999999) return overflow("date arithmetic");
        return Value::date(Date{std::int32_t(jdn)});
    }
    // Number plus date is the same sum with the operands exchanged.
    if (isNumeric(x) && y.kind() == Value::Kind::Date && op == '+') return arithmetic('+', y, x);
    if (x.kind() == Value::Kind::Date && y.kind() == Value::Kind::Date && op == '-')
        return Value::number(x.date().jdn - y.date().jdn);
    if (x.kind() == Value::Kind::DateTime && isNumeric(y) && (op == '+' || op == '-')) {
        if (!std::isfinite(y.num()) || std::fabs(y.num()) > 1e12) return overflow("datetime arithmetic");
        // Works in milliseconds from day 0, with the number taken as seconds to three decimals. At
        // most 1e12 seconds make 1e15 milliseconds, far inside 64 bits.
        const std::int64_t ms = std::int64_t(x.dateTime().jdn) * 86400000 + x.dateTime().msec +
                                std::llround(y.num() * 1000) * (op == '+' ? 1 : -1);
        // Fewer milliseconds than one day holds would mean day 0 or earlier. The allowed days are
        // 1 to 9999999, as for dates.
        if (ms < 86400000 || ms / 86400000 > 9999999) return overflow("datetime arithmetic");
        return Value::dateTime(DateTime{std::int32_t(ms / 86400000), std::int32_t(ms % 86400000)});
    }
    if (x.kind() == Value::Kind::DateTime && y.kind() == Value::Kind::DateTime && op == '-') {
        const std::int64_t a = std::int64_t(x.dateTime().jdn) * 86400000 + x.dateTime().msec;
        const std::int64_t b = std::int64_t(y.dateTime().jdn) * 86400000 + y.dateTime().msec;
        // The difference is in seconds, with milliseconds as the fraction.
        return Value::number(double(a - b) / 1000.0);
    }
    if (!isNumeric(x) || !isNumeric(y))
        return typeError(std::string("operator ") + op + " on these operands");
    // Currency stays exact under addition and subtraction; the other operand is
    // taken to four decimals.
    const bool cx = x.kind() == Value::Kind::Currency, cy = y.kind() == Value::Kind::Currency;
    // Only sums and differences stay exact; a product or quotient with currency goes on as a
    // double and gives a plain number.
    if ((cx || cy) && (op == '+' || op == '-')) {
        // Exact in 64 bits, or error 39: nothing wraps around.
        auto raw = [](const Value &v, std::int64_t &out) -> bool {
            if (v.kind() == Value::Kind::Currency) return out = v.currency().raw, true;
            // In ten-thousandths, so the integer 3 becomes 30000.
            if (v.kind() == Value::Kind::Integer) return out = std::int64_t(v.integer()) * 10000, true;
            const double d = roundHalfAway(v.num(), 4) * 10000.0;
            // The limit lies just below the 64-bit maximum of about 9.22e18, so llround() stays
            // within its range.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return false;
            return out = std::llround(d), true;
        };
        std::int64_t a = 0, b = 0, r = 0;
        if (!raw(x, a) || !raw(y, b) ||
            (op == '+' ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r)))
            return overflow("currency arithmetic");
        return Value::currency(Currency{r});
    }
    const double a = x.num(), b = y.num();
    switch (op) {
        case '+':
            return Value::number(a + b);
        case '-':
            return Value::number(a - b);
        case '*':
            return Value::number(a * b);
        case '/':
            // Caught here, since a division of doubles would give infinity or NaN without an
            // error.
            if (b == 0) return makeError(Err::InvalidArgument, "division by zero");
            return Value::number(a / b);
        case '%': {
            if (b == 0) return makeError(Err::InvalidArgument, "division by zero");
            double r = std::fmod(a, b);
            // As in MOD(), the remainder takes the divisor's sign: 7 % -3 is first 1, then 1 - 3 =
            // -2.
            if (r != 0 && ((r < 0) != (b < 0))) r += b;
            return Value::number(r);
        }
        case '^':
            return Value::number(std::pow(a, b));
    }
    return typeError("operator");
}

// Walks the tree recursively; the parser's depth limit bounds the recursion. Fields are read from
// the record where their table stands, so the caller positions the tables beforehand.
Result<Value> eval(const Expr::Node &n, const Ctx &c)
{
    using K = Expr::Node::Kind;
    switch (n.kind) {
        case K::Const:
            return n.constant;
        case K::Field:
            return c.table.get(n.field);
        case K::AliasField:
            // Past the end there is no record to read. The field's blank value takes its place,
            // which keeps the type right for the rest of the expression.
            return n.alias->eof() ? Result<Value>(blankValue(n.alias->field(n.field).spec))
                                  : n.alias->get(n.field);
        case K::Param: {
            if (c.params) {
                auto it = c.params->find(n.name);
                if (it != c.params->end()) return it->second;
            }
            // Found out only here, since parameters may be set after parsing.
            return makeError(Err::InvalidArgument, "parameter ?" + n.name + " has no value");
        }
        case K::Neg: {
            XB_EVAL(v, *n.args[0]);
            if (v.isNull()) return v;
            if (v.kind() == Value::Kind::Currency) {
                // The most negative amount has no positive counterpart in 64 bits.
                if (v.currency().raw == std::numeric_limits<std::int64_t>::min())
                    return makeError(Err::NumericOverflow, "currency arithmetic");
                return Value::currency(Currency{-v.currency().raw});
            }
            if (!isNumeric(v)) return typeError("minus sign on a non-number");
            // An integer turns into a plain number here, so even the most negative one has room
            // for its counterpart.
            return Value::number(-v.num());
        }
        case K::Not: {
            XB_EVAL(v, *n.args[0]);
            if (v.isNull()) return v;
            if (v.kind() != Value::Kind::Logical) return typeError(".NOT. on a non-logical value");
            return Value::logical(!v.logical());
        }
        case K::And:
        case K::Or: {
            XB_EVAL(l, *n.args[0]);
            if (!l.isNull() && l.kind() != Value::Kind::Logical)
                return typeError(".AND./.OR. on a non-logical value");
            // short circuit
            if (l.kind() == Value::Kind::Logical && l.logical() == (n.kind == K::Or)) return l;
            // Reached only if the left side did not decide: it is null, true under AND or false
            // under OR. Errors and wrong types on the right therefore go unnoticed when the left
            // side decides.
            XB_EVAL(r, *n.args[1]);
            if (!r.isNull() && r.kind() != Value::Kind::Logical)
                return typeError(".AND./.OR. on a non-logical value");
            if (l.isNull() || r.isNull()) {
                // Three-valued logic: null AND false is false and null OR true is true, because
                // the null could not change the outcome. In the other cases a null makes the
                // result null.
                if (r.kind() == Value::Kind::Logical && r.logical() == (n.kind == K::Or)) return r;
                return Value::null();
            }
            // The left side was neutral, so the right side is the answer.
            return r;
        }
        case K::Binary: {
            // A character field against a text constant, the commonest condition
            // of all, compares the record's bytes where they are (no copy): the
            // same rules as compare() below.
            if (n.args[0]->kind == K::Field && n.args[1]->kind == K::Const &&
                n.args[1]->constant.kind() == Value::Kind::Text && !c.table.eof()) {
                const FieldInfo &f = c.table.field(n.args[0]->field);
                const std::string &rec = c.table.rawRecord();
                // Needs a field without a null bit and with its bytes wholly inside the record;
                // otherwise the general way below is taken.
                if (f.spec.type == FieldType::Character && f.nullBit < 0 &&
                    f.offset + std::size_t(f.spec.length) <= rec.size()) {
                    // The view covers the full width of the field, filling blanks included. Under
                    // == a five-byte field with 'AB' does not equal 'AB', as the sizes 5 and 2
                    // differ.
                    const std::string_view x(rec.data() + f.offset, std::size_t(f.spec.length));
                    const std::string &y = n.args[1]->constant.str();
                    int cmp = 0;
                    bool handled = true;
                    // These two follow the prefix rule; the others compare exactly. A change to
                    // the text rules in compare() has to be repeated here, or a condition on a
                    // plain field would follow other rules than one on a computed text.
                    if (n.op == '=' || n.op == 'N') {
                        for (std::size_t i = 0; i < y.size() && cmp == 0; ++i) {
                            const unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
                            const unsigned char cy = static_cast<unsigned char>(y[i]);
                            if (cx != cy) cmp = cx < cy ? -1 : 1;
                        }
                    } else if (n.op == 'E' || n.op == '<' || n.op == 'L' || n.op == '>' || n.op == 'G') {
                        const int r = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
                        cmp = r                      ? (r < 0 ? -1 : 1)
                              : x.size() == y.size() ? 0
                                                     : (x.size() < y.size() ? -1 : 1);
                    } else {
                        // Arithmetic and $ go on to the general code below.
                        handled = false;
                    }
                    if (handled) {
                        switch (n.op) {
                            case '=':
                            case 'E':
                                return Value::logical(cmp == 0);
                            case 'N':
                                return Value::logical(cmp != 0);
                            case '<':
                                return Value::logical(cmp < 0);
                            case 'L':
                                return Value::logical(cmp <= 0);
                            case '>':
                                return Value::logical(cmp > 0);
                            case 'G':
                                return Value::logical(cmp >= 0);
                        }
                    }
                }
            }
            XB_EVAL(l, *n.args[0]);
            XB_EVAL(r, *n.args[1]);
            switch (n.op) {
                case '+':
                case '-':
                case '*':
                case '/':
                case '%':
                case '^':
                    return arithmetic(n.op, l, r);
                case '$': {
                    if (l.isNull() || r.isNull()) return Value::null();
                    if (!isTextual(l) || !isTextual(r)) return typeError("$ needs texts");
                    // Asks whether the left text occurs in the right one; an empty left text gives
                    // true.
                    return Value::logical(r.str().find(l.str()) != std::string::npos);
                }
                default:
                    break;
            }
            // A comparison with null is neither true nor false; test() later takes the null as
            // false.
            if (l.isNull() || r.isNull()) return Value::null();
            // Only = and its negation use the prefix rule; == and the orderings compare whole
            // texts.
            auto cmp = compare(l, r, n.op == '=' || n.op == 'N');
            if (!cmp) return cmp.error();
            switch (n.op) {
                case '=':
                    return Value::logical(*cmp == 0);
                case 'E':
                    return Value::logical(*cmp == 0);
                case 'N':
                    return Value::logical(*cmp != 0);
                case '<':
                    return Value::logical(*cmp < 0);
                case 'L':
                    return Value::logical(*cmp <= 0);
                case '>':
                    return Value::logical(*cmp > 0);
                case 'G':
                    return Value::logical(*cmp >= 0);
            }
            return typeError("operator");
        }
        case K::Func:
            return callFunction(n, c);
    }
    return typeError("expression");
}

}  // namespace

// The map exists from the start, so setParam() can write to it without a test.
Expr::Expr() : params_(std::make_shared<std::map<std::string, Value>>()) {}
Expr::~Expr() = default;
// A moved-from Expr has given up its parameter map as well as its tree; assign to it before
// copying it or calling setParam() on it.
Expr::Expr(Expr &&) noexcept = default;
Expr &Expr::operator=(Expr &&) noexcept = default;

// The tree is shared, as it does not change after parsing, but the parameter map is duplicated:
// setting a parameter on one copy must not change another.
Expr::Expr(const Expr &o)
    : text_(o.text_),
      root_(o.root_),
      params_(std::make_shared<std::map<std::string, Value>>(*o.params_)),
      fields_(o.fields_),
      onlyFields_(o.onlyFields_)
{
}

Expr &Expr::operator=(const Expr &o)
{
    if (this != &o) {
        text_ = o.text_;
        root_ = o.root_;
        // A new map here too; assigning the pointer would tie both objects to one set of
        // parameters.
        params_ = std::make_shared<std::map<std::string, Value>>(*o.params_);
        fields_ = o.fields_;
        onlyFields_ = o.onlyFields_;
    }
    return *this;
}

// Parses text for one table and takes over what the parser learned about it. The result holds
// field numbers and pointers to aliased tables but none of the parser's references, so the text
// and the resolver may go away afterwards.
Result<Expr> Expr::parse(std::string_view text, const Table &table, const AliasResolver &aliases)
{
    Parser p(text, table, aliases);
    auto root = p.parseAll();
    if (!root) return root.error();
    Expr e;
    e.text_ = std::string(text);
    e.root_ = *root;
    e.fields_ = p.fields;
    e.onlyFields_ = p.onlyFields;
    return e;
}

// Evaluates against the table's current record. The table must have the field layout of the one
// used for parsing, since the tree knows fields by number only.
Result<Value> Expr::eval(Table &table) const
{
    // A default-constructed Expr has no tree.
    if (!root_) return makeError(Err::InvalidArgument, "empty expression");
    Ctx c{table, params_.get()};
    // Qualified, because a plain eval() would find this member and not the function above.
    return xbase::eval(*root_, c);
}

// Evaluates a condition. Null counts as not met, so the answer is true, false or an error; a
// number or text is refused and not read as a truth value.
Result<bool> Expr::test(Table &table) const
{
    auto v = eval(table);
    if (!v) return v.error();
    if (v->isNull()) return false;
    if (v->kind() != Value::Kind::Logical)
        return makeError(Err::TypeMismatch, "condition \"" + text_ + "\" is not logical");
    return v->logical();
}

namespace {

// Compares two trees node by node. Function names were resolved in parsing, so TRIM(name) and
// RTRIM(name) are the same. The order of operands does matter: a + b and b + a count as different.
bool sameTree(const Expr::Node &a, const Expr::Node &b)
{
    using K = Expr::Node::Kind;
    // Equal argument counts also allow the loop at the end to index both lists.
    if (a.kind != b.kind || a.args.size() != b.args.size()) return false;
    switch (a.kind) {
        case K::Const:
            if (a.constant.kind() != b.constant.kind() || a.constant.isNull() != b.constant.isNull())
                return false;
            if (a.constant.isNull()) break;
            if (a.constant.kind() == Value::Kind::Text) {
                if (a.constant.str() != b.constant.str()) return false;
            } else if (a.constant.kind() == Value::Kind::Logical) {
                if (a.constant.logical() != b.constant.logical()) return false;
            } else if (a.constant.num() != b.constant.num()) {
                return false;
            }
            break;
        case K::Field:
            if (a.field != b.field) return false;
            break;
        case K::AliasField:
        case K::Param:
            return false;  // read from elsewhere: never an index's own
        case K::Binary:
            if (a.op != b.op) return false;
            break;
        case K::Func:
            if (a.fn != b.fn) return false;
            break;
        default:
            break;
    }
    for (std::size_t i = 0; i < a.args.size(); ++i)
        if (!sameTree(*a.args[i], *b.args[i])) return false;
    return true;
}

// Whether a part reads no field and no other table: its value is the same on every record.
bool constantPart(const Expr::Node &n)
{
    using K = Expr::Node::Kind;
    if (n.kind == K::Field || n.kind == K::AliasField) return false;
    // These can give another value from record to record or from one moment to the next. DATE()
    // and DATETIME() are ruled out even with arguments, since the test looks at the function only.
    // A parameter passes, as its value does not depend on the record.
    if (n.kind == K::Func && (n.fn == Fn::Deleted || n.fn == Fn::Recno || n.fn == Fn::Reccount ||
                              n.fn == Fn::Date || n.fn == Fn::Datetime))
        return false;
    for (const auto &a : n.args)
        if (!constantPart(*a)) return false;
    return true;
}

}  // namespace

// Breaks a condition into tests that must all hold and returns those that set a non-constant part
// against a constant. It works down AND nodes only; under OR or NOT a single test need not hold,
// so such parts are left out. An empty list thus means that no bound was found, not that all
// records match.
std::vector<Expr::Bound> Expr::bounds(Table &table) const
{
    std::vector<Bound> out;
    if (!root_) return out;
    using K = Node::Kind;
    // A constant part never reads the table it is evaluated on.
    auto constant = [&](const Node &n, Value &v) {
        if (!constantPart(n)) return false;
        Ctx c{table, params_.get()};
        auto r = xbase::eval(n, c);
        // A constant that fails to evaluate or is null gives no bound rather than an error.
        if (!r || r->isNull()) return false;
        v = *r;
        return true;
    };
    // A stack instead of recursion. The last part comes off first, so a AND b yields the bound of
    // b before that of a.
    std::vector<const Node *> parts{root_.get()};
    while (!parts.empty()) {
        const Node *n = parts.back();
        parts.pop_back();
        if (n->kind == K::And) {
            for (const auto &a : n->args) parts.push_back(a.get());
            continue;
        }
        // N is absent because "not equal" confines a value to no range, and $ is no ordering
        // either.
        if (n->kind == K::Binary && n->args.size() == 2 &&
            (n->op == '=' || n->op == 'E' || n->op == '<' || n->op == 'L' || n->op == '>' || n->op == 'G')) {
            Bound b;
            // The constant is stored in b.low only on success, so a failed first attempt leaves it
            // untouched for the second one.
            if (!constantPart(*n->args[0]) && constant(*n->args[1], b.low)) {
                // Points into this expression's tree, so it is valid only as long as an Expr
                // sharing that tree exists.
                b.side = n->args[0].get();
                b.op = n->op;
            } else if (!constantPart(*n->args[1]) && constant(*n->args[0], b.low)) {
                // 5 < value reads as value > 5.
                static const char flipped[][2] = {{'<', '>'}, {'>', '<'}, {'L', 'G'},
                                                  {'G', 'L'}, {'=', '='}, {'E', 'E'}};
                b.side = n->args[1].get();
                for (const auto &f : flipped)
                    if (f[0] == n->op) b.op = f[1];
            }
            // side is still null if neither arrangement fitted, for instance when two fields are
            // compared with each other.
            if (b.side) out.push_back(b);
            continue;
        }
        if (n->kind == K::Func && n->fn == Fn::Between && n->args.size() == 3) {
            Bound b;
            // Both ends must be constant; if one cannot be used, the whole BETWEEN() is passed
            // over.
            if (!constantPart(*n->args[0]) && constant(*n->args[1], b.low) && constant(*n->args[2], b.high)) {
                b.side = n->args[0].get();
                b.op = 'B';
                out.push_back(b);
            }
        }
    }
    return out;
}

// Asks whether the whole of this expression equals a part of another, such as the side of a Bound.
// An empty expression equals nothing.
bool Expr::sameAs(const Node &part) const
{
    return root_ && sameTree(*root_, part);
}

// True when this expression is UPPER() applied to exactly the given part: UPPER(name) answers true
// for name, but not for TRIM(name).
bool Expr::upperOf(const Node &part) const
{
    return root_ && root_->kind == Node::Kind::Func && root_->fn == Fn::Upper && root_->args.size() == 1 &&
           sameTree(*root_->args[0], part);
}

// Stores or replaces a value under the upper-case name, which is how Param nodes look it up. The
// name is not checked against the expression, so one that it does not use is accepted and has no
// effect.
Status Expr::setParam(const std::string &name, Value value)
{
    (*params_)[upper(name)] = std::move(value);
    return {};
}

// Settled while parsing; setting parameters later does not change the answer.
bool Expr::dependsOnlyOnFields() const
{
    return onlyFields_;
}
// Lists fields of the expression's own table only; those read through another table's alias are
// not included.
const std::vector<int> &Expr::fieldsRead() const
{
    return fields_;
}

}  // namespace xbase
