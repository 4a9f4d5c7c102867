/*
 * Checks the value types and the field-list parser in memory, without opening a table. Dates and
 * currency amounts go from text to their integer form and back, so a mistake in either direction
 * shows up. Field lists are parsed into specs whose widths, flags and defaults are compared. Each
 * group also feeds in malformed input that has to be refused.
 */
#include <gtest/gtest.h>

#include "xbase/field.h"
#include "xbase/value.h"

using namespace xbase;

// The century rule is tested from both sides: 2000 has a 29 February because it divides by 400,
// 1900 has none.
TEST(Dates, JulianDayNumbersAndStoredText)
{
    struct Case {
        int y, m, d;
        std::int32_t jdn;
        const char *dtos;
    } cases[] = {
        {1970, 1, 1, 2440588, "19700101"}, {2024, 1, 15, 2460325, "20240115"},
        {2000, 1, 1, 2451545, "20000101"}, {2000, 2, 29, 2451604, "20000229"},
        {1, 1, 1, 1721426, "00010101"},    {9999, 12, 31, 5373484, "99991231"},
    };
    for (const auto &c : cases) {
        const Date d = Date::fromYmd(c.y, c.m, c.d);
        EXPECT_EQ(d.jdn, c.jdn) << c.dtos;
        EXPECT_EQ(d.dtos(), c.dtos);
        Date back;
        ASSERT_TRUE(Date::fromDtos(c.dtos, back));
        EXPECT_EQ(back, d);
        int y, m, dd;
        back.toYmd(y, m, dd);
        // Packing the parts into one number compares all three at once: 15 January 2024 becomes
        // 20240115 on both sides.
        EXPECT_EQ(y * 10000 + m * 100 + dd, c.y * 10000 + c.m * 100 + c.d);
    }
    // Impossible dates never become a day; blanks are the empty date.
    EXPECT_TRUE(Date::fromYmd(1900, 2, 29).empty());
    EXPECT_TRUE(Date::fromYmd(2023, 13, 1).empty());
    Date d;
    EXPECT_FALSE(Date::fromDtos("20230230", d));
    // This text is eight characters long, so a length check alone would not refuse it.
    EXPECT_FALSE(Date::fromDtos("2023-1-1", d));
    ASSERT_TRUE(Date::fromDtos("        ", d));
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(Date{}.dtos(), "        ");
}

TEST(Currency, ParsesAndPrintsExactly)
{
    struct Case {
        const char *in;
        // The amount counted in ten-thousandths: 12.5 is 125000 and .25 is 2500.
        std::int64_t raw;
        const char *out;
    } ok[] = {
        {"12.5", 125000, "12.5000"},
        {"12.5000", 125000, "12.5000"},
        {"-0.0001", -1, "-0.0001"},
        {"0", 0, "0.0000"},
        {"+3", 30000, "3.0000"},
        {".25", 2500, "0.2500"},
        {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
        {"-922337203685477.5807", -INT64_MAX, "-922337203685477.5807"},
    };
    for (const auto &c : ok) {
        Currency v;
        ASSERT_TRUE(Currency::parse(c.in, v)) << c.in;
        EXPECT_EQ(v.raw, c.raw) << c.in;
        EXPECT_EQ(v.toString(), c.out);
    }
    // INT64_MIN has no positive counterpart in 64 bits, so printing it by plain negation would
    // overflow.
    EXPECT_EQ(Currency{INT64_MIN}.toString(), "-922337203685477.5808");
    // The large amount is one ten-thousandth above INT64_MAX, and 1.23456 has a fifth decimal,
    // which is refused rather than rounded.
    for (const char *bad : {"", "1.23456", "abc", "1,5", "922337203685477.5808", "--1", "."}) {
        Currency v;
        EXPECT_FALSE(Currency::parse(bad, v)) << bad;
    }
}

TEST(FieldList, ParsesTheCreateTableStyle)
{
    auto r = parseFieldList(
        "name C(30), note M, qty I, price N(10,2), amount Y, born D, seen T, ok L, code V(20), "
        "pk I AUTOINC, link N(10,0) NULL, blob G");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), 12u);
    const auto &f = *r;
    EXPECT_EQ(f[0].name, "NAME");
    EXPECT_EQ(f[0].type, FieldType::Character);
    EXPECT_EQ(f[0].length, 30);
    // The list gives no width for a memo; the parser fills in 4.
    EXPECT_EQ(f[1].length, 4);
    EXPECT_EQ(f[3].length, 10);
    EXPECT_EQ(f[3].decimals, 2);
    EXPECT_EQ(f[4].length, 8);
    EXPECT_EQ(f[8].type, FieldType::Varchar);
    EXPECT_TRUE(f[9].autoinc);
    // Without NEXTVALUE the counter starts at 1.
    EXPECT_EQ(f[9].autoincNext, 1u);
    EXPECT_TRUE(f[10].nullable);
    EXPECT_EQ(f[11].type, FieldType::General);

    auto a = parseFieldList("id Integer AUTOINC NEXTVALUE 100 STEP 5, t Character(3) NOT NULL");
    ASSERT_TRUE(a.ok()) << a.error().text();
    EXPECT_EQ((*a)[0].autoincNext, 100u);
    EXPECT_EQ((*a)[0].autoincStep, 5);
    // The long type name Integer comes back as its one-letter form.
    EXPECT_EQ(describeType((*a)[0]), "I AUTOINC NEXTVALUE 100 STEP 5");

    for (const char *bad : {"", "name", "name C", "name X(3)", "name C(0)", "name C(255)", "a C(1), a C(2)",
                            "toolongname1 C(1)", "n N(10,9)", "q C(3) AUTOINC", "x C(3) FROB", "1x C(2)"}) {
        auto b = parseFieldList(bad);
        EXPECT_FALSE(b.ok()) << bad;
        // The error is read only after a failed parse, so a wrongly accepted list is reported once
        // and the loop goes on.
        if (!b.ok()) {
            EXPECT_EQ(b.error().number(), 11) << bad;
        }
    }
}
