#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>

#include "importexport/forms/importexportforms.h"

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
    QByteArray file = "Own ID,Chapter" + QByteArray(45, ',') + "\r\n";
    QStringList good;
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
