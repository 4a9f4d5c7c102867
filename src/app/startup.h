// The start-up sequence up to the main window, the steps after it (the update
// reminder), and the shutdown's saving of the window. The widgets (splash, main
// window) are the desktop program's; everything here runs through the Ui port.
#pragma once

#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/errorlog.h"
#include "platform/ui.h"
#include "shell/window.h"
#include "store/datafolder.h"

namespace app {

// The program-wide values the other parts read.
struct Session {
    std::filesystem::path dataFolder;           // the root data folder
    QString global = QStringLiteral("Sample");  // folder name of the current appraisal
    bool multi = false;
    bool useLogin = false;
    QString cloud;  // "Cloud" when the data live in a synchronised cloud folder
    QString catlabel = QStringLiteral("Categories");
    QString scatlabel = QStringLiteral("Subcategories");
    QString appraiserName, appraiserFirstName;
    QString orgname;
    QString companyFirstName, companyLastName;
    std::filesystem::path autocompTable;
    shell::WindowPlacement placement;
    // What the program offers in place of the office programs: the title page and
    // the spreadsheet export are written by the program itself and always work;
    // mail goes through the desktop's mail program.
    bool wordInstalled = true;
    bool excelInstalled = true;
    bool outlookInstalled = false;

    std::filesystem::path sharedFolder() const { return dataFolder / "sharedfiles"; }
    std::filesystem::path appraisalFolder() const { return store::appraisalFolder(dataFolder, global); }
};

// Background colours of text boxes: focused, left, and a required one left empty.
inline constexpr QRgb kFocusColour = 0xFFD0F1F9;
inline constexpr QRgb kLostColour = 0xFFFFFFFF;
inline constexpr QRgb kRequiredColour = 0xFFFF8080;

inline const QString kUpdateQuestion = QStringLiteral(
    "It has been 60 days or more since you last checked for Curavel updates. Do you wish to check now?");

class Startup {
public:
    using ErrorSink = std::function<void(const platform::ErrorReport &)>;
    Startup(platform::Ui &ui, const platform::Clock &clock, ErrorSink errors)
        : ui_(ui), clock_(clock), errors_(std::move(errors))
    {
    }

    // From the resolved data folder to the globals: stops the program (nothing)
    // when the folder is unusable or the first-run installation fails. Any other
    // error goes to the error sink and the sequence goes on.
    std::optional<Session> prepare(const store::DataFolderResult &where);

    // After the main window is shown: the first start records today as the last
    // update check; later, in single-user mode outside a cloud folder, a check
    // older than 60 days is offered. True when the user wants to check now.
    bool afterWindow(const Session &s);
    // Whether afterWindow found the installation's first start: the appraiser
    // is then asked who they are before the first report.
    bool firstStart() const { return firstStart_; }
    // The names of the company record read again (after "Appraiser Information").
    static void refreshNames(Session &s);

    // The steps in the order they ran, for the record.
    const QStringList &trace() const { return trace_; }
    // The data upgrades this start ran.
    const std::vector<QString> &upgrades() const { return upgrades_; }

private:
    void step(const QString &name) { trace_ << name; }
    void fail(const xbase::Error &e, const QString &source, int line);
    void readCompany(Session &s);
    bool firstStart_ = false;
    void openAppraisal(Session &s);
    void readLabels(Session &s);

    platform::Ui &ui_;
    const platform::Clock &clock_;
    ErrorSink errors_;
    QStringList trace_;
    std::vector<QString> upgrades_;
};

// The integrity step before an appraisal opens (single-user): its tables and
// the shared ones reindexed. False when the appraisal misses files: the user
// has been told and the Sample appraisal is to be opened instead.
bool integrityCheck(platform::Ui &ui, const std::filesystem::path &root, const QString &appraisal,
                    const std::function<void(const platform::ErrorReport &)> &errors);
// Whether the shared company record says multi-user mode.
bool companyIsMulti(const std::filesystem::path &root);

// Shutdown in single-user mode stores the window's state in the company record
// (state 2 when maximised). Multi-user mode saves nothing.
xbase::Status saveWindowState(const Session &s, const shell::WindowPlacement &p);

// Whether shutdown offers the quick backup: single-user mode outside a cloud folder.
inline bool offersBackupAtExit(const Session &s)
{
    return !s.multi && s.cloud.isEmpty();
}

}  // namespace app
