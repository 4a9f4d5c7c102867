#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>

#include "appraisals/open.h"
#include "importexport/objectimport.h"
#include "objects/groupings.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using importexport::ImportRow;
using store::Money;

namespace {

// One line of the import's 47 columns, the named ones filled, quoted as a
// spreadsheet writes them.
QByteArray row(const std::map<std::string, QString> &values)
{
    QStringList fields;
    for (const auto &c : importexport::importColumns()) {
        auto it = values.find(c.field);
        QString v = it == values.end() ? QString() : it->second;
        if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')))
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        fields << v;
    }
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    }
    std::vector<std::pair<qint64, QString>> objectsByName()
    {
        std::vector<std::pair<qint64, QString>> out;
        (void)store::eachLiveRecord(*open.table("object"), [&](xbase::Table &t) {
            store::RecordReader r(t);
            out.emplace_back(r.integer("serialno").value(), r.text("idxentry").value().trimmed());
            return xbase::Status{};
        });
        return out;
    }
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    appraisals::OpenAppraisal open;
};

// The nasty file: a BOM, a header, quotes and doubled quotes, a description
// across lines, "$1,200.50", a negative amount in brackets, an amount in
// another country's style, a short row, a text that looks like a formula.
TEST_F(Import, ANastyFileImportsExactlyTheRowsThatReadWhole)
{
    QByteArray file = "\xEF\xBB\xBF" + QByteArray("Own ID,Chapter,Category") + QByteArray(44, ',') + "\r\n";
    file += row({{"category", "Silver"},
                 {"subcat", "Flatware"},
                 {"idxentry", "Fork, \"Chantilly\""},
                 {"descriptio", "Line one\nLine two, with a comma"},
                 {"value", "$1,200.50"},
                 {"quantity", "12"},
                 {"weight", "1.25"},
                 {"wmeas", "ozt"},
                 {"acq_date", "03/15/2020"},
                 {"val_each", "100.04"}});
    file += row({{"category", "silver"}, {"idxentry", "Credit"}, {"value", "(150.00)"}});
    file += row({{"category", "Furniture"}, {"idxentry", "Euro style"}, {"value", "1 200,50"}});
    file += "short,row\r\n";
    file += row({{"chapter", "Carriage House"},
                 {"category", "Furniture"},
                 {"idxentry", "=SUM(A1:A9)"},
                 {"type", "@formula"}});
    const auto read = importexport::readImport(file, true);
    EXPECT_EQ(read.rowsRead, 6);
    ASSERT_EQ(read.rows.size(), 3u);
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(read.problems[0].line, 5);  // the first row spans lines 2 and 3
    EXPECT_TRUE(read.problems[0].reason.contains("\"1 200,50\" is not an amount"))
        << read.problems[0].reason.toStdString();
    EXPECT_EQ(read.problems[1].line, 6);
    EXPECT_TRUE(read.problems[1].reason.contains("2 fields"));

    const auto before = objectsByName();
    auto done = importexport::importRows(open, read.rows, read.rowsRead, clock, true);
    ASSERT_TRUE(done.ok()) << done.error().text();
    EXPECT_EQ(done->imported, 3);
    EXPECT_EQ(done->startSn, 13);
    EXPECT_EQ(done->endSn, 15);
    EXPECT_GE(done->newGroupings, 2);  // the chapter and the subcategory were new
    const auto after = objectsByName();
    ASSERT_EQ(after.size(), before.size() + 3);
    EXPECT_EQ(after[12].second, "Fork, \"Chantilly\"");
    EXPECT_EQ(after[14].second, "=SUM(A1:A9)");

    xbase::Table &object = *open.table("object");
    std::set<QString> guids;
    (void)store::eachLiveRecord(object, [&](xbase::Table &t) {
        guids.insert(store::RecordReader(t).text("guid").value().trimmed());
        return xbase::Status{};
    });
    EXPECT_EQ(guids.size(), after.size());  // every object keeps or gets a GUID of its own
    ASSERT_TRUE(object.go(13).ok());
    store::RecordReader r(object);
    EXPECT_EQ(r.money("value").value(), *Money::parse("1200.50"));
    EXPECT_EQ(r.text("descriptio").value(), "Line one\nLine two, with a comma");
    EXPECT_EQ(r.text("idesc").value().trimmed(), "Line one\nLine two, with a comma");
    EXPECT_EQ(r.integer("id").value(), 13);
    EXPECT_EQ(r.date("acq_date").value(), QDate(2020, 3, 15));
    EXPECT_DOUBLE_EQ(r.number("weight").value(), 1.25);
    ASSERT_TRUE(object.go(14).ok());
    EXPECT_EQ(store::RecordReader(object).money("value").value(), -*Money::parse("150"));
    // The groupings it named are in the lists (a name differing only in case is not added twice).
    EXPECT_TRUE(objects::groupingNames(open, objects::Level::Chapter).contains("Carriage House"));
    EXPECT_EQ(
        objects::groupingNames(open, objects::Level::Category).filter("silver", Qt::CaseInsensitive).size(),
        1);
}

// A text the tables cannot store is a line's problem before anything is written;
// a row the table still refuses when written takes back the rows before it.
TEST_F(Import, AnImportIsOneChange)
{
    QByteArray file = row({{"idxentry", "Fine"}, {"category", "Silver"}});
    file += row({{"idxentry", "Fine too"}, {"category", "Silver"}});
    file += row({{"idxentry", "Chair"},
                 {"category", "Silver"},
                 {"descriptio", QString::fromUtf8("From \xC5\x81\xC3\xB3"
                                                  "d\xC5\xBA")}});
    auto read = importexport::readImport(file, false);
    ASSERT_EQ(read.rows.size(), 2u);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].line, 3);
    EXPECT_TRUE(read.problems[0].reason.contains(QString::fromUtf8("\xC5\x81")))
        << read.problems[0].reason.toStdString();

    // The same row given to the import whole (as a caller that skipped the check would).
    ImportRow bad = read.rows[0];
    bad.line = 3;
    bad.values[2] = QString::fromUtf8(
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA");  // the category
    read.rows.push_back(bad);
    const auto before = objectsByName();
    auto done = importexport::importRows(open, read.rows, 3, clock, false);
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(QString::fromStdString(done.error().message).startsWith("Line 3: ")) << done.error().message;
    EXPECT_EQ(objectsByName(), before);
}

TEST_F(Import, UndoRemovesOnlyWhatTheImportAdded)
{
    QByteArray file;
    for (int i = 1; i <= 3; ++i)
        file += row({{"idxentry", QStringLiteral("Imported %1").arg(i)}, {"category", "Silver"}});
    const auto read = importexport::readImport(file, false);
    ASSERT_EQ(read.rows.size(), 3u);
    ASSERT_TRUE(importexport::importRows(open, read.rows, read.rowsRead, clock, false).ok());
    // An object added by hand afterwards.
    objects::ObjectEditor editor({open, ui, clock, false, QStringLiteral("Pat")});
    ASSERT_TRUE(editor.add(true).ok());
    ASSERT_TRUE(editor.save().ok());
    auto last = importexport::lastImport(root / "sharedfiles", open.global);
    ASSERT_TRUE(last.ok());
    ASSERT_TRUE(last->has_value());
    EXPECT_EQ((*last)->startSn, 13);
    EXPECT_EQ((*last)->endSn, 15);
    EXPECT_EQ((*last)->objects, 3);
    auto removed = importexport::undoImport(open, root / "sharedfiles", **last);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 3);
    const auto left = objectsByName();
    ASSERT_EQ(left.size(), 13u);
    EXPECT_EQ(left.back().first, 16);  // the hand-made object stays
    // The undone import is gone from the log: nothing more to undo.
    EXPECT_FALSE(importexport::lastImport(root / "sharedfiles", open.global)->has_value());
}

}  // namespace
