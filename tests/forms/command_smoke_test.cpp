// Every command of the logs, the libraries, the working papers, time and
// expenses, the pictures, the spell checker and the prospects, run by name on the Sample with a scripted Ui,
// each window it opens closed again as a user would: none may fail, crash or report an error.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "admin/forms/logviewer.h"
#include "images/forms/imagetools.h"
#include "library/forms/libraryforms.h"
#include "prospects/forms/prospectsform.h"
#include "reports/forms/workingpapers.h"
#include "shell/menus.h"
#include "spell/forms/spelldialog.h"
#include "store/money.h"
#include "support/sample_tree.h"
#include "timeexpense/forms/timeexpenseforms.h"

// The Sample, a fixed clock and one registry the subsystems register into.
class CommandSmoke : public ::testing::Test {
protected:
    CommandSmoke()
    {
        commands.setErrorSink([this](const platform::ErrorReport &e) { errors << e.message; });
    }

    // What every subsystem's hooks share.
    void base(shell::AppraisalHooks &h)
    {
        h.root = tree.root;
        h.ui = &tree.ui;
        h.clock = &clock;
        h.current = [] { return QStringLiteral("Sample"); };
        h.closeAppraisal = [this] { tree.open.closeAll(); };
        h.openAppraisal = [this](const QString &name) {
            EXPECT_TRUE(appraisals::openAppraisal(tree.root, name, false, tree.ui, tree.open).ok());
        };
    }

    // Runs every command by name; every window that opens is closed, as a user closing it would.
    void runEach(const QStringList &names)
    {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
        });
        closer.start(20);
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(commands.run(name));
            EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
            errors.clear();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && !qobject_cast<QDialog *>(w)) w->close();
        }
    }

    SampleTree tree;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    shell::CommandRegistry commands;
    QStringList errors;
};

TEST_F(CommandSmoke, EveryLogLibraryReportAndTimeCommandRunsByName)
{
    {
        admin::LogHooks h;
        base(h);
        admin::addLogCommands(commands, h);
    }
    {
        library::LibraryHooks h;
        base(h);
        h.open = &tree.open;
        h.appraiser = QStringLiteral("Pat Example");
        library::addLibraryCommands(commands, h);
    }
    {
        reports::ReportHooks h;
        base(h);
        h.open = &tree.open;
        reports::addReportCommands(commands, h);
    }
    {
        timeexpense::TimeExpenseHooks h;
        base(h);
        h.clientRate = [] { return store::Money::fromCents(17500); };
        timeexpense::addTimeExpenseCommands(commands, h);
    }
    const QStringList names = commands.names();
    // The commands these subsystems register: a new one is run here too.
    EXPECT_EQ(names, (QStringList{"biblio_library",
                                  "categorylist",
                                  "document_library",
                                  "expcat",
                                  "expense",
                                  "exptype",
                                  "glossaryentryedit",
                                  "glossaryprint",
                                  "labels-print",
                                  "labels-print-5160",
                                  "maker_library",
                                  "objectlog",
                                  "scategorylist",
                                  "selectcertreport",
                                  "selectexpensereport",
                                  "selecttimereport",
                                  "signin_log",
                                  "sqllog",
                                  "time",
                                  "timer",
                                  "transferlog",
                                  "updatelog"}));
    runEach(names);
}

// The same for the pictures, the spell checker and the prospects.
TEST_F(CommandSmoke, EveryPictureSpellingAndProspectCommandRunsByName)
{
    {
        images::ImageHooks h;
        base(h);
        h.open = &tree.open;
        images::addImageCommands(commands, h);
    }
    {
        spell::SpellHooks h;
        base(h);
        h.open = &tree.open;
        spell::addSpellCommands(commands, h);
    }
    {
        prospects::ProspectHooks h;
        base(h);
        prospects::addProspectCommands(commands, h);
    }
    const QStringList names = commands.names();
    EXPECT_EQ(names, (QStringList{"changeimagespath", "closespellmasterall", "copyfiles", "copyimages",
                                  "edit_dictionary", "fs_del", "fs_spellfile", "picture_index_sheets",
                                  "prospects_contacts", "spellmasterall"}));
    runEach(names);
}
