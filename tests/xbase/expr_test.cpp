// The expression language: results, the family's comparison rules, errors, parameters.
#include "test_util.h"

using namespace xbase;
using namespace xbtest;

namespace {

// Gives each test its own table with one record, which stays current after the append, so field
// names in an expression read known values. The clock is fixed as well, which makes DATE() and
// DATETIME() repeatable.
class ExprTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createTable(dir / "t.dbf",
                    "name C(10), id N(9,0), price Y, born D, ok L, note M, n I, nl N(5,0) NULL");
        t = openTable(dir / "t.dbf");
        ASSERT_OK(t->append({{0, text("Vase")},
                             {1, num(42)},
                             {2, money("12.5")},
                             {3, Value::date(Date::fromYmd(2024, 1, 15))},
                             {4, Value::logical(true)},
                             {5, text("long text")},
                             {6, Value::integer(-7)},
                             {7, Value::null()}}));
        setExprClock([] { return DateTime::fromParts(2026, 12, 13, 9, 30, 0); });
    }
    // The clock is set outside the fixture object, so it has to be reset here or the fixed time
    // would carry over into later tests.
    void TearDown() override { setExprClock(nullptr); }

    // Parses against the table and evaluates on its current record. A failure at either stage is
    // recorded with the expression's text and yields an empty Value, so a loop over many cases
    // carries on and reports each bad one.
    Value eval(const std::string &text)
    {
        auto e = Expr::parse(text, *t);
        EXPECT_TRUE(e.ok()) << text << ": " << (e.ok() ? "" : e.error().text());
        if (!e) return Value();
        auto v = e->eval(*t);
        EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error().text());
        return v.ok() ? *v : Value();
    }
    std::string str(const std::string &text) { return eval(text).str(); }
    bool truth(const std::string &text) { return eval(text).logical(); }

    // Declared before t on purpose: members are destroyed in reverse order, so the table is closed
    // before its directory is removed.
    TempDir dir;
    std::unique_ptr<Table> t;
};

}  // namespace

TEST_F(ExprTest, TextResults)
{
    // Blanks in the expected texts count. A C(10) field keeps its padding, so name is Vase plus
    // six blanks, and STR(id) without a width right-aligns 42 in ten columns. A number too wide
    // for its width becomes asterisks, as STR(123456, 3) shows, instead of losing digits.
    struct Case {
        const char *expr, *want;
    } cases[] = {
        {"name", "Vase      "},
        {"UPPER(name) + 'x'", "VASE      x"},
        {"TRIM(name) + '|'", "Vase|"},
        {"name - 'x'", "Vasex      "},  // trailing blanks move to the end
        {"STR(id)", "        42"},
        {"STR(id, 5)", "   42"},
        {"STR(-3.14159, 8, 2)", "   -3.14"},
        {"STR(123456, 3)", "***"},
        {"STR(2.5, 3, 0)", "  3"},
        {"DTOS(born)", "20240115"},
        {"DTOC(born)", "01/15/2024"},
        {"LEFT(name, 2) + RIGHT(TRIM(name), 2)", "Vase"},
        {"SUBSTR('appraisal', 3, 4)", "prai"},
        {"SUBSTR('abc', 5)", ""},
        {"PADL('7', 3, '0')", "007"},
        {"PADR('ab', 4) + '|'", "ab  |"},
        {"ALLTRIM('  a b  ')", "a b"},
        {"LTRIM('  a ')", "a "},
        {"LOWER('MiXeD')", "mixed"},
        {"PROPER('old silver bowl')", "Old Silver Bowl"},
        {"IIF(ok, 'yes', 'no')", "yes"},
        {"TRANSFORM(id)", "42"},
        {"TRANSFORM(1234.5, '9,999.99')", "1,234.50"},
        {"TRANSFORM(name, '@!')", "VASE      "},
        {"TRANSFORM(price)", "12.5000"},
        {"STRTRAN('a-b-c', '-', '+')", "a+b+c"},
        {"REPLICATE('ab', 3)", "ababab"},
        {"CHR(65) + SPACE(2) + CHR(66)", "A  B"},
        {"TTOC(DATETIME(2024, 1, 15, 13, 45, 30))", "01/15/2024 01:45:30 PM"},
        {"TTOC(DATETIME(2024, 1, 15, 13, 45, 30), 1)", "20240115134530"},
        {"DTOS(DATE())", "20261213"},
        {"DTOS({^2024-02-29} + 1)", "20240301"},
        {"note", "long text"},
        {"SUBS(name, 1, 2)", "Va"},  // four-letter abbreviation
        {"SOUNDEX('Robert') + SOUNDEX('Rupert') + SOUNDEX('Ashcraft') + SOUNDEX('Tymczak')",
         "R163R163A261T522"},
        {"SOUNDEX('Pfister') + SOUNDEX('Lee') + SOUNDEX('')", "P236L0000000"},
    };
    for (const auto &c : cases) EXPECT_EQ(str(c.expr), c.want) << c.expr;
}

TEST_F(ExprTest, NumbersDatesAndLogic)
{
    EXPECT_EQ(eval("id * 2 + 1").num(), 85);
    EXPECT_EQ(eval("2 ^ 10").num(), 1024);
    // The result takes the sign of the divisor: -7 is 3 * -3 + 2, so the answer is 2, where the
    // C++ % operator would give -1.
    EXPECT_EQ(eval("MOD(-7, 3)").num(), 2);
    EXPECT_EQ(eval("-7 % 3").num(), 2);
    // INT cuts towards zero; rounding down would give -3.
    EXPECT_EQ(eval("INT(-2.7)").num(), -2);
    EXPECT_EQ(eval("ROUND(2.345, 2)").num(), 2.35);
    EXPECT_EQ(eval("VAL(' 12.5abc')").num(), 12.5);
    // The length includes the padding of the C(10) field, so it is 10 and not the 4 letters of
    // Vase.
    EXPECT_EQ(eval("LEN(name)").num(), 10);
    // The third argument picks the occurrence: the first s in Vases is at 3, the second at 5,
    // counting from 1.
    EXPECT_EQ(eval("AT('s', 'Vases', 2)").num(), 5);
    EXPECT_EQ(eval("ATC('S', 'vase')").num(), 3);
    EXPECT_EQ(eval("RECNO()").num(), 1);
    EXPECT_EQ(eval("YEAR(born) * 100 + MONTH(born)").num(), 202401);
    EXPECT_EQ(eval("{^2024-03-01} - {^2024-02-01}").num(), 29);
    EXPECT_EQ(eval("n").integer(), -7);
    // currency stays exact under addition
    const Value sum = eval("price + price + 1");
    // The kind is asserted first because the next line reads the value as currency. The raw number
    // counts ten-thousandths: 12.5 + 12.5 + 1 = 26, stored as 260000.
    ASSERT_EQ(sum.kind(), Value::Kind::Currency);
    EXPECT_EQ(sum.currency().raw, 260000);

    EXPECT_TRUE(truth("ok .AND. id = 42"));
    EXPECT_TRUE(truth("NOT ok OR id > 41"));
    EXPECT_TRUE(truth("!(id < 42)"));
    EXPECT_TRUE(truth("BETWEEN(id, 40, 50) .AND. INLIST(id, 1, 42)"));
    EXPECT_TRUE(truth("'as' $ name"));
    EXPECT_TRUE(truth("EMPTY('   ') .AND. EMPTY(0) .AND. EMPTY({}) .AND. !EMPTY(name)"));
    EXPECT_TRUE(truth("ISNULL(nl) .AND. NVL(nl, 5) = 5"));
    EXPECT_TRUE(truth("born < {^2024-01-16} .AND. born >= {^2024-01-15}"));
    EXPECT_FALSE(truth("DELETED()"));
    // a null inside a comparison is null, which a condition takes as false
    EXPECT_TRUE(eval("nl > 3").isNull());
    auto cond = Expr::parse("nl > 3", *t);
    ASSERT_OK(cond);
    auto tested = cond->test(*t);
    ASSERT_OK(tested);
    EXPECT_FALSE(*tested);
}

TEST_F(ExprTest, EqualsIsAPrefixTestAndDoubleEqualsIsExact)
{
    // With = the right side sets how much is compared, so 'abc' = 'ab' holds but 'ab' = 'abc' does
    // not, and an empty right side matches. Trailing blanks on the right do not count. With ==
    // they do, which is why name == 'Vase' fails on the padded field until it is trimmed. The <>
    // operator negates the prefix test, so 'abc' <> 'ab' is false.
    struct Case {
        const char *expr;
        bool want;
    } cases[] = {
        {"'abc' = 'ab'", true},    {"'ab' = 'abc'", false},   {"'abc' = ''", true},
        {"'abc' == 'ab'", false},  {"'abc' == 'abc'", true},  {"'abc ' == 'abc'", false},
        {"name = 'Va'", true},     {"name == 'Vase'", false}, {"TRIM(name) == 'Vase'", true},
        {"'abc' = 'abc  '", true}, {"'ab' != 'abc'", true},   {"'abc' <> 'ab'", false},
        {"'a' < 'b'", true},       {"'B' < 'a'", true},  // machine collation: by byte value
    };
    for (const auto &c : cases) EXPECT_EQ(truth(c.expr), c.want) << c.expr;
}

// A character field against a constant is compared in the record itself;
// it must answer as the general comparison does.
TEST_F(ExprTest, FieldAgainstConstantAnswersAsTheGeneralComparison)
{
    for (const char *op : {"=", "==", "!=", "<>", "#", "<", "<=", ">", ">="})
        for (const char *k :
             {"''", "'V'", "'Va'", "'Vase'", "'Vase      '", "'Vase       x'", "'Vb'", "'A'", "'Z'"}) {
            const std::string direct = std::string("name ") + op + " " + k;
            // Adding an empty string turns the left side into a computed value of the same ten
            // characters, which keeps it off the direct field comparison. The constants include an
            // empty one, one padded to the full field width and one longer than the field, where
            // the two ways could most easily differ.
            const std::string general = std::string("(name + '') ") + op + " " + k;
            EXPECT_EQ(truth(direct), truth(general)) << direct;
        }
}

TEST_F(ExprTest, ErrorsAreReportedAtParseTime)
{
    // Error 12 is for a name that is not a field of the table. The other mistakes here, such as an
    // unknown function, a missing argument, an unclosed string or an alias with no resolver given,
    // are error 11.
    struct Case {
        const char *expr;
        int number;
    } cases[] = {
        {"nosuch + 1", 12}, {"FROB(name)", 11},    {"UPPER(name", 11},
        {"name +", 11},     {"'unterminated", 11}, {"LEFT(name)", 11},
        {"other.name", 11}, {"name $$ name", 11},  {"{2024-01-01}", 11},
    };
    for (const auto &c : cases) {
        auto e = Expr::parse(c.expr, *t);
        ASSERT_FALSE(e.ok()) << c.expr;
        EXPECT_EQ(e.error().number(), c.number) << c.expr << ": " << e.error().text();
    }
    // type errors surface at evaluation, numbered
    auto e = Expr::parse("name + 1", *t);
    ASSERT_OK(e);
    EXPECT_ERR(e->eval(*t), 9);
}

TEST_F(ExprTest, UserTextGoesInAsAParameterNeverAsCode)
{
    // The expression is parsed once, and each setParam below replaces the value for the next
    // test(), so the bound text never passes through the parser.
    auto e = Expr::parse("UPPER(name) = UPPER(?search)", *t);
    ASSERT_OK(e);
    EXPECT_ERR(e->eval(*t), 11);  // unbound
    // The first three texts try to close a string written with ', \" or ] and add a condition of
    // their own; as plain values they match nothing. The last, va, is the control: in upper case
    // it is a prefix of VASE, so it must match.
    for (const char *hostile : {"') .OR. .T. .OR. ('", "\" + name + \"", "x] .OR. [", "va"}) {
        ASSERT_OK(e->setParam("search", Value::text(hostile)));
        auto r = e->test(*t);
        ASSERT_OK(r);
        EXPECT_EQ(*r, std::string(hostile) == "va") << hostile;
    }
}

TEST_F(ExprTest, AliasFieldsReadAnotherOpenTable)
{
    createTable(dir / "other.dbf", "code C(3)");
    auto other = openTable(dir / "other.dbf");
    ASSERT_OK(other->append({{0, text("ABC")}}));
    // The resolver hands out a plain pointer and captures other by reference, so that table must
    // stay open for as long as the expression is used.
    AliasResolver aliases = [&](std::string_view alias) -> Table * {
        return alias == "other" ? other.get() : nullptr;
    };
    auto e = Expr::parse("other.code + other->code", *t, aliases);
    ASSERT_OK(e);
    auto v = e->eval(*t);
    ASSERT_OK(v);
    EXPECT_EQ(v->str(), "ABCABC");
    // The alias resolves here but the field does not exist, hence 12; without a resolver an alias
    // is refused with 11.
    EXPECT_ERR(Expr::parse("other.nosuch", *t, aliases), 12);
}

// Hostile expressions (stored in an index file, typed in a filter) end in a
// numbered error, never in a crash, an abort or a huge allocation.
TEST_F(ExprTest, HostileExpressionsGiveNumberedErrors)
{
    // Puts n copies of open before inner and n of close after it: nested(2, \"(\", \"1\", \")\")
    // gives ((1)).
    auto nested = [](int n, const std::string &open, const std::string &inner, const std::string &close) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        s += inner;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };
    // Long without any brackets: 5000 additions in a row, and below a run of 100000 minus signs.
    // Both must be refused just like deep nesting.
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i) chain += "+1";
    std::string negations(100000, '-');
    negations += "1";
    // The lowest currency value there is, so that price - 338 falls out of range.
    ASSERT_OK(t->replace("price", Value::currency(Currency{std::numeric_limits<std::int64_t>::min()})));
    // Error 11 covers sizes, arguments and nesting that are refused; error 39 covers currency and
    // date results out of range. 10^400 is too large for a double, so subtracting it from itself
    // gives no usable number for SUBSTR.
    const struct {
        std::string text;
        int number;
    } cases[] = {
        {"PADR(name, 10^13)", 11},
        {"SPACE(10^9)", 11},
        {"REPLICATE(name, 10^8)", 11},
        {"SUBSTR(name, 10^400 - 10^400)", 11},
        {"LEFT(name, 0/0)", 11},
        {nested(3000, "(", "1", ")"), 11},
        {nested(1000, "UPPER(", "name", ")"), 11},
        {chain, 11},
        {negations, 11},
        {"price - 338", 39},
        {"born + 10^300", 39},
        {"born - 10^9", 39},
        {"DATETIME() + 10^15", 39},
    };
    for (const auto &c : cases) {
        auto e = Expr::parse(c.text, *t);
        // Folds both stages into one result, so a case passes whether the parser or the evaluation
        // refuses it, as long as the number is right.
        Result<Value> v = e ? e->eval(*t) : Result<Value>(e.error());
        ASSERT_FALSE(v.ok()) << c.text.substr(0, 60);
        EXPECT_EQ(v.error().number(), c.number) << c.text.substr(0, 60) << ": " << v.error().text();
    }
    // Depth within reason still works.
    EXPECT_EQ(eval(nested(50, "(", "1", ")")).num(), 1);
    EXPECT_EQ(str(nested(20, "UPPER(", "name", ")")), "VASE      ");
}

// What fuzzing found beyond those: each once undefined behaviour, a runaway
// allocation or a hang; now a value or a numbered error, at once.
TEST_F(ExprTest, FuzzFindingsEndInAValueOrANumberedError)
{
    ASSERT_OK(t->replace("price", Value::currency(Currency{std::numeric_limits<std::int64_t>::min()})));
    // Some sizes are cut down and others refused. STR with a width of 10^12 yields 255 characters,
    // while STRTRAN would have to turn a million blanks into 10^9 characters and gives error 11.
    // In DATETIME(-n, n) the field n is -7, so the month is impossible and the result prints as a
    // blank date and time.
    const struct {
        std::string text;
        int error;          // 0: a value
        std::string value;  // its text form, when one is expected
    } cases[] = {
        {"-price", 39, ""},  // no positive counterpart
        {"--price", 39, ""},
        {"DTOC(DATE(10^10, 1, 1))", 0, "  /  /    "},  // parts beyond an int: no date
        {"TTOC(DATETIME(-n, n))", 0, "  /  /       :  :   AM"},
        {"LEN(STR(1, 10^12, 10^12))", 0, "       255"},
        {"STR(AT('a', 'banana', 10^20))", 0, "         0"},
        {"STR(ROUND(5, -10^6))", 0, "         0"},
        {"STR(ROUND(5, 10^6))", 0, "         5"},
        {"SPACE(16000000) + SPACE(16000000)", 11, ""},  // a text past the family's limit
        {"SPACE(16000000) - SPACE(16000000)", 11, ""},
        {"STRTRAN(SPACE(1000000), ' ', SPACE(1000))", 11, ""},
        {"LEN(TRANSFORM(1, REPLICATE('9', 4000000)))", 0, "   4000000"},  // once quadratic
    };
    for (const auto &c : cases) {
        auto e = Expr::parse(c.text, *t);
        Result<Value> v = e ? e->eval(*t) : Result<Value>(e.error());
        if (c.error) {
            ASSERT_FALSE(v.ok()) << c.text;
            EXPECT_EQ(v.error().number(), c.error) << c.text << ": " << v.error().text();
        } else {
            ASSERT_TRUE(v.ok()) << c.text << ": " << v.error().text();
            // Numeric results are formatted ten wide without decimals before comparing, which is
            // why the expected 255 has seven blanks in front; other kinds are compared by their
            // own text.
            EXPECT_EQ(v->kind() == Value::Kind::Number ? formatStr(v->num(), 10, 0) : v->str(), c.value)
                << c.text;
        }
    }
}
