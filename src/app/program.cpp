#include "app/program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QSplashScreen>
#include <QTimer>

#include "admin/forms/loginform.h"
#include "admin/login.h"
#include "app/session.h"
#include "images/forms/mediaplayer.h"
#include "images/forms/picturedialogs.h"
#include "platform/clock.h"
#include "platform/forms/qt_ui.h"
#include "platform/single_instance.h"
#include "shell/forms/icons.h"
#include "shell/forms/mainwindow.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace {

class Splash {
public:
    Splash() : splash_(picture())
    {
        splash_.show();
        QApplication::processEvents();
        shown_.start();
    }
    // Waits out what remains of the two seconds, then closes.
    void finish()
    {
        if (splash_.isVisible() && shown_.elapsed() < 2000) {
            QEventLoop wait;
            QTimer::singleShot(int(2000 - shown_.elapsed()), &wait, &QEventLoop::quit);
            wait.exec();
        }
        splash_.close();
    }

private:
    static QPixmap picture()
    {
        QPixmap picture(480, 260);
        picture.fill(QColor(0x4f, 0xbf, 0xf7));
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        QFont title = p.font();
        title.setPointSize(24);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRect(0, 60, 480, 60), Qt::AlignCenter, QStringLiteral("Curavel Appraiser"));
        QFont small = p.font();
        small.setPointSize(11);
        small.setBold(false);
        p.setFont(small);
        p.drawText(QRect(0, 130, 480, 30), Qt::AlignCenter,
                   QStringLiteral("Appraisals of personal property"));
        p.drawText(QRect(0, 210, 480, 30), Qt::AlignCenter, QStringLiteral("Curavel Software Inc"));
        return picture;
    }
    QSplashScreen splash_;
    QElapsedTimer shown_;
};

}  // namespace

namespace app {

int runDesktop(QApplication &app, const Ready &ready)
{
    // One copy per user: a second launch brings the running one forward and ends.
    platform::SingleInstance instance(platform::instanceKey());
    if (!instance.claim()) return 0;
    // Records flagged deleted are invisible everywhere in the program.
    xbase::Table::setDefaultDeletedHidden(true);

    platform::QtUi ui;
    ui.setPictureChooser(&images::PictureDialog::choose);
    platform::SystemClock clock;
    app::DesktopSession desk(ui, clock, QApplication::applicationVersion(), [] { QApplication::quit(); });
    ui.setFailureLog(
        [&desk](const xbase::Error &e, const QString &title) { desk.logShownFailure(e, title); });

    Splash splash;
    if (desk.start(store::resolveDataFolder()) == app::DesktopSession::Start::Stop) return 1;
    const app::Session &session = desk.session();

    // Cancelling the login ends the program. Without a login the splash stays
    // while the main window is built, and the window shows when the splash's
    // two seconds are over.
    if (desk.needsLogin()) {
        splash.finish();
        admin::LoginForm login(session.sharedFolder(), session.multi, ui, clock);
        if (login.exec() != QDialog::Accepted || !login.result()) return 0;
        desk.loggedIn(*login.result());
    }
    desk.registerCommands();

    shell::MainWindow w(desk.commands(), session.multi, desk.isAdmin());
    desk.attachWindow(&w);
    w.setWindowIcon(shell::picture(QStringLiteral("curavellogo"), 64));
    w.setMinimumSize(std::max(640, w.minimumWidth()), 480);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &w, [&w] {
        if (w.isMinimized()) w.showNormal();
        w.raise();
        w.activateWindow();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &w, [&desk] { desk.desktopLogout(); });

    const shell::WindowPlacement &place = session.placement;
    w.setGeometry(place.left, place.top, place.width, place.height);
    // The workspace is filled inside the window while the splash still shows;
    // the window comes with it when the splash's two seconds are over.
    desk.openWorkspace();
    (void)w.grab();  // laid out and drawn once unseen: showing it is then quick
    splash.finish();
    if (place.maximised)
        w.showMaximized();
    else
        w.show();

    // The start-up sound, when the company asks for it and the file is there.
    if (store::firstRecordFlag(desk.current().table("company"), "playsound"))
        images::playOnce(
            QString::fromStdString((session.dataFolder / "sharedfiles" / "kvstart.wav").string()), &w);
    if (ready) ready(desk, w);
    desk.afterWindow();
    return app.exec();
}

}  // namespace app
