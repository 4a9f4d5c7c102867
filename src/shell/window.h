// The main window's caption and the rules for restoring its saved place and size.
#pragma once

#include <QString>

namespace shell {

struct WindowPlacement {
    bool maximised = false;
    int left = 1, top = 1, width = 1022, height = 651;
};

// From the company record's wstate, wleft, wtop, wwidth, wheight: maximised when
// wstate is 2; otherwise negative positions open at 1, a width under 1021 opens
// 1022 wide and a height under 650 opens 651 high.
WindowPlacement restoredPlacement(int wstate, int left, int top, int width, int height);

// "Curavel Appraiser Edition " + cloud + " -The current active appraisal is " + appraisal
QString mainCaption(const QString &cloud, const QString &appraisal);

}  // namespace shell
