/*
 * Builds the two main menus and the toolbar as plain lists of values, and runs the commands those
 * lists name. Small helpers make single entries, further helpers group the entries both menus
 * share, and singleUserMenu() and multiUserMenu() arrange them into pads. Nothing here creates a
 * widget or checks a command: an entry carries only a name, which later has to match one given to
 * CommandRegistry::add(). CommandRegistry::run() then takes such a name through lookup, guard
 * check and call, and turns an exception from the command into a report. report() hands that to
 * the sink, or to standard error when the sink is unset or throws.
 */
#include "shell/menus.h"

#include <cstdio>

#include "platform/failure.h"

namespace shell {

namespace {
// Errors that are not the program's own numbered errors.
constexpr int kUnexpectedErrorNumber = 1098;
}  // namespace

namespace {

// Makes a command entry; kind is not set because Command is the struct's default. The arguments
// run caption, command, picture, shortcut, status, which is not the field order of MenuEntry, so
// each field is assigned by name. To give a shortcut without a picture, pass {} in the picture's
// place, as the F1 help entry does.
MenuEntry cmd(const QString &caption, const QString &command, const QString &picture = {},
              const QString &shortcut = {}, const QString &status = {})
{
    MenuEntry e;
    e.caption = caption;
    e.command = command;
    e.picture = picture;
    e.shortcut = shortcut;
    e.status = status;
    return e;
}

// A separator is known by its kind alone. Its caption and command stay empty, so code walking the
// entries has to test kind before it looks up a command.
MenuEntry sep()
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Separator;
    return e;
}

// The command stays empty, because a submenu only opens its children. They are taken by value and
// moved in, so a temporary list is not copied again, and a child may itself be a submenu.
MenuEntry sub(const QString &caption, std::vector<MenuEntry> children)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::Submenu;
    e.caption = caption;
    e.children = std::move(children);
    return e;
}

// Each name is the shared prefix plus an action, for example "edit:" + "undo" gives "edit:undo".
// Whatever registers or recognises these commands must build the name from the same
// kEditCommandPrefix, or the entry will not find its command. The access keys U, R, T, C, P and S
// differ from each other; a new entry needs a free letter.
std::vector<MenuEntry> editEntries()
{
    return {cmd(QStringLiteral("&Undo"), kEditCommandPrefix + QStringLiteral("undo"), QStringLiteral("undo"),
                QStringLiteral("Ctrl+Z")),
            cmd(QStringLiteral("&Redo"), kEditCommandPrefix + QStringLiteral("redo"), QStringLiteral("redo"),
                QStringLiteral("Ctrl+R")),
            sep(),
            cmd(QStringLiteral("Cu&t"), kEditCommandPrefix + QStringLiteral("cut"), QStringLiteral("cut"),
                QStringLiteral("Ctrl+X")),
            cmd(QStringLiteral("&Copy"), kEditCommandPrefix + QStringLiteral("copy"), QStringLiteral("copy"),
                QStringLiteral("Ctrl+C")),
            cmd(QStringLiteral("&Paste"), kEditCommandPrefix + QStringLiteral("paste"),
                QStringLiteral("paste"), QStringLiteral("Ctrl+V")),
            cmd(QStringLiteral("&Select All"), kEditCommandPrefix + QStringLiteral("selectAll"),
                QStringLiteral("selectall"), QStringLiteral("Ctrl+A"))};
}

// The two pictures are parameters because the menus draw these entries differently: the
// single-user menu passes "clock" and "dollar", the multi-user one "time" and "prop". Each pair
// matches the pictures of Time Entry and Expense Entry in that menu's File pad, so change them
// together.
std::vector<MenuEntry> reportEntries(const QString &timePicture, const QString &expensePicture)
{
    return {cmd(QStringLiteral("Time Entry Report"), QStringLiteral("selecttimereport"), timePicture),
            cmd(QStringLiteral("Expense Report"), QStringLiteral("selectexpensereport"), expensePicture),
            cmd(QStringLiteral("Appraisal History Report"), QStringLiteral("selectcertreport"),
                QStringLiteral("notebook")),
            sep(),
            cmd(QStringLiteral("Print a Category List"), QStringLiteral("categorylist")),
            cmd(QStringLiteral("Print a Subcategory List"), QStringLiteral("scategorylist")),
            cmd(QStringLiteral("Print Glossary Library"), QStringLiteral("glossaryprint")),
            cmd(QStringLiteral("Print Merge Code List"), QStringLiteral("printmergecodelist")),
            cmd(QStringLiteral("Print Image Index Sheets"), QStringLiteral("picture_index_sheets"))};
}

// Has no separator at either end, so each caller places its own. The single-user Setup pad puts
// one after this group, while the multi-user pad ends with it.
std::vector<MenuEntry> libraryEntries()
{
    return {cmd(QStringLiteral("Setup Glossary Library"), QStringLiteral("glossaryentryedit")),
            cmd(QStringLiteral("Setup Document Library"), QStringLiteral("document_library")),
            cmd(QStringLiteral("Setup Bibliography Library"), QStringLiteral("biblio_library")),
            cmd(QStringLiteral("Setup Artist/Maker Library"), QStringLiteral("maker_library"))};
}

// Forms the whole Research pad in both menus, so an entry added here appears in both variants.
std::vector<MenuEntry> researchEntries()
{
    return {cmd(QStringLiteral("Open Object Research Library"), QStringLiteral("objectarchive-all")),
            cmd(QStringLiteral("Open Comparable Library"), QStringLiteral("comparable-library"))};
}

// Used as a submenu under Utilities in both variants, not as a pad of its own.
std::vector<MenuEntry> imageEntries()
{
    return {cmd(QStringLiteral("Copy Image Files to New Folder"), QStringLiteral("copyimages")),
            cmd(QStringLiteral("Change Folder Where Images are Stored"), QStringLiteral("changeimagespath")),
            cmd(QStringLiteral("Copy a Folder to Another Folder"), QStringLiteral("copyfiles"))};
}

// The two entries are the two halves of one exchange, creating a set and retrieving it, and both
// menus show them together in the "Transfer Sets" submenu.
std::vector<MenuEntry> transferEntries()
{
    return {cmd(QStringLiteral("Create Appraisal Transfer Set"), QStringLiteral("createtransferset")),
            cmd(QStringLiteral("Retrieve Appraisal Transfer Set"), QStringLiteral("retrievetransferset"))};
}

// Gives the same six entries for either value of multiUser.
std::vector<MenuEntry> logEntries(bool multiUser)
{
    std::vector<MenuEntry> e = {cmd(QStringLiteral("View Error Log"), QStringLiteral("errorlog")),
                                cmd(QStringLiteral("View Update Log"), QStringLiteral("updatelog")),
                                cmd(QStringLiteral("View Search Log"), QStringLiteral("sqllog")),
                                cmd(QStringLiteral("View Transfer Set Log"), QStringLiteral("transferlog")),
                                cmd(QStringLiteral("View Object Log"), QStringLiteral("objectlog"))};
    // Sign-ins are logged with single-user logins too.
    (void)multiUser;
    // Added without a condition, so the sign-in log is listed in the single-user menu as well.
    e.push_back(cmd(QStringLiteral("Viewed Signin Log"), QStringLiteral("signin_log")));
    return e;
}

// The empty picture argument of the first entry keeps "F1" in the shortcut position; without it
// the text would be taken as a picture name.
std::vector<MenuEntry> helpEntries()
{
    return {cmd(QStringLiteral("Help"), QStringLiteral("help"), {}, QStringLiteral("F1")),
            cmd(QStringLiteral("Visit Curavel Web Site"), QStringLiteral("colweb")),
            cmd(QStringLiteral("About Curavel Appraiser Edition"), QStringLiteral("about"))};
}

// adminOnly defaults to false, so a pad is open to everyone unless its call ends with true. Only
// the Administration and Utilities pads of the multi-user menu do that.
MenuPad pad(const QString &caption, const QString &shortcut, const QString &status,
            std::vector<MenuEntry> entries, bool adminOnly = false)
{
    // Filled by position, so the values must follow the field order of MenuPad. Since caption,
    // shortcut and status are all strings, swapping two of them would still compile.
    return MenuPad{caption, shortcut, status, std::move(entries), adminOnly};
}

// The data-maintenance entries both menus open with, and those they end with.
std::vector<MenuEntry> maintenanceHead()
{
    // Ends with a separator so that the caller's own entries can follow directly. The list holds
    // nine items, counting its three separators.
    return {cmd(QStringLiteral("Reindex Current Appraisal"), QStringLiteral("reindexcurrentappraisal-run")),
            cmd(QStringLiteral("Repair Current Appraisal"), QStringLiteral("fixcorrupt")),
            cmd(QStringLiteral("Repair Appraisal List"), QStringLiteral("fixdatabase")),
            cmd(QStringLiteral("Verify Curavel Data"), QStringLiteral("uptoall")),
            sep(),
            cmd(QStringLiteral("Replace Field Data Wizard"), QStringLiteral("replace_fields_wizard")),
            sep(),
            cmd(QStringLiteral("Clone Active Appraisal to a new Appraisal"),
                QStringLiteral("copytonewappraisal")),
            sep()};
}

// Starts without a separator, so the group placed before it has to end with one. Both callers'
// middle groups do.
std::vector<MenuEntry> maintenanceTail()
{
    return {cmd(QStringLiteral("Edit Set Details"), QStringLiteral("edit_set")),
            cmd(QStringLiteral("Edit Comparables"), QStringLiteral("edit_comparables")),
            cmd(QStringLiteral("Remove Word from Spellcheck"), QStringLiteral("fs_del")),
            cmd(QStringLiteral("Edit Spellcheck Dictionary"), QStringLiteral("edit_dictionary")),
            sep(),
            cmd(QStringLiteral("Open Command Window"), QStringLiteral("command"))};
}

// Puts three groups into one list, in the order a, b, c. The first is taken by value and extended,
// so the caller's list is untouched. For the single-user Data Maintenance submenu, 9 head items, 4
// middle items and 6 tail items give 19. No separators are added between the groups; they must
// already be in the lists.
std::vector<MenuEntry> join(std::vector<MenuEntry> a, const std::vector<MenuEntry> &b,
                            const std::vector<MenuEntry> &c)
{
    // a.end() is asked for afresh in each call, because the first insertion may move the vector's
    // storage and make an earlier iterator invalid.
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

}  // namespace

// Builds a new list on every call, so a caller may change its copy freely. No pad here is marked
// adminOnly. Creating, opening and deleting an appraisal appear under both File and Appraisals
// with the same command names, so a renamed command has to be changed in each place, in the
// toolbar and where it is registered.
std::vector<MenuPad> singleUserMenu()
{
    std::vector<MenuPad> m;
    m.push_back(pad(
        QStringLiteral("File"), QStringLiteral("Ctrl+F"), QStringLiteral("Opens the File Menu"),
        {cmd(QStringLiteral("View All Customers/Appraisals"), QStringLiteral("clients-all"),
             QStringLiteral("users")),
         cmd(QStringLiteral("Open Existing Appraisal"), QStringLiteral("appraisal_open"),
             QStringLiteral("open")),
         cmd(QStringLiteral("Create New Appraisal"), QStringLiteral("appraisal_create"),
             QStringLiteral("create")),
         cmd(QStringLiteral("Delete Existing Appraisal"), QStringLiteral("appraisal_delete"),
             QStringLiteral("delete")),
         sep(), cmd(QStringLiteral("Time Entry"), QStringLiteral("time"), QStringLiteral("clock")),
         cmd(QStringLiteral("Expense Entry"), QStringLiteral("expense"), QStringLiteral("dollar")), sep(),
         cmd(QStringLiteral("Field Companion..."), QStringLiteral("field_companion"),
             QStringLiteral("phone")),
         sep(), cmd(QStringLiteral("Close Curavel"), QStringLiteral("shutdown"), QStringLiteral("close"))}));
    m.push_back(pad(QStringLiteral("Edit"), QStringLiteral("Alt+E"), QStringLiteral("Opens the Edit Menu"),
                    editEntries()));
    m.push_back(pad(QStringLiteral("Reports"), QStringLiteral("Alt+R"),
                    QStringLiteral("Opens the Reports Menu"),
                    reportEntries(QStringLiteral("clock"), QStringLiteral("dollar"))));
    // Repeats three entries of the File pad. The separator keeps deletion apart from creating and
    // opening.
    m.push_back(pad(QStringLiteral("Appraisals"), QStringLiteral("Alt+A"),
                    QStringLiteral("Opens the Appraisal Menu"),
                    {cmd(QStringLiteral("Create New Appraisal"), QStringLiteral("appraisal_create"),
                         QStringLiteral("create")),
                     cmd(QStringLiteral("Open Existing Appraisal"), QStringLiteral("appraisal_open"),
                         QStringLiteral("open")),
                     sep(),
                     cmd(QStringLiteral("Delete Existing Appraisal"), QStringLiteral("appraisal_delete"),
                         QStringLiteral("delete"))}));
    {
        // Assembled in steps because the library entries come from a helper and go in the middle:
        // 8 items here, 4 library entries, then a separator and the maintenance entry, 14 in all.
        std::vector<MenuEntry> setup = {
            cmd(QStringLiteral("Setup Appraiser Information"), QStringLiteral("company")),
            cmd(QStringLiteral("Setup User Logins"), QStringLiteral("usersetup")),
            cmd(QStringLiteral("Setup Location of Appraisals"), QStringLiteral("network")),
            cmd(QStringLiteral("Enable Multi-User Mode"), QStringLiteral("multiuser_enable")),
            sep(),
            cmd(QStringLiteral("Setup Expense Categories"), QStringLiteral("expcat")),
            cmd(QStringLiteral("Setup Expense Types"), QStringLiteral("exptype")),
            sep()};
        // The loop keeps the returned temporary alive until it ends, so the references into it
        // stay valid while the entries are copied.
        for (auto &e : libraryEntries()) setup.push_back(e);
        setup.push_back(sep());
        setup.push_back(cmd(QStringLiteral("Appraisal Maintenance"), QStringLiteral("appraisalmaint")));
        m.push_back(pad(QStringLiteral("Setup"), QStringLiteral("Alt+S"),
                        QStringLiteral("Opens the Setup Menu"), setup));
    }
    m.push_back(pad(QStringLiteral("Research"), QStringLiteral("Alt+R"), {}, researchEntries()));
    // Related entries are nested with sub(), so a walk over this pad has to go down into children
    // to reach each command. Data Maintenance is put together by join(), with the renumbering and
    // import entries between the shared head and tail.
    m.push_back(pad(
        QStringLiteral("Utilities"), QStringLiteral("Alt+U"), {},
        {cmd(QStringLiteral("Spell Check All Objects"), QStringLiteral("closespellmasterall")),
         cmd(QStringLiteral("Backup / Restore Dashboard"), QStringLiteral("backup_dashboard")),
         cmd(QStringLiteral("Renumber Objects"), QStringLiteral("renumber")), sep(),
         sub(QStringLiteral("Transfer Sets"), transferEntries()), sep(),
         cmd(QStringLiteral("Devices and Printers"), QStringLiteral("printers")),
         cmd(QStringLiteral("Open File Explorer"), QStringLiteral("explorer_open")), sep(),
         cmd(QStringLiteral("Edit AutoText"), QStringLiteral("editautotext")),
         sub(QStringLiteral("Image/Picture Management"), imageEntries()), sep(),
         sub(QStringLiteral("Import/Export Data"),
             {cmd(QStringLiteral("Import Objects into Current Appraisal"),
                  QStringLiteral("importobjectsfromcsv")),
              cmd(QStringLiteral("Undo Last Object Import"), QStringLiteral("importobjectsfromcsvundo")),
              cmd(QStringLiteral("Export Objects-Comparables to Excel"), QStringLiteral("exportobj"))}),
         sub(QStringLiteral("Data Maintenance"),
             join(maintenanceHead(),
                  {cmd(QStringLiteral("Undo Automatic Renumbering"), QStringLiteral("undonumbering")), sep(),
                   cmd(QStringLiteral("Import a Prior Version Appraisal"),
                       QStringLiteral("importv2appraisal")),
                   sep()},
                  maintenanceTail())),
         sep(), cmd(QStringLiteral("Download Latest Report Layouts"), QStringLiteral("get_new_reports")),
         cmd(QStringLiteral("Check for  Curavel Updates"), QStringLiteral("check_for_updates")),
         sub(QStringLiteral("System Logs"), logEntries(false))}));
    m.push_back(pad(QStringLiteral("Help"), QStringLiteral("Alt+H"), QStringLiteral("Opens the Help Menu"),
                    helpEntries()));
    return m;
}

// Differs from the single-user menu in more than order. Deleting an appraisal, setting the
// location and switching the mode are found only in the Administration pad. Some entries with a
// matching caption run another command: "Reindex Current Appraisal" there runs
// "admincheckreindex", while the single-user menu uses "reindexcurrentappraisal-run". Registering
// one of these names does not make the other available.
std::vector<MenuPad> multiUserMenu()
{
    std::vector<MenuPad> m;
    m.push_back(
        pad(QStringLiteral("File"), QStringLiteral("Ctrl+F"), QStringLiteral("Opens the File Menu"),
            {cmd(QStringLiteral("Open Existing Appraisal"), QStringLiteral("appraisal_open"),
                 QStringLiteral("new")),
             sep(), cmd(QStringLiteral("Time Entry"), QStringLiteral("time"), QStringLiteral("time")),
             cmd(QStringLiteral("Expense Entry"), QStringLiteral("expense"), QStringLiteral("prop")), sep(),
             cmd(QStringLiteral("Field Companion..."), QStringLiteral("field_companion"),
                 QStringLiteral("phone")),
             sep(),
             cmd(QStringLiteral("Close Curavel"), QStringLiteral("shutdown"), QStringLiteral("wzclose"))}));
    m.push_back(pad(QStringLiteral("Edit"), QStringLiteral("Alt+E"), QStringLiteral("Opens the Edit Menu"),
                    editEntries()));
    m.push_back(pad(QStringLiteral("Reports"), QStringLiteral("Alt+R"),
                    QStringLiteral("Opens the Reports Menu"),
                    reportEntries(QStringLiteral("time"), QStringLiteral("prop"))));
    // Unlike the single-user pad, this one has no delete entry, and its entries carry no pictures.
    m.push_back(pad(QStringLiteral("Appraisals"), QStringLiteral("Alt+A"), {},
                    {cmd(QStringLiteral("Open Existing Appraisal"), QStringLiteral("appraisal_open")),
                     cmd(QStringLiteral("Create New Appraisal"), QStringLiteral("appraisal_create"))}));
    {
        // Three items here and four library entries make seven. The company, location and mode
        // entries are left to the Administration pad.
        std::vector<MenuEntry> setup = {
            cmd(QStringLiteral("Setup Expense Categories"), QStringLiteral("expcat")),
            cmd(QStringLiteral("Setup Expense Types"), QStringLiteral("exptype")), sep()};
        for (auto &e : libraryEntries()) setup.push_back(e);
        m.push_back(pad(QStringLiteral("Setup"), QStringLiteral("Alt+S"),
                        QStringLiteral("Opens the Setup Menu"), setup));
    }
    m.push_back(pad(QStringLiteral("Research"), QStringLiteral("Alt+R"), {}, researchEntries()));
    // The closing true argument sets adminOnly for the pad as a whole; entries have no such flag.
    // An entry meant for ordinary users therefore belongs in another pad.
    m.push_back(
        pad(QStringLiteral("Administration"), QStringLiteral("Alt+A"), {},
            {cmd(QStringLiteral("Setup Company Information"), QStringLiteral("admincheckcompany")),
             cmd(QStringLiteral("Setup Appraisers"), QStringLiteral("appraiserinfo")),
             cmd(QStringLiteral("Setup Location of Appraisals"), QStringLiteral("network")),
             cmd(QStringLiteral("Disable Multi-User Mode"), QStringLiteral("multiuser_disable")),
             cmd(QStringLiteral("Appraiser Statistics Report"), QStringLiteral("stats")), sep(),
             cmd(QStringLiteral("Delete Existing Appraisal"), QStringLiteral("appraisal_delete"),
                 QStringLiteral("delete")),
             cmd(QStringLiteral("Appraisal Maintenance"), QStringLiteral("admincheckappmaint")), sep(),
             cmd(QStringLiteral("Copy Appraisal to New Appraisal"), QStringLiteral("admincheckclone")),
             cmd(QStringLiteral("Reindex Current Appraisal"), QStringLiteral("admincheckreindex")),
             cmd(QStringLiteral("Repair Current Appraisal"), QStringLiteral("admincheckrepair")),
             cmd(QStringLiteral("Rebuild Appraisal List"), QStringLiteral("admincheckrebuild")), sep(),
             cmd(QStringLiteral("Download Latest Report Layouts"), QStringLiteral("get_new_reports"))},
            true));
    // Also an adminOnly pad. Its maintenance submenu has the import and export entries as the
    // middle group, where the single-user menu gives them a submenu of their own. That group ends
    // with a separator, as maintenanceTail() needs.
    m.push_back(pad(
        QStringLiteral("Utilities"), QStringLiteral("Alt+U"), {},
        {cmd(QStringLiteral("Spell Check All Objects"), QStringLiteral("spellmasterall")),
         cmd(QStringLiteral("Spell Check a Text File..."), QStringLiteral("fs_spellfile")),
         cmd(QStringLiteral("Backup / Restore Dashboard"), QStringLiteral("backup_dashboard")),
         cmd(QStringLiteral("Renumber Objects"), QStringLiteral("renumber")), sep(),
         sub(QStringLiteral("Transfer Sets"), transferEntries()), sep(),
         cmd(QStringLiteral("Devices and Printers"), QStringLiteral("printers")),
         cmd(QStringLiteral("Open File Explorer"), QStringLiteral("explorer_open")), sep(),
         cmd(QStringLiteral("Edit AutoText"), QStringLiteral("editautotext")), sep(),
         sub(QStringLiteral("Image/Picture Management"), imageEntries()), sep(),
         sub(QStringLiteral("Data Maintenance/Import-Export Data"),
             join(maintenanceHead(),
                  {cmd(QStringLiteral("Import Objects into Current Appraisal"),
                       QStringLiteral("importobjectsfromcsv")),
                   cmd(QStringLiteral("Undo Last Object Import"), QStringLiteral("importobjectsfromcsvundo")),
                   cmd(QStringLiteral("Export Objects to Excel"), QStringLiteral("exportobj")), sep()},
                  maintenanceTail())),
         sub(QStringLiteral("System Logs"), logEntries(true))},
        true));
    m.push_back(pad(QStringLiteral("Help"), QStringLiteral("Alt+H"), QStringLiteral("Opens the Help Menu"),
                    helpEntries()));
    return m;
}

// The list serves both menu variants. "appraisal" and "prospects_contacts" appear in neither menu,
// so these buttons are the only entries in this data that run them.
std::vector<ToolButton> toolbarButtons()
{
    // Each row is filled by position as caption, picture, tool tip, command, so the command comes
    // last here but second in cmd(). A {} in the third place means an empty tool tip and must
    // stay, or the command name would become the tip. The access keys O, A, E, T, P, F, C and V
    // are all different, so a new button needs another letter.
    return {
        {QStringLiteral("&Open Appraisal Screen"), QStringLiteral("open"),
         QStringLiteral("Click here to add, change, or delete objects from this appraisal"),
         QStringLiteral("appraisal")},
        {QStringLiteral("Create New &Appraisal"), QStringLiteral("create"),
         QStringLiteral("Click here to create a new appraisal"), QStringLiteral("appraisal_create")},
        {QStringLiteral("Open &Existing Appraisal"), QStringLiteral("open-toolbar"),
         QStringLiteral("Click here to select an appraisal to work with"), QStringLiteral("appraisal_open")},
        {QStringLiteral("&Time Entry"), QStringLiteral("clock"), QStringLiteral("Click here to enter time "),
         QStringLiteral("time")},
        {QStringLiteral("Ex&pense Entry"), QStringLiteral("dollar"),
         QStringLiteral("Click here to enter expenses"), QStringLiteral("expense")},
        {QStringLiteral("&Field Companion"), QStringLiteral("phone"),
         QStringLiteral("Click here to photograph and record objects on site with a phone or tablet"),
         QStringLiteral("field_companion")},
        {QStringLiteral("&Close Curavel"), QStringLiteral("close"), QStringLiteral("Close Curavel"),
         QStringLiteral("shutdown")},
        {QStringLiteral("&View all Clients and Appraisals"),
         QStringLiteral("users"),
         {},
         QStringLiteral("clients-all")},
        {QStringLiteral("Prospects"), QStringLiteral("prospect"), {}, QStringLiteral("prospects_contacts")},
        {QStringLiteral("File Explorer"), QStringLiteral("folder"), {}, QStringLiteral("explorer_open")},
        {QStringLiteral("Printers"), QStringLiteral("printer"), {}, QStringLiteral("printers")},
        {QStringLiteral("Document Library"),
         QStringLiteral("document"),
         {},
         QStringLiteral("document_library")},
    };
}

// The result tells whether the name is registered, not whether the command succeeded: a refused
// command and one that threw both return true. A caller that needs the outcome has to get it some
// other way.
bool CommandRegistry::run(const QString &name) const
{
    // Names are compared exactly, including upper and lower case, so "edit:selectAll" and
    // "edit:selectall" are different commands.
    auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    // The command is held back only when a guard exists, its check is set and the check says no.
    // The check is asked on every run, so a change of rights takes effect at the next call without
    // registering anything again.
    if (auto g = guards_.find(name); g != guards_.end() && g->second.first && !g->second.first()) {
        // The refusal is optional; with an empty one the command is simply not run. Calling an
        // empty std::function would throw, hence the test.
        if (g->second.second) g->second.second();
        // The name was found, so the answer is true even though the command itself did not run.
        return true;
    }
    // Keeps an exception from the command from passing into the caller, for example an event
    // handler; Qt does not support exceptions thrown through its event loop.
    try {
        // If an empty function was registered under this name, the call throws
        // std::bad_function_call, which the std::exception handler below reports like other
        // errors.
        it->second();
    } catch (const platform::Failure &f) {
        // This handler comes first because only a Failure carries its own number, source, function
        // and line; the later ones have at most a text. The place is given as the command with the
        // function in brackets, so "time" failing in a function "load" reads "time (load)".
        report({f.number(), QString::fromStdString(f.what()), QString::fromStdString(f.source()),
                name + QStringLiteral(" (") + QString::fromStdString(f.function()) + QLatin1Char(')'),
                f.line()});
    } catch (const std::exception &e) {
        // There is no source or line to give, so these stay empty and 0, and the command name
        // alone tells where it happened. The text is decoded with the local 8-bit encoding, while
        // the Failure texts above are read as UTF-8.
        report({kUnexpectedErrorNumber, QString::fromLocal8Bit(e.what()), QString(), name, 0});
    } catch (...) {
        // Something that is not a std::exception has no text to read, so a fixed message stands in
        // for it.
        report({kUnexpectedErrorNumber, QStringLiteral("Unknown error"), QString(), name, 0});
    }
    // Reached after a normal return and after a reported exception alike.
    return true;
}

// Called from the handlers in run(), so an exception leaving this method would also leave run().
// It therefore tries the sink first and falls back to standard error.
void CommandRegistry::report(const platform::ErrorReport &e) const
{
    // No sink is set until setErrorSink() is called, so errors from commands run before that go
    // straight to standard error.
    if (sink_) {
        try {
            sink_(e);
            // Returns only once the sink has finished normally. If it throws, the empty handler
            // lets control fall through, and the original error is printed instead of the sink's
            // own; a sink that fails halfway may thus leave the error in both places.
            return;
        } catch (...) {
        }
    }
    // Nowhere to report it: standard error keeps it.
    fprintf(stderr, "error %d in %s: %s\n", e.number, qPrintable(e.program), qPrintable(e.message));
}

}  // namespace shell
