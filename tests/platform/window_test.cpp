/*
 * Checks how the main window's saved place is turned into a usable one, and how its caption is put
 * together.
 */
#include <gtest/gtest.h>

#include "shell/window.h"

TEST(MainWindow, RestoredFromTheSavedStateWithItsMinimums)
{
    // Five saved values, then five expected. A negative position becomes 1 while 0 stays; a size
    // of 1021 by 650 is kept, but 1020 by 649 is raised to 1022 by 651. Only state 2 means
    // maximised.
    struct Case {
        int wstate, left, top, width, height;
        bool maximised;
        int l, t, w, h;
    } cases[] = {
        {2, 10, 10, 1400, 900, true, 10, 10, 1400, 900}, {0, -5, -30, 800, 600, false, 1, 1, 1022, 651},
        {0, 0, 0, 1021, 650, false, 0, 0, 1021, 650},    {0, 100, 50, 1020, 649, false, 100, 50, 1022, 651},
        {1, 3, 4, 1300, 700, false, 3, 4, 1300, 700},
    };
    for (const auto &c : cases) {
        const auto p = shell::restoredPlacement(c.wstate, c.left, c.top, c.width, c.height);
        EXPECT_EQ(p.maximised, c.maximised);
        EXPECT_EQ(p.left, c.l);
        EXPECT_EQ(p.top, c.t);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
    }
    EXPECT_EQ(shell::mainCaption(QString(), QStringLiteral("Sample")),
              QStringLiteral("Curavel Appraiser Edition  -The current active appraisal is Sample"));
    // The edition text goes between two fixed spaces, which is why the caption above, without one,
    // has both in a row.
    EXPECT_EQ(shell::mainCaption(QStringLiteral("Cloud"), QStringLiteral("Ellison")),
              QStringLiteral("Curavel Appraiser Edition Cloud -The current active appraisal is Ellison"));
}
