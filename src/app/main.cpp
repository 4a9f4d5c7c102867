// The desktop program.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/program.h"

namespace {

// --help and --version are answered before any window or display is touched.
// Qt's own options (-platform, -style, …) are left to Qt.
int answerOptions(int argc, char *argv[], bool &answered)
{
    // Set before the loop so that each early return counts as answered; the flag is cleared again
    // when no argument was one of ours. Arguments are taken from left to right, so "--version
    // --help" prints the version alone.
    answered = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: curavel [--help] [--version]\n"
                "Curavel Appraiser, the desktop program: appraisals of personal property and their "
                "reports.\n"
                "The data folder is ~/Documents/Curavel Software Inc/appraiser, or the location set in "
                "~/.config/curavel/.\n"
                "Every job is also a command of curavel-cli (curavel-cli --help).\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("curavel %s\n", CURAVEL_VERSION);
            return 0;
        }
        // This test follows the two known names, so it catches what is left starting with two
        // dashes. "-platform" has one dash and passes on.
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "Error 11: unknown option '%s'\nusage: curavel [--help] [--version]\n",
                         argv[i]);
            return 2;
        }
    }
    answered = false;
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    bool answered = false;
    // The status alone cannot decide: 0 comes back both after --help and when nothing was
    // answered.
    if (const int rc = answerOptions(argc, argv, answered); answered) return rc;
    QApplication app(argc, argv);
    // Set before runDesktop, which reads the version back for the session.
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    QApplication::setApplicationVersion(QStringLiteral(CURAVEL_VERSION));
    return app::runDesktop(app);
}
