// A headless Qt application for fuzz targets that lay out text.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace fuzzinput {

inline void startQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
}

}  // namespace fuzzinput
