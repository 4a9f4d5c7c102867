// The steps of the import and export commands over a scripted Ui: what the
// user is told about rows passed over, an import with nothing to undo, and the
// workbook's name.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "importexport/commands.h"
#include "support/sample_tree.h"

namespace fs = std::filesystem;

namespace {

struct ImportSteps : ::testing::Test {
    ImportSteps()
    {
        h.root = tree.root;
        h.ui = &tree.ui;
        h.clock = &tree.clock;
        h.current = [] { return QStringLiteral("Imported"); };
        h.open = &tree.open;
        h.closeAppraisal = [this] { tree.open.closeAll(); };
        h.openAppraisal = [this](const QString &name) {
            reopened << name;
            EXPECT_TRUE(appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open).ok());
        };
    }
    int objects()
    {
        int n = 0;
        xbase::Table &object = *tree.open.table("object");
        for (std::uint32_t r = 1; r <= object.recordCount(); ++r) n += object.go(r).ok() && !object.deleted();
        return n;
    }
    NewAppraisalTree tree{"Imported"};
    shell::AppraisalHooks h;
    QStringList reopened;
};

}  // namespace

// Rows that read whole are imported and the others named, never "complete";
// the undo finds that import and takes it back, and then finds nothing more.
TEST_F(ImportSteps, RowsPassedOverAreNamedAndTheUndoTakesTheImportBack)
{
    QStringList row;
    for (int i = 0; i < 47; ++i) row << (i == 4 ? QStringLiteral("Silver bowl") : QString());
    const QByteArray bytes = row.join(QLatin1Char(',')).toUtf8() + "\r\n\"unclosed,quote\r\n";
    const importexport::ImportFile file = importexport::readImport(bytes, false);
    ASSERT_EQ(file.rows.size(), 1u);
    ASSERT_FALSE(file.problems.empty());

    importexport::importPreviewed(h, file);
    EXPECT_EQ(objects(), 1);
    EXPECT_FALSE(tree.ui.shown(QStringLiteral("Import of objects is complete....")));
    const QString told = tree.ui.texts().filter("objects were imported").value(0);
    EXPECT_TRUE(told.startsWith("1 objects were imported. These rows were not imported:"))
        << told.toStdString();
    EXPECT_EQ(reopened, QStringList{"Imported"});

    const auto last = importexport::lastImportToUndo(h);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->objects, 1);
    importexport::undoLastImport(h, *last);
    EXPECT_EQ(objects(), 0);
    tree.ui.clear();
    EXPECT_FALSE(importexport::lastImportToUndo(h).has_value());
    EXPECT_TRUE(tree.ui.shown(QStringLiteral("No imports in import log to undo...")));
}

// The workbook gets its ".xlsx" when the name lacks it.
TEST_F(ImportSteps, TheExportedWorkbookIsNamedXlsx)
{
    QTemporaryDir dir;
    importexport::exportObjects(h, dir.filePath("inventory"), importexport::ExportLayout::Titled);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("inventory.xlsx")))
        << tree.ui.texts().join(" | ").toStdString();
    EXPECT_FALSE(tree.ui.texts().filter("Export Objects to Excel Complete").isEmpty());
}
