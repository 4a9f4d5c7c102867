/*
 * Puts the data repairs within the user's reach: a dialog that explains the repair of the current
 * appraisal, and the commands that start each repair. The commands that repair or reindex note the
 * current appraisal's name, close it, call the repair function and open an appraisal again. The
 * closing has to come first, because the object table and the appraisal list are opened
 * exclusively. The open appraisal, the clock, the log and the messages are reached through
 * RepairHooks.
 */
#include "repair/forms/repairforms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "repair/fixes.h"
#include "repair/reindex.h"
#include "repair/upgrade.h"
#include "shell/menus.h"

namespace repair {

namespace {

// The message a damaged memo file gives, as the user saw it.
QPixmap damagedMemoMessage()
{
    QPixmap pm(420, 120);
    pm.fill(QColor(240, 240, 240));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(160, 160, 160));
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height.
    // Shrinking 420 by 120 to 419 by 119 keeps the right and bottom edges inside the picture.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    p.fillRect(QRect(1, 1, 418, 22), QColor(0, 84, 166));
    p.setPen(Qt::white);
    p.drawText(QRect(8, 1, 400, 22), Qt::AlignVCenter, QStringLiteral("Curavel Appraiser"));
    p.setBrush(QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    // The disc's centre is at 16 + 16 = 32 and 38 + 16 = 54. The cross runs from 24 to 40 and from
    // 46 to 62, around the same point, so the two must be moved together.
    p.drawEllipse(QRect(16, 38, 32, 32));
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(24, 46, 40, 62);
    p.drawLine(40, 46, 24, 62);
    p.setPen(Qt::black);
    p.drawText(QRect(62, 34, 340, 44), Qt::AlignVCenter | Qt::TextWordWrap,
               QStringLiteral("Memo file object.fpt is missing or is invalid."));
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(225, 225, 225));
    p.drawRect(QRect(330, 86, 76, 24));
    p.setPen(Qt::black);
    p.drawText(QRect(330, 86, 76, 24), Qt::AlignCenter, QStringLiteral("OK"));
    return pm;
}

}  // namespace

RepairCurrentForm::RepairCurrentForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Repair Current Appraisal"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QLabel(
        QStringLiteral("This program should be used if you are getting a message like the one shown below.  "
                       "If you suspect any other problems with your appraisal data, please contact our "
                       "support department."),
        this);
    top->setWordWrap(true);
    lay->addWidget(top);
    auto *picture = new QLabel(this);
    picture->setPixmap(damagedMemoMessage());
    picture->setAlignment(Qt::AlignCenter);
    lay->addWidget(picture);
    auto *bottom = new QLabel(
        QStringLiteral("To repair this appraisal, click the \"Continue with Repair\" button below or click "
                       "the Close button to cancel."),
        this);
    bottom->setWordWrap(true);
    lay->addWidget(bottom);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    continue_ = new QPushButton(QStringLiteral("Continue with Repair"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    // accept makes exec return Accepted, which the fixcorrupt command takes as the go-ahead.
    // Close, or shutting the window, gives Rejected.
    connect(continue_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(continue_);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    setMinimumWidth(480);
}

// The main commands hold their own copy of h, since they run after this function has returned. The
// admincheck ones hold a reference to the registry instead, so it must stay in place for as long
// as they can be run.
void addRepairCommands(shell::CommandRegistry &commands, const RepairHooks &h)
{
    auto reindexRun = [h] {
        const QString name = h.current();
        h.closeAppraisal();
        auto r = reindexAppraisal(h.root, name);
        QString next = name;
        if (!r) {
            h.ui->failure(r.error(), QStringLiteral("Reindex Current Appraisal"));
        } else if (!r->missing.empty() && name.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) != 0) {
            h.ui->message({missingFilesMessage(name), missingFilesTitle(name), platform::Icon::Stop,
                           platform::Buttons::Ok, 0, 0});
            next = QStringLiteral("Sample");
        } else {
            h.ui->message({QStringLiteral("Re-index of appraisal complete, will try next to open it"),
                           QStringLiteral("Complete"), platform::Icon::Information, platform::Buttons::Ok, 0,
                           2});
        }
        h.openAppraisal(next);
    };
    commands.add(QStringLiteral("reindexcurrentappraisal-run"), reindexRun);
    commands.add(QStringLiteral("admincheckreindex"),
                 [&commands] { commands.run(QStringLiteral("reindexcurrentappraisal-run")); });

    auto fixCorrupt = [h] {
        const QString name = h.current();
        h.closeAppraisal();
        RepairCurrentForm form(h.parentWidget());
        // Closed without repairing: nothing was done, and nothing says otherwise.
        const bool repair = form.exec() == QDialog::Accepted;
        // A cancelled dialog gives an empty status, which counts as success. The test of repair
        // below therefore has to come before the messages, or a cancel would be announced as
        // finished.
        const xbase::Status st =
            repair ? checkForCorrupt(h.root, name, h.clock->now(), *h.ui) : xbase::Status{};
        h.openAppraisal(name);
        if (!repair) return;
        if (!st) {
            h.log(QStringLiteral("Repair Current Appraisal"), st.error().number(),
                  QString::fromStdString(st.error().message));
            h.ui->failure(st.error(), QStringLiteral("Repair Current Appraisal"));
            return;
        }
        h.ui->message({QStringLiteral("Finished...Click OK to continue"), QStringLiteral("Data Message"),
                       platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    };
    commands.add(QStringLiteral("fixcorrupt"), fixCorrupt);
    commands.add(QStringLiteral("admincheckrepair"),
                 [&commands] { commands.run(QStringLiteral("fixcorrupt")); });

    auto fixList = [h] {
        // The question comes before the closing, so a No leaves the open appraisal as it is.
        if (!h.ui->ask(
                QStringLiteral(
                    "This program may be used to rebuild the list of appraisals \nif the list of appraisals "
                    "is blank when trying to open an existing appraisal \n\nClick Yes to continue or No to "
                    "cancel."),
                QStringLiteral("Fix Open Existing Appraisal File")))
            return;
        const QString name = h.current();
        h.closeAppraisal();
        auto added = repairAppraisalList(h.root, h.clock->today());
        // Opening the appraisal again runs its integrity check in single-user mode.
        h.openAppraisal(name);
        if (!added) {
            h.ui->failure(added.error(), QStringLiteral("Appraisal List Updated"));
            return;
        }
        // The number covers rows added for folders the list lacked, not rows that were only made
        // visible again, so it can be 0 after a useful run.
        h.ui->message({QStringLiteral("All done, click OK to continue! Added back %1 Appraisals").arg(*added),
                       QStringLiteral("Appraisal List Updated"), platform::Icon::Exclamation,
                       platform::Buttons::Ok, 0, 0});
    };
    commands.add(QStringLiteral("fixdatabase"), fixList);
    commands.add(QStringLiteral("admincheckrebuild"),
                 [&commands] { commands.run(QStringLiteral("fixdatabase")); });

    commands.add(QStringLiteral("uptoall"), [h] {
        // The name is read first because verifyAllData is handed closeAppraisal and may call it.
        // The appraisal is opened again only when verifyAllData returns true.
        const QString name = h.current();
        // The appraisal closes only once the user goes on.
        if (verifyAllData(h.root, h.clock->now(), *h.ui, nullptr, h.closeAppraisal)) h.openAppraisal(name);
    });
}

}  // namespace repair
