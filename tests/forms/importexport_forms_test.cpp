/*
 * Runs the CSV import of objects from end to end, first through its preview window alone and then
 * through the commands by name. The preview test feeds raw bytes to the window and reads back its
 * grid and its problems label. The command test wires hooks to a temporary appraisal, lets a timer
 * answer the modal forms, and counts the live object records after the import and again after the
 * undo. The undo depends on the import having run before it in the same test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "appraisals/open.h"
#include "importexport/forms/importexportforms.h"
#include "platform/clock.h"
#include "shell/menus.h"
#include "support/sample_tree.h"
#include "xbase/table.h"

namespace {

void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace

// The import's preview: rows as read, the rows that will not be imported named,
// and the header box reading the file again.
TEST(ImportForms, ThePreviewNamesTheRowsItWillNotImport)
{
    // The title row has 47 fields: one comma in the text and 45 added make 46 separators. The good
    // row below must have the same number to be accepted.
    QByteArray file = "Own ID,Chapter" + QByteArray(45, ',') + "\r\n";
    QStringList good;
    // The amount at index 23 is quoted because it holds a comma. Read as one field it keeps the
    // row at 47 and loses its quotes, giving $1,200.50.
    for (int i = 0; i < 47; ++i)
        good << (i == 4    ? QStringLiteral("Silver bowl")
                 : i == 23 ? QStringLiteral("\"$1,200.50\"")
                           : QString());
    file += good.join(QLatin1Char(',')).toUtf8() + "\r\nshort,row\r\n";
    importexport::ImportPreview preview(file);
    preview.show();
    // Unticked, the title row reads as an object too.
    EXPECT_EQ(preview.grid()->rowCount(), 2);
    EXPECT_TRUE(preview.problemsLabel()->text().contains("Line 3 has 2 fields"));
    preview.headerBox()->setChecked(true);
    EXPECT_EQ(preview.grid()->rowCount(), 1);
    EXPECT_EQ(preview.grid()->item(0, 4)->text(), "Silver bowl");
    EXPECT_EQ(preview.grid()->item(0, 23)->text(), "$1,200.50");
    EXPECT_TRUE(preview.problemsLabel()->text().contains("Line 3 has 2 fields"));
    shot(preview, "import-preview");
}

// Import Objects and its undo, run by name as the menu runs them: the file
// chosen, a quick backup, the preview, the objects appended; the undo takes
// them back.
TEST(ImportCommands, ImportObjectsAndItsUndoByName)
{
    NewAppraisalTree tree("Imported");
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    QTemporaryDir dir;
    const QString csv = dir.filePath("inventory.csv");
    {
        // There is no title row here, and the preview is accepted with its header box untouched,
        // so this single line has to become one object.
        QStringList row;
        for (int i = 0; i < 47; ++i) row << (i == 4 ? QStringLiteral("Silver bowl") : QString());
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.join(QLatin1Char(',')).toUtf8() + "\r\n");
    }
    QStringList steps;
    importexport::ImportExportHooks h;
    h.root = tree.root;
    h.current = [] { return QStringLiteral("imported"); };
    h.clock = &clock;
    h.ui = &tree.ui;
    h.open = &tree.open;
    h.closeAppraisal = [&] {
        tree.open.closeAll();
        steps << "closed";
    };
    h.openAppraisal = [&](const QString &name) {
        EXPECT_TRUE(appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open).ok());
        steps << "opened";
    };
    shell::CommandRegistry commands;
    importexport::addImportExportCommands(commands, h);
    // The file form, then the preview: each answered as a user would.
    QTimer answer;
    int forms = 0;
    // The timer is needed because run() does not return until the modal forms are closed. It fires
    // inside their event loops and answers whichever form is active, so forms ends at 2: the file
    // form and the preview.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *d = QApplication::activeModalWidget();
        if (auto *choose = qobject_cast<importexport::ImportObjectsForm *>(d)) {
            choose->choose(csv);
            choose->accept();
            ++forms;
        } else if (auto *preview = qobject_cast<importexport::ImportPreview *>(d)) {
            preview->accept();
            ++forms;
        }
    });
    answer.start(10);
    ASSERT_TRUE(commands.run(QStringLiteral("importobjectsfromcsv")));
    answer.stop();
    EXPECT_EQ(forms, 2);
    // The table is looked up on each call because the hooks close and reopen the appraisal between
    // counts. Record numbers start at 1, and a record marked deleted is not counted, which is how
    // the undo can bring the result back to 0.
    auto count = [&] {
        int n = 0;
        xbase::Table &object = *tree.open.table("object");
        for (std::uint32_t r = 1; r <= object.recordCount(); ++r) n += object.go(r).ok() && !object.deleted();
        return n;
    };
    EXPECT_EQ(count(), 1) << tree.ui.texts().join(" | ").toStdString();
    EXPECT_TRUE(tree.ui.shown("Import of objects is complete...."));
    EXPECT_EQ(steps.first(), "closed");
    EXPECT_EQ(steps.last(), "opened");

    // The undo shows the last import: "Undo Last Import".
    QTimer undo;
    QObject::connect(&undo, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            for (auto *b : d->findChildren<QPushButton *>())
                if (b->text() == "Undo Last Import") b->click();
    });
    undo.start(10);
    ASSERT_TRUE(commands.run(QStringLiteral("importobjectsfromcsvundo")));
    undo.stop();
    EXPECT_EQ(count(), 0) << tree.ui.texts().join(" | ").toStdString();
}
