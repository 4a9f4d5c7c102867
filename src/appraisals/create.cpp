/*
 * Creates a new appraisal as a folder under the data root plus a row in the shared register table,
 * and holds the name rules and register lookups this needs. createAppraisal cleans the typed name,
 * checks it against the register, the reserved names and the folders on disk, makes the folder,
 * lets build fill it from the "default" templates, and registers it last. The folder comes before
 * the register row, so a failed copy leaves the register untouched. Once the folder has been made,
 * a failure in a later step removes it again.
 */
#include "appraisals/create.h"

#include "appraisals/list.h"

#include <system_error>

#include "store/catalogue.h"
#include "store/record.h"
#include "store/starter.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using xbase::OpenMode;
using xbase::Table;

namespace appraisals {

namespace {

// The tables a new appraisal starts with, copied from the templates.
const char *const kNewAppraisalTables[] = {"customer",       "object",    "objectset", "labels",
                                           "preferences",    "todo",      "objectval", "appraisalimages",
                                           "addendumimages", "contacts",  "glossary",  "maker",
                                           "attach",         "attachobj", "comparable"};

// Folders of the tree itself, never an appraisal's name.
const char *const kTreeFolders[] = {"default",       "sharedfiles", "reports",  "backup",  "backups",
                                    "temp",          "staging",     "transfer", "restore", "tempbackup",
                                    "tempbackupall", "temprestore", "archive"};

// Register names and reserved folders are compared without regard to case, so "smith" and " Smith
// " count as one appraisal.
bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Drops whitespace anywhere in the name, not only at the ends, along with the listed punctuation:
// "Oak St. / 12" becomes "OakSt.12". Dots stay, and the result can be empty, so callers still have
// to check it.
QString cleanName(const QString &typed)
{
    static const QString removed = QStringLiteral("<>:\"/\\|?*'");
    QString out;
    for (QChar c : typed)
        if (!c.isSpace() && !removed.contains(c)) out += c;
    return out;
}

// Deleted rows are hidden and rows with a blank name are left out. A field that cannot be read
// falls back to empty or false instead of failing the whole read; only opening the table or moving
// through it gives an error.
xbase::Result<std::vector<RegisterRow>> readRegister(const fs::path &root)
{
    auto reg = Table::open(root / "sharedfiles" / "database.dbf", OpenMode::ReadOnly);
    if (!reg) return reg.error();
    (*reg)->setDeletedHidden(true);
    std::vector<RegisterRow> out;
    XB_TRY((*reg)->goTop());
    store::RecordReader r(**reg);
    while (!(*reg)->eof()) {
        RegisterRow row;
        row.name = r.text("database").value_or(QString()).trimmed();
        row.description = r.text("descript").value_or(QString()).trimmed();
        row.show = r.logical("show").value_or(false);
        row.noadd = r.logical("noadd").value_or(false);
        row.include = r.logical("include").value_or(false);
        row.lastOpen = r.dateTime("lastopen").value_or(QDateTime());
        if (!row.name.isEmpty()) out.push_back(std::move(row));
        XB_TRY((*reg)->skip(1));
    }
    return out;
}

// The first matching row wins. A register that cannot be read gives the same empty result as a
// name that is not in it.
std::optional<RegisterRow> findRegistered(const fs::path &root, const QString &name)
{
    if (auto reg = readRegister(root); reg)
        for (const auto &row : *reg)
            if (sameName(row.name, name)) return row;
    return std::nullopt;
}

// Tests a name without repairing it: outer spaces or a character cleanName would drop make it
// false. "." and ".." need their own test because cleanName keeps dots. A length of 30 passes, 31
// does not.
bool isFolderName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || n != name || cleanName(n) != n) return false;
    bool treeFolder =
        n == QLatin1String(".") || n == QLatin1String("..") || n.size() > 30 || n.contains(QChar(0));
    for (const char *f : kTreeFolders) treeFolder |= n.compare(QLatin1String(f), Qt::CaseInsensitive) == 0;
    return !treeFolder;
}

// The first rule broken decides the message. The register is searched before the disk, so a
// registered appraisal is reported as a duplicate and not as a stray folder.
std::optional<NameProblem> checkName(const QString &name, const QStringList &registered, const fs::path &root)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return NameProblem{NameProblem::Kind::Empty, kEmptyMessage};
    // Only the capitals are reserved: "Sample" in another case is caught as a duplicate.
    if (n.startsWith(QLatin1String("SAMPLE")))
        return NameProblem{NameProblem::Kind::Reserved, kReservedMessage};
    for (const QString &r : registered)
        if (sameName(r, n)) return NameProblem{NameProblem::Kind::Exists, kExistsMessage};
    if (!isFolderName(n))
        return NameProblem{
            NameProblem::Kind::NotAFolderName,
            QStringLiteral("%1 cannot be the name of an appraisal, try another name...").arg(n)};
    std::error_code ec;
    // Entries are compared one by one because a plain existence test on a case-sensitive file
    // system would miss "smith" beside "Smith". Files count as well as folders. If the root cannot
    // be listed, the loop finds nothing and the later create_directory has the last word.
    for (const auto &entry : fs::directory_iterator(root, ec)) {
        if (QString::fromStdString(entry.path().filename().string()).compare(n, Qt::CaseInsensitive) == 0)
            return NameProblem{
                NameProblem::Kind::FolderExists,
                QStringLiteral("A folder named %1 already exists in the data folder, try another name...")
                    .arg(n)};
    }
    return std::nullopt;
}

QString createdMessage(const QString &name)
{
    return QStringLiteral("New appraisal %1 created, please wait...").arg(name);
}

QString openingMessage(const QString &name)
{
    return QStringLiteral("Opening the %1 appraisal, please wait....").arg(name);
}

namespace {

// Expects the folder to exist already. On an error it returns with the folder half filled;
// removing it is the caller's job.
xbase::Status build(const fs::path &root, const fs::path &folder, const QString &name, const CreateOptions &o,
                    const platform::Clock &clock)
{
    std::error_code ec;
    for (const char *table : kNewAppraisalTables) {
        const auto files = store::tableFiles(root / "default", table);
        if (!fs::exists(store::tablePath(root / "default", table), ec))
            return xbase::makeError(xbase::Err::FileNotFound, (root / "default" / table).string() + ".dbf");
        for (const auto &src : files) {
            fs::copy_file(src, folder / src.filename(), fs::copy_options::overwrite_existing, ec);
            if (ec)
                return xbase::makeError(xbase::Err::WriteFailed,
                                        (folder / src.filename()).string() + ": " + ec.message());
        }
    }
    // The template's documents (transmittal, certification, scope, addenda) go
    // into the new client record; nothing else of the template's client does.
    std::vector<std::pair<std::string, xbase::Value>> documents;
    // The document fields must be read before zap empties the customer table. The object table is
    // opened here only to be emptied.
    for (const char *table : {"customer", "object"}) {
        auto t = Table::open(folder / (std::string(table) + ".dbf"), OpenMode::Exclusive);
        if (!t) return t.error();
        if (std::string(table) == "customer" && store::goFirstRecord(**t) && !(*t)->eof())
            for (const std::string &f : store::templateDocumentFields())
                if ((*t)->fieldIndex(f) >= 0)
                    if (auto v = (*t)->get(f)) documents.emplace_back(f, std::move(*v));
        XB_TRY((*t)->zap());
    }
    // The pictures live in the appraisal's own folder unless another is named:
    // they go wherever the appraisal goes (backups, transfer sets).
    fs::path pictures = o.picturesFolder;
    if (pictures.empty()) {
        pictures = folder / "pictures";
        std::error_code made;
        fs::create_directories(pictures, made);
        // Only the error code is tested: create_directories also returns false when the folder is
        // already there, which is no failure.
        if (made) return xbase::makeError(xbase::Err::WriteFailed, pictures.string() + ": " + made.message());
    }
    {
        auto prefs = Table::open(folder / "preferences.dbf", OpenMode::Exclusive);
        if (!prefs) return prefs.error();
        XB_TRY(store::goFirstRecord(**prefs));
        store::RecordWriter w(**prefs);
        // Categories and subcategories on: the starter lists are there for them.
        w.logical("use_chap", false)
            .logical("use_cat", true)
            .logical("use_sub", true)
            .text("img_loc", QString::fromStdString(pictures.string()))
            .logical("show_prof", false)
            .integer("nextobjno", 1)
            .integer("nextserial", 1);
        if (o.multiUser) w.text("appraiser", o.appraiserName);
        // The preferences table is not emptied above, so a template row is updated in place and
        // keeps its other fields; without one, a row is added.
        XB_TRY((*prefs)->eof() ? w.append() : w.replace());
    }
    {
        auto customer = Table::open(folder / "customer.dbf", OpenMode::Exclusive);
        if (!customer) return customer.error();
        XB_TRY(store::RecordWriter(**customer)
                   .text("customerid", name)
                   .date("datestart", clock.today())
                   .logical("draftmode", true)
                   .append());
        // A second write, to the record just appended. The indexes are looked up again by name in
        // this newly opened table.
        std::vector<xbase::Assignment> docs;
        for (auto &[f, v] : documents) docs.emplace_back((*customer)->fieldIndex(f), std::move(v));
        if (!docs.empty()) XB_TRY((*customer)->replace(docs));
    }
    return {};
}

}  // namespace

xbase::Status createAppraisal(const fs::path &root, const QString &typedName, const CreateOptions &o,
                              const platform::Clock &clock)
{
    // From here on only the cleaned name is used, so "Smith House" gives the folder, the register
    // row and the customerid "SmithHouse".
    const QString name = cleanName(typedName);
    auto reg = readRegister(root);
    if (!reg) return reg.error();
    QStringList registered;
    for (const auto &row : *reg) registered << row.name;
    if (auto problem = checkName(name, registered, root))
        return xbase::makeError(xbase::Err::InvalidArgument, problem->message.toStdString());

    const fs::path folder = root / name.toStdString();
    std::error_code ec;
    // A folder that is there already is never taken over (nor removed).
    if (!fs::create_directory(folder, ec) || ec)
        return xbase::makeError(xbase::Err::WriteFailed,
                                folder.string() + ": " + (ec ? ec.message() : "exists"));
    // Defined only after create_directory has succeeded; called earlier, it could delete a folder
    // belonging to another appraisal.
    auto undoFolder = [&] { fs::remove_all(folder, ec); };
    if (auto st = build(root, folder, name, o, clock); !st) {
        undoFolder();
        return st;
    }

    // The register: the new row, opened now; every appraisal is included in research.
    auto table = Table::open(root / "sharedfiles" / "database.dbf", OpenMode::Shared);
    if (!table) {
        undoFolder();
        return table.error();
    }
    Table &t = **table;
    t.setDeletedHidden(true);
    // Wrapped in a lambda so that each XB_TRY inside returns to the one place below that removes
    // the folder, instead of leaving createAppraisal directly.
    auto registerRow = [&]() -> xbase::Status {
        XB_TRY(store::RecordWriter(t)
                   .text("database", name)
                   .text("descript", o.description.trimmed().left(40))
                   .logical("show", true)
                   .dateTime("lastopen", clock.now())
                   .append());
        // The loop below moves through the table, so the new row's number is kept for marking it
        // deleted later.
        const std::uint32_t added = t.recno();
        XB_TRY(t.goTop());
        while (!t.eof()) {
            XB_TRY(store::RecordWriter(t).logical("include", true).replace());
            XB_TRY(t.skip(1));
        }
        if (auto st = rememberLastAppraisal(root, name, o.multiUser, o.appraiserLogin); !st) {
            // Nothing stays registered for an appraisal that is taken away again.
            if (t.go(added)) (void)t.markDeleted();
            // The result of marking the row is ignored so that the caller gets the original error.
            return st;
        }
        return {};
    };
    if (auto st = registerRow(); !st) {
        undoFolder();
        return st;
    }
    return {};
}

}  // namespace appraisals
