// The desktop program for the two-desktop test: the program as `curavel` runs
// it (the same start, login, window and loop), signed in as the user given,
// taking its orders on standard input, one per line, the fields separated by
// tabs. Each order is answered by one JSON line on standard output; every box
// the program shows is reported on a line of its own ({"box": …}) and answered
// with its default button, as a user pressing Enter would.
//
//     curavel-desk-driver USER PASSWORD
//
// Orders: objects | goto ID | edit | type FIELD TEXT | save | add NAME |
// comparable NAME | time DESCRIPTION HOURS | list | state | shot FILE |
// menu PAD | screen FILE | quit
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "admin/forms/loginform.h"
#include "app/program.h"
#include "app/session.h"
#include "objects/forms/comparablespage.h"
#include "objects/forms/objectspage.h"
#include "objects/objects.h"
#include "shell/forms/mainwindow.h"
#include "store/record.h"
#include "timeexpense/forms/timeexpenseforms.h"
#include "workspace/forms/workspaceform.h"
#include "xbase/table.h"

namespace {

void say(const QJsonObject &o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void type(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        emit e->editingFinished();
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        // Into the box and out again, as the Tab key goes (sent, since the
        // window need not have the X server's focus).
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(m, &in);
        m->setPlainText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(m, &out);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->setCurrentText(text);
    }
    QApplication::processEvents();
}

class Driver : public QObject {
public:
    Driver(app::DesktopSession &desk, shell::MainWindow &window) : desk_(desk), window_(window)
    {
        notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readOrders(); });
        say({{"ready", true}, {"appraisal", desk_.session().global}, {"multi", desk_.session().multi}});
    }
    // A time entry being made: filled and saved when its form comes up.
    QString timeDescription, timeHours;
    bool timeSaved = false;

private:
    void readOrders()
    {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            notifier_->setEnabled(false);
            desk_.shutdown();
            return;
        }
        pending_ += QByteArray(buf, int(n));
        int at;
        while ((at = pending_.indexOf('\n')) >= 0) {
            orders_ << QString::fromUtf8(pending_.left(at));
            pending_.remove(0, at + 1);
        }
        next();
    }

    // One order at a time: an order that lets events run (a dialog, a
    // repaint) never starts the next one inside it.
    void next()
    {
        if (busy_ || orders_.isEmpty()) return;
        busy_ = true;
        const QString line = orders_.takeFirst();
        run(line.split(QLatin1Char('\t')));
        busy_ = false;
        if (!orders_.isEmpty()) QTimer::singleShot(0, this, [this] { next(); });
    }

    objects::ObjectsPage *page() const
    {
        auto *ws = desk_.workspaceForm();
        return ws ? ws->objectsPage() : nullptr;
    }

    QJsonObject current() const
    {
        objects::ObjectsPage *p = page();
        if (!p) return {};
        xbase::Table &t = p->editor().table();
        store::RecordReader r(t);
        return {{"recno", int(t.recno())},
                {"id", qint64(r.integer("id").value_or(0))},
                {"serialno", qint64(r.integer("serialno").value_or(0))},
                {"name", r.text("idxentry").value_or({}).trimmed()},
                {"state", int(p->editor().state())}};
    }

    void run(const QStringList &o)
    {
        const QString what = o.value(0);
        objects::ObjectsPage *p = page();
        if (what == QLatin1String("objects")) {
            desk_.workspaceForm()->showPage(3);
            say({{"objects", page() != nullptr}});
        } else if (!p && what != QLatin1String("time") && what != QLatin1String("quit") &&
                   what != QLatin1String("shot")) {
            say({{"error", "no Objects page"}});
        } else if (what == QLatin1String("goto")) {
            say({{"found", p->findById(o.value(1))}, {"object", current()}});
        } else if (what == QLatin1String("edit")) {
            p->edit();
            say({{"editing", p->editor().state() == objects::ObjectEditor::State::Editing},
                 {"object", current()}});
        } else if (what == QLatin1String("type")) {
            QWidget *w = p->fieldWidget(o.value(1));
            if (w) type(w, o.value(2));
            say({{"typed", w != nullptr}});
        } else if (what == QLatin1String("save")) {
            p->save();
            say({{"saved", p->editor().state() == objects::ObjectEditor::State::Browse},
                 {"object", current()}});
        } else if (what == QLatin1String("add")) {
            p->add();
            const bool adding = p->editor().state() == objects::ObjectEditor::State::Adding;
            if (adding) {
                type(p->fieldWidget(QStringLiteral("idxentry")), o.value(1));
                p->save();
            }
            say({{"added", adding && p->editor().state() == objects::ObjectEditor::State::Browse},
                 {"object", current()}});
        } else if (what == QLatin1String("comparable")) {
            objects::ComparablesPage *c = p->comparablesPage();
            // The Comparables tab, where a user adds one.
            for (int i = 0; i < p->subPages()->count(); ++i)
                if (p->subPages()->widget(i)->isAncestorOf(c) || p->subPages()->widget(i) == c)
                    p->subPages()->setCurrentIndex(i);
            QApplication::processEvents();
            const int before = c->grid()->rowCount();
            c->add();
            const int rows = c->grid()->rowCount();
            if (rows > before) {
                // The new row's name cell is open for typing: the name, then Enter.
                QApplication::processEvents();
                QLineEdit *cell = nullptr;
                for (QLineEdit *e : c->grid()->viewport()->findChildren<QLineEdit *>())
                    if (e->isVisible()) cell = e;
                if (cell) {
                    cell->setText(o.value(1));
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(cell, &enter);
                }
                QApplication::processEvents();
            }
            say({{"comparables", c->grid()->rowCount()}, {"added", rows > before}});
        } else if (what == QLatin1String("time")) {
            timeDescription = o.value(1);
            timeHours = o.value(2);
            timeSaved = false;
            desk_.commands().run(QStringLiteral("time"));
            say({{"time", timeSaved}});
        } else if (what == QLatin1String("list")) {
            QJsonArray rows;
            for (int i = 0; i < p->list()->topLevelItemCount(); ++i)
                rows.append(p->list()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                            p->list()->topLevelItem(i)->text(1));
            say({{"list", rows}});
        } else if (what == QLatin1String("state")) {
            say({{"object", current()}});
        } else if (what == QLatin1String("shot")) {
            say({{"shot", window_.grab().save(o.value(1))}});
        } else if (what == QLatin1String("menu")) {
            // A pad of the menu bar opened, as a click on it does; "screen" then shows it.
            bool opened = false;
            for (QAction *a : window_.menuBar()->actions())
                if (a->text().remove(QLatin1Char('&')) == o.value(1) && a->menu()) {
                    a->menu()->popup(window_.mapToGlobal(window_.menuBar()->actionGeometry(a).bottomLeft()));
                    opened = true;
                }
            QApplication::processEvents();
            say({{"menu", opened}});
        } else if (what == QLatin1String("screen")) {
            // The open menu (or the window) as it shows.
            QWidget *shown = QApplication::activePopupWidget();
            say({{"screen", (shown ? shown : static_cast<QWidget *>(&window_))->grab().save(o.value(1))}});
            if (shown) shown->close();
        } else if (what == QLatin1String("quit")) {
            say({{"quit", true}});
            desk_.shutdown();
        } else {
            say({{"error", "unknown order " + what}});
        }
    }

    app::DesktopSession &desk_;
    shell::MainWindow &window_;
    QSocketNotifier *notifier_;
    QByteArray pending_;
    QStringList orders_;
    bool busy_ = false;
};

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    QApplication::setApplicationVersion(QStringLiteral("test"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: curavel-desk-driver USER PASSWORD\n");
        return 2;
    }
    const QString user = QString::fromLocal8Bit(argv[1]), password = QString::fromLocal8Bit(argv[2]);
    QPointer<Driver> driver;
    bool signedIn = false;
    // What a user does at the boxes the program puts up: sign in, make the
    // time entry asked for, and read and confirm every message.
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<admin::LoginForm *>(w)) {
            if (signedIn) return;
            signedIn = true;
            login->userBox()->setText(user);
            login->passwordBox()->setText(password);
            login->tryLogin();
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            say({{"box", box->text()}, {"title", box->windowTitle()}});
            if (QAbstractButton *b = box->defaultButton())
                b->click();
            else
                box->accept();
        } else if (auto *entry = qobject_cast<timeexpense::TimeEntryForm *>(w); entry && driver) {
            if (!entry->editing()) entry->addNew();
            entry->descriptionBox()->setText(driver->timeDescription);
            entry->hoursBox()->setText(driver->timeHours);
            emit entry->hoursBox()->editingFinished();
            driver->timeSaved = entry->save();
            entry->accept();
        }
    });
    hand.start(20);
    return app::runDesktop(app, [&](app::DesktopSession &desk, shell::MainWindow &window) {
        driver = new Driver(desk, window);
        driver->setParent(&window);
    });
}
