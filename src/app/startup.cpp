#include "app/startup.h"

#include <system_error>

#include "repair/reindex.h"
#include "repair/upgrade.h"
#include "store/catalogue.h"
#include "store/install.h"
#include "store/record.h"
#include "store/sharecheck.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace app {

void Startup::fail(const xbase::Error &e, const QString &source, int line)
{
    if (errors_)
        errors_({e.number(), QString::fromStdString(e.text()), source, QStringLiteral("start"), line});
}

std::optional<Session> Startup::prepare(const store::DataFolderResult &where)
{
    // The single-instance test and the error handler come before this, in the
    // program's main. Registering ActiveX controls, the DPI call and the character
    // map exist only on Windows and have no counterpart here.
    step(QStringLiteral("datafolder"));
    if (where.outcome == store::DataFolderResult::Outcome::NoLocation) {
        ui_.notice(where.message(), where.seconds());
        return std::nullopt;
    }
    if (!where.ok()) {
        ui_.message({where.message(), where.title(), platform::Icon::Stop, platform::Buttons::Ok, 0,
                     where.seconds()});
        return std::nullopt;
    }
    Session s;
    s.dataFolder = where.folder;

    // An installation from an older version: in single-user mode the data are
    // brought up to date before anything else reads them (multi-user data must
    // already be current: other workstations have them open).
    std::error_code ec;
    if (fs::exists(where.folder / "sharedfiles" / "company.dbf", ec) && !companyIsMulti(where.folder)) {
        step(QStringLiteral("runupdates"));
        const repair::UpgradeRun run = repair::runUpgrades(where.folder, clock_.now(), &ui_);
        for (const QString &f : run.failures)
            fail(xbase::Error{xbase::Err::WriteFailed, f.toStdString()}, QStringLiteral("runupdates"),
                 __LINE__);
        upgrades_ = run.ran;
    }

    // First run, or a missing Sample appraisal: install what is missing.
    step(QStringLiteral("install"));
    if (!fs::exists(where.folder / "sample" / "object.dbf", ec))
        ui_.notice(QStringLiteral("Creating Sample Appraisal......."), 2);
    if (auto installed = store::install(where.folder); !installed) {
        ui_.failure(installed.error(), QStringLiteral("Curavel Appraiser"));
        return std::nullopt;
    }

    step(QStringLiteral("company"));
    readCompany(s);
    // Several programs on one folder rely on its record locks: a share that
    // keeps them on one computer only is named before anyone edits.
    if (s.multi) {
        step(QStringLiteral("sharecheck"));
        if (const store::ShareCheck share = store::checkShare(s.dataFolder); !share.honoured)
            ui_.message({share.message(s.dataFolder), QStringLiteral("Record locks"),
                         platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
    }
    // The data upgrades of a single-user start run here once they exist.

    step(QStringLiteral("appraisal"));
    openAppraisal(s);

    step(QStringLiteral("globals"));
    readLabels(s);
    s.autocompTable = s.sharedFolder() / "autocomp.dbf";
    return s;
}

namespace {

// The company's names: the organisation, and in single-user mode the appraiser.
void namesFrom(const store::RecordReader &r, Session &s)
{
    auto text = [&](const char *f) { return r.text(f).ok() ? r.text(f).value().trimmed() : QString(); };
    s.orgname = text("orgname");
    s.companyFirstName = text("firstname");
    s.companyLastName = text("lastname");
    if (!s.multi) {
        s.appraiserFirstName = text("firstname");
        s.appraiserName = (s.appraiserFirstName + QLatin1Char(' ') + text("lastname")).trimmed();
    }
}

}  // namespace

void Startup::refreshNames(Session &s)
{
    auto company = xbase::Table::open(s.sharedFolder() / "company.dbf", xbase::OpenMode::ReadOnly);
    if (company && store::goFirstRecord(**company) && !(*company)->eof())
        namesFrom(store::RecordReader(**company), s);
}

void Startup::readCompany(Session &s)
{
    auto company = xbase::Table::open(s.sharedFolder() / "company.dbf", xbase::OpenMode::ReadOnly);
    if (!company) {
        fail(company.error(), QStringLiteral("use company"), __LINE__);
        return;
    }
    xbase::Table &t = **company;
    if (!store::goFirstRecord(t) || t.eof()) return;
    store::RecordReader r(t);
    auto text = [&](const char *f) { return r.text(f).ok() ? r.text(f).value().trimmed() : QString(); };
    auto flag = [&](const char *f) { return r.logical(f).ok() && r.logical(f).value(); };
    auto number = [&](const char *f) { return r.integer(f).ok() ? int(r.integer(f).value()) : 0; };
    s.multi = flag("multi");
    s.useLogin = flag("uselog");
    namesFrom(r, s);
    // Multi-user mode always starts on the Sample appraisal; the login moves the
    // user to their own.
    if (!s.multi && !text("lastdb").isEmpty()) s.global = text("lastdb");
    if (flag("cloud")) s.cloud = QStringLiteral("Cloud");
    s.placement = shell::restoredPlacement(number("wstate"), number("wleft"), number("wtop"),
                                           number("wwidth"), number("wheight"));
}

void Startup::openAppraisal(Session &s)
{
    fs::path folder = store::appraisalFolder(s.dataFolder, s.global);
    std::error_code ec;
    if (s.global.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) != 0 &&
        !fs::exists(folder / "object.dbf", ec)) {
        // The last appraisal is gone (deleted, or another computer's): the Sample
        // one stands in, and the user is told which one is missing.
        ui_.message(
            {QStringLiteral("Oops, cannot find the last appraisal you opened\nLoading sample appraisal."),
             QStringLiteral("Cannot find %1 appraisal").arg(s.global), platform::Icon::Information,
             platform::Buttons::Ok, 0, s.multi ? 5 : 0});
        s.global = QStringLiteral("Sample");
        folder = s.dataFolder / "sample";
    }
    if (s.multi) return;  // shared tables are not rebuilt under other users
    ui_.notice(QStringLiteral("Checking appraisal integrity......"), 0.3);
    if (!integrityCheck(ui_, s.dataFolder, s.global, errors_)) s.global = QStringLiteral("Sample");
    ui_.notice(QStringLiteral("Finished checking appraisal integrity......"), 0.3);
}

void Startup::readLabels(Session &s)
{
    auto labels = xbase::Table::open(store::appraisalFolder(s.dataFolder, s.global) / "labels.dbf",
                                     xbase::OpenMode::ReadOnly);
    if (!labels) {
        fail(labels.error(), QStringLiteral("use labels"), __LINE__);
        return;
    }
    if (!store::goFirstRecord(**labels) || (*labels)->eof()) return;
    store::RecordReader r(**labels);
    if (auto cat = r.text("cat"); cat && !cat->trimmed().isEmpty()) s.catlabel = cat->trimmed();
    if (auto scat = r.text("scat"); scat && !scat->trimmed().isEmpty()) s.scatlabel = scat->trimmed();
}

bool Startup::afterWindow(const Session &s)
{
    step(QStringLiteral("reminder"));
    auto company = xbase::Table::open(s.sharedFolder() / "company.dbf", xbase::OpenMode::Shared);
    if (!company) {
        fail(company.error(), QStringLiteral("use company"), __LINE__);
        return false;
    }
    xbase::Table &t = **company;
    if (!store::goFirstRecord(t) || t.eof()) return false;
    store::RecordReader r(t);
    const QDate today = clock_.today();
    if (r.logical("first_time").ok() && r.logical("first_time").value()) {
        firstStart_ = true;
        // The first start: the one-time control registration of Windows has no
        // counterpart; what remains is to start the update reminder's clock.
        if (auto st = store::RecordWriter(t).logical("first_time", false).date("update", today).replace();
            !st)
            fail(st.error(), QStringLiteral("replace first_time"), __LINE__);
        return false;
    }
    if (s.multi || !s.cloud.isEmpty()) return false;
    const auto last = r.date("update");
    if (!last) return false;
    if (last->isValid() && *last >= today.addDays(-60)) return false;
    if (ui_.message({kUpdateQuestion, QStringLiteral("Check for updates"), platform::Icon::Question,
                     platform::Buttons::YesNo, 0, 0}) == platform::Answer::Yes)
        return true;
    if (auto st = store::RecordWriter(t).date("update", today).replace(); !st)
        fail(st.error(), QStringLiteral("replace update"), __LINE__);
    return false;
}

bool integrityCheck(platform::Ui &ui, const fs::path &root, const QString &appraisal,
                    const std::function<void(const platform::ErrorReport &)> &errors)
{
    auto r = repair::reindexAppraisal(root, appraisal);
    if (!r) {
        if (errors)
            errors({r.error().number(), QString::fromStdString(r.error().text()),
                    QStringLiteral("reindexcurrentappraisal"), QStringLiteral("start"), __LINE__});
        return true;
    }
    if (r->missing.empty() || appraisal.compare(QStringLiteral("Sample"), Qt::CaseInsensitive) == 0)
        return true;
    const QString folder =
        QString::fromStdString(store::appraisalFolder(root, appraisal).filename().string());
    ui.message({repair::missingFilesMessage(folder), repair::missingFilesTitle(folder), platform::Icon::Stop,
                platform::Buttons::Ok, 0, 0});
    return false;
}

bool companyIsMulti(const fs::path &root)
{
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly, false);
    if (!company || !store::goFirstRecord(**company) || (*company)->eof()) return false;
    return store::RecordReader(**company).logical("multi").value_or(false);
}

xbase::Status saveWindowState(const Session &s, const shell::WindowPlacement &p)
{
    if (s.multi) return {};
    auto company = xbase::Table::open(s.sharedFolder() / "company.dbf", xbase::OpenMode::Shared);
    if (!company) return company.error();
    xbase::Table &t = **company;
    if (!store::goFirstRecord(t) || t.eof()) return {};
    store::RecordWriter w(t);
    // A maximised window keeps its normal place too, for when it is restored.
    w.integer("wstate", p.maximised ? 2 : 0)
        .integer("wleft", p.left)
        .integer("wtop", p.top)
        .integer("wwidth", p.width)
        .integer("wheight", p.height);
    return w.replace();
}

}  // namespace app
