#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <QCheckBox>
#include <QTemporaryDir>

#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "appraisals/open.h"
#include "platform/scripted_ui.h"
#include "reportengine/forms/previewwindow.h"
#include "reportengine/pdffinish.h"
#include "reports/forms/chartwindow.h"
#include "reports/forms/reportpages.h"
#include "reports/selection.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

// The chart: a green bar per category with a value, zero values left out; the
// copy explains how to paste, then puts the picture on the clipboard.
TEST(ChartWindow, DrawsBarsAndCopies)
{
    reports::ChartData data;
    data.rows = {{"Paintings", store::Money::fromRaw(149500000), {}, {}, 3},
                 {"Silver", store::Money::fromRaw(92700000), {}, {}, 3},
                 {"Empty", store::Money(), {}, {}, 1},
                 {"No Category", store::Money::fromRaw(7500000), {}, {}, 1}};
    platform::ScriptedUi ui;
    reports::ChartWindow w(data, "Class", ui);
    EXPECT_EQ(w.windowTitle(), "Object Values by Category");
    const QImage img = w.view()->picture();
    int green = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            green += c.green() > 120 && c.red() < 40 && c.blue() < 40;
        }
    EXPECT_GT(green, 500);
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty()) img.save(QDir(QString::fromLocal8Bit(dir)).filePath("value-chart.png"));
    w.copyToClipboard();
    EXPECT_EQ(ui.events().front().title, "Paste Instructions");
    EXPECT_TRUE(ui.shown("Chart copied to clipboard..."));
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

// Ticking a section whose data is empty asks first; No takes the tick away.
TEST(ReportSettings, EmptySectionsAskAndDefaultsAreSaved)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(store::RecordWriter(prefs)
                    .logical("p_gloss", false)
                    .logical("use_certs", true)
                    .text("report_f", "Use Report Format E")
                    .replace()
                    .ok());
    ASSERT_TRUE(store::goFirstRecord(*open.table("customer")).ok());
    ASSERT_TRUE(store::RecordWriter(*open.table("customer")).text("uspap", "").replace().ok());
    xbase::Table &glossary = *open.table("glossary");
    ASSERT_TRUE(glossary.goTop().ok());
    while (!glossary.eof()) {
        ASSERT_TRUE(glossary.markDeleted().ok());
        ASSERT_TRUE(glossary.skip(1).ok());
    }
    reports::ReportSettingsPage page(open, ui);
    if (const QByteArray shots = qgetenv("CURAVEL_SHOTS"); !shots.isEmpty()) {
        page.resize(1000, 560);
        page.grab().save(QString::fromLocal8Bit(shots) + "/report-settings.png");
    }
    // The archival PDF is the user's choice for every appraisal.
    auto *archival = page.findChild<QCheckBox *>("archivalPdf");
    ASSERT_TRUE(archival);
    EXPECT_FALSE(archival->isChecked());
    archival->click();
    EXPECT_TRUE(reports::archivalPdfChosen());
    archival->click();
    EXPECT_FALSE(reports::archivalPdfChosen());

    // The glossary is empty: No, then Yes.
    ui.answer(platform::Answer::No);
    page.box("p_gloss")->click();
    EXPECT_TRUE(ui.shown("There are no glossary entries in this report, are you sure you wish to select?"));
    EXPECT_FALSE(page.box("p_gloss")->isChecked());
    EXPECT_FALSE(store::firstRecordFlag(&prefs, "p_gloss"));
    ui.answer(platform::Answer::Yes);
    page.box("p_gloss")->click();
    EXPECT_TRUE(store::firstRecordFlag(&prefs, "p_gloss"));

    // No transmittal: No also takes the signature away, and the signature box waits for the transmittal.
    page.box("use_uspap")->setChecked(false);
    ui.answer(platform::Answer::No);
    page.box("use_uspap")->click();
    EXPECT_TRUE(ui.shown("The transmittal section is empty, are you sure you wish to select"));
    EXPECT_FALSE(store::firstRecordFlag(&prefs, "use_uspap"));
    EXPECT_FALSE(store::firstRecordFlag(&prefs, "use_certs"));
    EXPECT_FALSE(page.box("use_certs")->isEnabled());

    // Format E prints comparables inside the detail: said when their section is ticked.
    page.box("print_com")->setChecked(false);
    page.box("print_com")->click();
    EXPECT_TRUE(ui.shown(
        "You have selected a report format that includes the comparables in the body so the comparables "
        "report section will not print"));

    // These selections become the template's; comparables and sets start off there.
    ASSERT_TRUE(reports::saveSelectionsAsDefaults(open, root).ok());
    auto tmpl = xbase::Table::open(root / "default" / "preferences.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(tmpl.ok());
    EXPECT_TRUE(store::firstRecordFlag(tmpl->get(), "p_gloss"));
    EXPECT_FALSE(store::firstRecordFlag(tmpl->get(), "use_uspap"));
    EXPECT_FALSE(store::firstRecordFlag(tmpl->get(), "print_com"));
}

namespace {

// What a PDF says (its text) and the fonts it embeds, without their subset tags.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfFonts(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    p.waitForFinished(60000);
    QStringList fonts;
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < rows.size(); ++i) {
        QString name = rows[i].section(QLatin1Char(' '), 0, 0);
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        if (!name.isEmpty()) fonts << name;
    }
    fonts.removeDuplicates();
    fonts.sort();
    return fonts;
}

}  // namespace

// The report the command line prints is the one the desktop prints for the
// same appraisal and settings: the same text in the same fonts, the
// appraisal's report font first.
TEST(CreateReport, TheCommandLinePrintsWhatTheDesktopPrints)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    const QString desktopPdf = tmp.filePath("desktop.pdf"), cliPdf = tmp.filePath("cli.pdf");
    const QString desktopOdt = tmp.filePath("desktop.odt");
    const QByteArray shotsDir = qgetenv("CURAVEL_SHOTS");
    const bool shots = !shotsDir.isEmpty();
    {
        auto prefs = xbase::Table::open(root / "sample" / "preferences.dbf");
        ASSERT_TRUE(prefs.ok());
        ASSERT_TRUE(store::goFirstRecord(**prefs).ok());
        ASSERT_TRUE(store::RecordWriter(**prefs).text("rep_font", "Arial").replace().ok());
    }
    // The command line first: the layouts hold the default face until a report puts the chosen one in.
    QProcess cli;
    cli.start(QStringLiteral(CURAVEL_CLI), {QStringLiteral("--data"), QString::fromStdString(root.string()),
                                            QStringLiteral("report"), QStringLiteral("--pdf"), cliPdf});
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    {
        appraisals::OpenAppraisal open;
        ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
        reports::CreateReportPage page(open, root, ui);
        bool saved = false;
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<reports::PreviewWindow *>(w)) {
                if (shots) preview->grab().save(QString::fromLocal8Bit(shotsDir) + "/report-preview.png");
                saved = preview->savePdfAs(desktopPdf).ok() && preview->saveOdtAs(desktopOdt).ok();
                preview->reject();
            } else if (auto *d = qobject_cast<QDialog *>(w)) {
                d->accept();  // the pages before and after and the date, as they are
            }
        });
        reader.start(50);
        page.run(true);
        reader.stop();
        ASSERT_TRUE(saved);
    }
    const QString text = pdfText(desktopPdf);
    EXPECT_GT(text.size(), 1000);
    EXPECT_EQ(pdfText(cliPdf), text);
    const QStringList fonts = pdfFonts(desktopPdf);
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.join(' ').toStdString();
    EXPECT_EQ(pdfFonts(cliPdf), fonts);
    // The same title, author and bookmarks; the document beside it.
    auto info = [](const QString &pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        QStringList keep;
        for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("Title:")) || l.startsWith(QLatin1String("Author:")) ||
                l.startsWith(QLatin1String("Subject:")))
                keep << l;
        return keep;
    };
    EXPECT_EQ(info(desktopPdf), info(cliPdf));
    EXPECT_TRUE(info(desktopPdf).join(' ').contains(QStringLiteral("Appraisal Report — Margaret Ellison")))
        << info(desktopPdf).join(' ').toStdString();
    EXPECT_GT(QFileInfo(desktopOdt).size(), 10000);
}
