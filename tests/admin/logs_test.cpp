/*
 * Checks the logs by writing entries, reading them back through the log functions and exporting
 * them to a workbook that is then parsed again. The log kind, looked up by name, ties the steps
 * together: openLog, readLog and clearLog are given the same kind. Each test starts in an empty
 * temporary folder, so the logs are created on first use and the expected row counts are exact.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "admin/logs.h"
#include "importexport/excelexport.h"
#include "importexport/xlsxread.h"
#include "reportengine/listing.h"
#include "reports/builtin.h"
#include "store/catalogue.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

TEST(Logs, SignInsReadNewestFirstAndClear)
{
    QTemporaryDir tmp;
    const fs::path shared(tmp.path().toStdString());
    // A log that is not there yet is made by its first use.
    ASSERT_TRUE(
        admin::recordSignIn(shared, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), "pat", "Pat Example").ok());
    ASSERT_TRUE(admin::recordSignIn(shared, QDateTime(QDate(2026, 12, 14), QTime(8, 0)), "ann",
                                    "FAILED: wrong password")
                    .ok());
    const admin::LogKind &kind = *admin::logKind("signin");
    auto log = admin::openLog(shared, kind);
    ASSERT_TRUE(log.ok());
    auto rows = admin::readLog(**log, kind);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);
    // The later sign-in was written second but has to come out first.
    EXPECT_EQ((*rows)[0].cells, (QStringList{"12/14/2026 08:00:00 AM", "ann", "FAILED: wrong password"}));
    // The date is a lower bound: of the two entries, the one from the 1st drops out and the one
    // from the 14th stays.
    EXPECT_EQ(admin::readLog(**log, kind, QDate(2026, 12, 10))->size(), 1u);
    ASSERT_TRUE(admin::clearLog(**log, kind).ok());
    EXPECT_TRUE(admin::readLog(**log, kind)->empty());

    // The search log gives its space back when cleared.
    const admin::LogKind &search = *admin::logKind("search");
    auto sql = admin::openLog(shared, search);
    ASSERT_TRUE(sql.ok());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(store::RecordWriter(**sql)
                        .dateTime("date", QDateTime(QDate(2026, 12, 14), QTime(10, 0)))
                        .text("sql", QString(400, 'x'))
                        .append()
                        .ok());
    const auto before = fs::file_size(shared / "sql_log.dbf");
    ASSERT_TRUE(admin::clearLog(**sql, search).ok());
    // Marking records as deleted would leave a dbf file at its size, so a smaller file shows that
    // clearing really removes them.
    EXPECT_LT(fs::file_size(shared / "sql_log.dbf"), before);
    EXPECT_EQ(admin::logFiles(shared, search).size(), 3);

    // The printouts of the update and transfer-set logs.
    auto doc = reports::listingReport("Update Log Report", {"Date/Time", "Message"},
                                      {{"12/14/2026", "Received objects.csv"}});
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc->pages.size(), 1u);
}

// Export Log: the object log as a workbook, oldest change first, every text
// whole; an empty log gives the heading row alone.
TEST(Logs, TheObjectLogExportsToAWorkbook)
{
    QTemporaryDir tmp;
    const fs::path shared(tmp.path().toStdString());
    const admin::LogKind &kind = *admin::logKind("object");
    auto log = admin::openLog(shared, kind);
    ASSERT_TRUE(log.ok());
    const fs::path empty = shared / "empty.xlsx";
    // The result counts log entries, not the heading, so an empty log gives 0 although the sheet
    // has one row.
    ASSERT_EQ(*importexport::exportObjectLog(**log, empty), 0);
    QFile e(QString::fromStdString(empty.string()));
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    auto rows = importexport::readXlsxRows(e.readAll());
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    // 46 headings mean that field indexes run from 0 to 45; the positions checked further down
    // rely on this order.
    ASSERT_EQ((*rows)[0].fields.size(), 46);
    EXPECT_EQ((*rows)[0].fields.first(), "Date-Time");
    EXPECT_EQ((*rows)[0].fields[3], "Appraisal ID");
    EXPECT_EQ((*rows)[0].fields.last(), "Quantity");

    const QString longText = QString(300, 'w');
    // The newer entry is appended first, so the oldest-first order expected below cannot come from
    // the order of the records.
    ASSERT_TRUE(store::RecordWriter(**log)
                    .dateTime("datetime", QDateTime(QDate(2026, 12, 14), QTime(10, 0)))
                    .text("action", "Saved")
                    .text("user", "pat")
                    .integer("serialno", 7)
                    .text("idxentry", "Tea service")
                    .text("descriptio", longText)
                    .money("value", *store::Money::parse("1250.5"))
                    .integer("quantity", 5)
                    .append()
                    .ok());
    ASSERT_TRUE(store::RecordWriter(**log)
                    .dateTime("datetime", QDateTime(QDate(2026, 12, 1), QTime(9, 30)))
                    .text("action", "Added")
                    .text("user", "pat")
                    .integer("serialno", 7)
                    .append()
                    .ok());
    const fs::path file = shared / "log.xlsx";
    // Two entries are counted, and the heading makes three rows in the sheet, so the entries sit
    // at rows 1 and 2.
    ASSERT_EQ(*importexport::exportObjectLog(**log, file), 2);
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    rows = importexport::readXlsxRows(f.readAll());
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1].fields[1], "Added") << "oldest first";
    const QStringList saved = (*rows)[2].fields;
    EXPECT_EQ(saved[1], "Saved");
    EXPECT_EQ(saved[5], "7");
    EXPECT_EQ(saved[12], "Tea service");
    EXPECT_EQ(saved[13], longText) << "the whole text, not the viewer's 200 characters";
    // The amount comes back as a plain number, without padded decimals or a currency sign.
    EXPECT_EQ(saved[40], "1250.5");
    EXPECT_EQ(saved[45], "5");
}
