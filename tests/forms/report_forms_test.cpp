#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>

#include "platform/scripted_ui.h"
#include "reports/forms/chartwindow.h"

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
