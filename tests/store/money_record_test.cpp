/*
 * Checks the exact money type and the typed reading and writing of table records. Money is parsed
 * from typed text into a whole number of ten-thousandths, so no binary fraction is involved.
 * RecordWriter collects values by field name and stores them together on append() or replace();
 * RecordReader reads fields of the table's current record.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "store/money.h"
#include "store/record.h"

using store::Money;

TEST(Money, ParsesWhatAppraisersTypeAndShowsCents)
{
    struct Case {
        const char *text;
        // Ten-thousandths of a unit: 1234.5 becomes 12345000.
        long long raw;
        // Rounded to cents with halves away from zero: 0.005 shows as 0.01 and -2.345 as -2.35. A
        // negative amount that rounds to nothing loses its sign, as -0.0001 does.
        const char *display;
    } cases[] = {
        {"1234.5", 12345000, "1,234.50"},
        {"$1,234.50", 12345000, "1,234.50"},
        {"-0.0001", -1, "0.00"},
        {"(12.00)", -120000, "-12.00"},
        {"0.005", 50, "0.01"},
        {"1000000", 10000000000LL, "1,000,000.00"},
        {" 7 ", 70000, "7.00"},
        {"-2.345", -23450, "-2.35"},
    };
    for (const auto &c : cases) {
        auto m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
        EXPECT_EQ(m->toDisplay(), QString::fromUtf8(c.display)) << c.text;
    }
    // More than four decimals are refused rather than rounded, and so are a second decimal point,
    // a double sign and a currency sign without digits.
    for (const char *bad : {"", "abc", "1.23456", "--1", "1,2,3.4.5", "$"})
        EXPECT_FALSE(Money::parse(QString::fromUtf8(bad))) << bad;
    // 19.99 times 3 is 59.97, less 0.01 is 59.96; toString() shows all four decimals.
    EXPECT_EQ((Money::fromCents(1999).times(3) - Money::fromCents(1)).toString(), QStringLiteral("59.9600"));
}

TEST(Record, TypedValuesRoundTripThroughTheTable)
{
    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.filePath(QStringLiteral("t.dbf")).toStdString());
    // One field for each kind of value, with link allowed to be null.
    auto fields = xbase::parseFieldList(
        "name C(20), code V(10), note M, value Y, weight N(10,2), born D, seen T, ok L, file G, link N(8,0) "
        "NULL");
    ASSERT_TRUE(fields.ok());
    ASSERT_TRUE(xbase::Table::create(path, *fields).ok());
    auto t = xbase::Table::open(path);
    ASSERT_TRUE(t.ok());
    // The name takes 17 bytes in Windows-1252 and fits the 20 of its field; in UTF-8 it would need
    // 27.
    const QString name = QString::fromUtf8("Café “Ming” – ½ €");
    const QDateTime seen(QDate(2026, 12, 13), QTime(9, 30, 15));
    auto st = store::RecordWriter(**t)
                  .text("name", name)
                  .text("code", QStringLiteral("ab "))
                  .text("note", QStringLiteral("line one\r\nline two"))
                  .money("value", *Money::parse(QStringLiteral("1234.5678")))
                  .number("weight", 12.25)
                  .date("born", QDate(1899, 12, 31))
                  .dateTime("seen", seen)
                  .logical("ok", true)
                  .bytes("file", QByteArray("\x00\x01\xFF", 3))
                  .null("link")
                  .append();
    ASSERT_TRUE(st.ok()) << st.error().text();
    // The reader is bound to the table, not to a copy of the record, so r is used again below
    // after the record has changed and the table has moved.
    store::RecordReader r(**t);
    EXPECT_EQ(*r.text("name"), name);
    // The variable-length field keeps its trailing blank, while the name above comes back without
    // the padding of its fixed-length field.
    EXPECT_EQ(*r.text("code"), QStringLiteral("ab "));
    EXPECT_EQ(*r.text("note"), QStringLiteral("line one\r\nline two"));
    EXPECT_EQ(r.money("value")->raw(), 12345678);
    EXPECT_EQ(*r.number("weight"), 12.25);
    EXPECT_EQ(*r.date("born"), QDate(1899, 12, 31));
    EXPECT_EQ(*r.dateTime("seen"), seen);
    EXPECT_TRUE(*r.logical("ok"));
    EXPECT_EQ(*r.bytes("file"), QByteArray("\x00\x01\xFF", 3));
    EXPECT_TRUE(*r.isNull("link"));

    // Nothing is written when one value cannot be stored.
    const std::string before = (*t)->rawRecord();
    // The first value could be stored by itself, but the second has a character the code page
    // lacks. The unchanged raw record shows that the good value was not written either.
    auto lossy = store::RecordWriter(**t)
                     .text("code", QStringLiteral("x"))
                     .text("name", QString::fromUtf8("✓ done"))
                     .replace();
    ASSERT_FALSE(lossy.ok());
    EXPECT_EQ(lossy.error().number(), 9);
    auto unknown = store::RecordWriter(**t).text("nosuch", QStringLiteral("x")).replace();
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().number(), 12);
    EXPECT_EQ((*t)->rawRecord(), before);
    // Empty dates read as invalid dates, and are written back from them.
    ASSERT_TRUE(store::RecordWriter(**t).date("born", QDate()).replace().ok());
    EXPECT_FALSE(r.date("born")->isValid());
    // A money field is not converted when read as text: the reader returns an error.
    EXPECT_EQ(r.text("value").error().number(), 9);

    // A one-record table is read at its first record, even hidden or out of order.
    ASSERT_TRUE((*t)->markDeleted().ok());
    (*t)->setDeletedHidden(true);
    // The only record is deleted and hidden, so goTop() finds nothing and stands at the end;
    // goFirstRecord() must reach it all the same.
    ASSERT_TRUE((*t)->goTop().ok());
    EXPECT_TRUE((*t)->eof());
    ASSERT_TRUE(store::goFirstRecord(**t).ok());
    EXPECT_EQ(*r.text("name"), name);
}

TEST(Record, TextOfAnotherCodePageReadsAndWritesInThatCodePage)
{
    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.filePath(QStringLiteral("ru.dbf")).toStdString());
    auto fields = xbase::parseFieldList("name C(12), note M");
    ASSERT_TRUE(fields.ok());
    xbase::CreateOptions options;
    options.codePage = 0xC9;  // Windows-1251
    ASSERT_TRUE(xbase::Table::create(path, *fields, options).ok());
    auto t = xbase::Table::open(path);
    ASSERT_TRUE(t.ok());
    const QString name = QStringLiteral("Иван Петров");
    ASSERT_TRUE(
        store::RecordWriter(**t).text("name", name).text("note", QStringLiteral("Ёлка")).append().ok());
    // The raw record starts with the deletion flag, so the name begins at offset 1. Its eleven
    // letters and blank take one byte each in this code page.
    EXPECT_EQ((*t)->rawRecord().substr(1, 11), "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2");
    store::RecordReader r(**t);
    EXPECT_EQ(*r.text("name"), name);
    EXPECT_EQ(*r.text("note"), QStringLiteral("Ёлка"));
    // A character Windows-1251 cannot hold: error 9, and the record as it was.
    auto refused = store::RecordWriter(**t).text("name", QStringLiteral("Müller")).replace();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().number(), 9);
    EXPECT_EQ(*r.text("name"), name);
}
