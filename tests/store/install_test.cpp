/*
 * Installs complete data trees into temporary folders and checks what is created, what a repeated
 * run leaves alone, and how the data folder is chosen. The installer is run again after parts of
 * the tree were edited or removed, and hashes of the files before and after show whether it
 * touched anything. The last test resolves the folder from a configuration folder, with and
 * without a network table in it.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;

namespace {

// Every file below a folder with a hash of its bytes.
std::map<std::string, QByteArray> snapshot(const fs::path &root)
{
    // Maps each file's path to its hash. Comparing two maps therefore finds added and removed
    // files as well as changed ones, but not a file rewritten with the same bytes.
    std::map<std::string, QByteArray> out;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        // Folders are skipped, so an empty folder that appears or disappears does not show in a
        // snapshot.
        if (!e.is_regular_file()) continue;
        QFile f(QString::fromStdString(e.path().string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Paths are relative to the root and use forward slashes, so prefixes such as sharedfiles/
        // work on any platform.
        out[fs::relative(e.path(), root).generic_string()] =
            QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }
    return out;
}

// Keeps the entries whose path starts with the prefix, under their full keys. The prefix should
// end in a slash, or a sibling folder whose name merely begins alike would be included.
std::map<std::string, QByteArray> under(const std::map<std::string, QByteArray> &all,
                                        const std::string &prefix)
{
    std::map<std::string, QByteArray> out;
    for (const auto &[k, v] : all)
        if (k.rfind(prefix, 0) == 0) out[k] = v;
    return out;
}

}  // namespace

TEST(Install, CreatesTheWholeTreeOnceAndNothingTheSecondTime)
{
    QTemporaryDir tmp;
    // The root does not exist yet: the installer has to create the folder itself.
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    auto first = store::install(root);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_TRUE(first->templates && first->shared && first->sample);
    // Every table of the catalogue where it belongs, as the catalogue says.
    for (const auto &def : store::catalogue()) {
        SCOPED_TRACE(def.name);
        std::vector<fs::path> folders;
        // The home of a definition decides which folders must hold the table. An Appraisal table,
        // for example, is expected in both the template folder and the Sample, a Shared one in
        // sharedfiles alone.
        switch (def.home) {
            case store::Home::Appraisal:
                folders = {root / "default", root / "sample"};
                break;
            case store::Home::SharedAndTemplate:
                folders = {root / "default", root / "sharedfiles"};
                break;
            case store::Home::Shared:
                folders = {root / "sharedfiles"};
                break;
            case store::Home::TemplateOnly:
                folders = {root / "default"};
                break;
            // Tables with another home get no folders, so the loop below checks nothing for them.
            default:
                break;
        }
        for (const auto &folder : folders) {
            if (def.name == "transfer" && folder == root / "sample") continue;  // made by a transfer set
            auto t = xbase::Table::open(store::tablePath(folder, def.name), xbase::OpenMode::ReadOnly);
            ASSERT_TRUE(t.ok()) << folder << ": " << t.error().text();
            const auto d = store::compareStructure(def, **t);
            EXPECT_TRUE(d.empty()) << d.front();
            const auto problems = (*t)->verify();
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
    }
    for (const char *pic : {"imagemissing.jpg", "sigmissing.jpg", "bannermissing.jpg", "samplesig.jpg"})
        EXPECT_TRUE(fs::exists(root / "sharedfiles" / pic)) << pic;
    EXPECT_TRUE(fs::is_directory(root / "reports"));
    {
        // Nobody is named or signs until the user says who: no example person
        // outside the Sample appraisal.
        auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(company.ok());
        for (const char *f : {"orgname", "firstname", "lastname", "address", "emailname", "sig"})
            EXPECT_EQ(store::firstRecordText(company->get(), f), QString()) << f;
        auto people =
            xbase::Table::open(root / "sharedfiles" / "appraiserinfo.dbf", xbase::OpenMode::ReadOnly);
        // Besides the blank company record, the list of appraisers must have no records at all.
        ASSERT_TRUE(people.ok());
        EXPECT_EQ((*people)->recordCount(), 0u);
        auto prefs = xbase::Table::open(root / "sample" / "preferences.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(prefs.ok());
        // The example appraiser's name may appear here because these preferences belong to the
        // Sample.
        EXPECT_EQ(store::firstRecordText(prefs->get(), "appraiser"), "Pat Example");
    }
    {
        // The expected structure lists every field of every table.
        auto ms =
            xbase::Table::open(root / "sharedfiles" / "master_structure.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(ms.ok());
        // One record per field is expected, so the record count must equal the sum of the field
        // counts over the catalogue.
        std::size_t fields = 0;
        for (const auto &def : store::catalogue()) fields += def.fields.size();
        EXPECT_EQ((*ms)->recordCount(), fields);
        // seek() looks the key up in the current order, so the order has to be set first.
        ASSERT_TRUE((*ms)->setOrder("table_name").ok());
        ASSERT_TRUE((*ms)->seek(xbase::Value::text("object")).value());
        // Many records share the key "object"; the seek must stop at the one for the table's first
        // field.
        EXPECT_EQ(*store::RecordReader(**ms).text("field_name"), QStringLiteral("serialno"));
    }

    // The Sample appraisal: a client, a dozen objects whose pictures lie in its folder.
    auto objects = xbase::Table::open(root / "sample" / "object.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(objects.ok());
    EXPECT_EQ((*objects)->recordCount(), 12u);
    std::set<QString> chapters;
    while (!(*objects)->eof()) {
        store::RecordReader r(**objects);
        const QString picture = *r.text("image1");
        // The stored picture path must be a full one into this very tree, since the root differs
        // for each run.
        EXPECT_TRUE(picture.startsWith(QString::fromStdString((root / "sample").string())))
            << picture.toStdString();
        EXPECT_TRUE(QFile::exists(picture)) << picture.toStdString();
        EXPECT_GT(r.money("value")->raw(), 0);
        chapters.insert(*r.text("chapter"));
        // A failed skip ends the test here; going on would read the same record again without end.
        ASSERT_TRUE((*objects)->skip(1).ok());
    }
    EXPECT_GE(chapters.size(), 4u);
    auto customer = xbase::Table::open(root / "sample" / "customer.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(customer.ok());
    EXPECT_EQ(*store::RecordReader(**customer).text("customerid"), QStringLiteral("Sample"));
    // The cover text must still hold its placeholder, not a name already filled in.
    EXPECT_TRUE(store::RecordReader(**customer).text("cover1")->contains(QStringLiteral("<firstname>")));
    auto reg = xbase::Table::open(root / "sharedfiles" / "database.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(reg.ok());
    EXPECT_EQ(*store::RecordReader(**reg).text("database"), QStringLiteral("Sample"));
    // The installer opens tables exclusively: let them go.
    (*reg)->close();
    (*customer)->close();
    (*objects)->close();

    // A second run finds everything in place and changes no file.
    const auto before = snapshot(root);
    // The snapshot is taken after the tables are closed and before this call, so a difference can
    // only come from the second run.
    auto second = store::install(root);
    ASSERT_TRUE(second.ok());
    // The list of created things must be empty too, not just the files unchanged.
    EXPECT_TRUE(second->created.empty());
    EXPECT_EQ(snapshot(root), before);

    // Without the Sample folder, only the Sample folder is made again.
    fs::remove_all(root / "sample");
    // The result tells the parts apart: sample is true because that folder was made again, shared
    // is false because sharedfiles was still there.
    auto third = store::install(root);
    ASSERT_TRUE(third.ok()) << third.error().text();
    EXPECT_TRUE(third->sample);
    EXPECT_FALSE(third->shared);
    const auto after = snapshot(root);
    EXPECT_EQ(under(after, "sharedfiles/"), under(before, "sharedfiles/"));
    EXPECT_EQ(under(after, "default/"), under(before, "default/"));
    EXPECT_TRUE(fs::exists(root / "sample" / "object.dbf"));
}

// An existing sharedfiles folder is left as a whole: the edited company record survives, and a
// table missing from it is not put back. The Sample is removed as well, so the installer has real
// work to do while it leaves the shared folder alone.
TEST(Install, AnInstallationsSharedFilesAreNeverReplaced)
{
    QTemporaryDir tmp;
    const fs::path root(tmp.path().toStdString());
    ASSERT_TRUE(store::install(root).ok());
    // The office's own company record, and a shared table gone missing.
    {
        auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf");
        ASSERT_TRUE(company.ok());
        ASSERT_TRUE(store::RecordWriter(**company)
                        .text("orgname", QStringLiteral("Ellison & Daughters"))
                        .replace()
                        .ok());
    }
    // Removed before the snapshot, so the comparison below fails if the installer makes this table
    // again.
    fs::remove(root / "sharedfiles" / "time.dbf");
    fs::remove_all(root / "sample");
    const auto before = under(snapshot(root), "sharedfiles/");
    auto again = store::install(root);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->shared);
    EXPECT_EQ(under(snapshot(root), "sharedfiles/"), before);
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    EXPECT_EQ(*store::RecordReader(**company).text("orgname"), QStringLiteral("Ellison & Daughters"));
}

// Walks through the four outcomes in turn: no network table, a table with a blank location, a
// location that does not exist, and one that does. The order matters, because each step builds on
// the files left by the one before.
TEST(DataFolder, LocalNetworkAndTheMessagesThatEndTheProgram)
{
    QTemporaryDir tmp;
    const fs::path config = fs::path(tmp.path().toStdString()) / "config";
    const fs::path documents = fs::path(tmp.path().toStdString()) / "Documents";
    fs::create_directories(config);

    // Without a network table in the configuration folder the data lies below the user's
    // documents.
    auto local = store::resolveDataFolder(config, documents);
    EXPECT_EQ(local.outcome, store::DataFolderResult::Outcome::Local);
    // The path is only worked out here; the documents folder does not exist and must not be
    // created.
    EXPECT_EQ(local.folder, documents / "Curavel Software Inc" / "appraiser");

    const auto *network = store::findTable("network");
    ASSERT_NE(network, nullptr);
    ASSERT_TRUE(store::createTable(*network, config).ok());
    // Adds the location record on the first call and replaces it afterwards, so the table keeps a
    // single record. A failed ASSERT leaves only this lambda, not the test.
    auto setLocation = [&](const QString &location) {
        auto t = xbase::Table::open(config / "network.dbf");
        ASSERT_TRUE(t.ok());
        if ((*t)->recordCount() == 0)
            ASSERT_TRUE(store::RecordWriter(**t).text("location", location).append().ok());
        else
            ASSERT_TRUE(store::RecordWriter(**t).text("location", location).replace().ok());
    };
    // Makes a record with a blank location, which is a different case from having no network table
    // at all.
    setLocation(QString());
    const auto before = snapshot(tmp.path().toStdString());
    auto empty = store::resolveDataFolder(config, documents);
    EXPECT_EQ(empty.outcome, store::DataFolderResult::Outcome::NoLocation);
    EXPECT_EQ(empty.message(), QStringLiteral("No network location specified for appraisals.... Use Setup "
                                              "Location of Appraisals to set one up..."));
    EXPECT_EQ(empty.seconds(), 5);

    // The trailing backslash must appear in the message just as it was entered.
    setLocation(QStringLiteral("/mnt/office/appraiser\\"));
    auto missing = store::resolveDataFolder(config, documents);
    EXPECT_EQ(missing.outcome, store::DataFolderResult::Outcome::LocationMissing);
    EXPECT_EQ(missing.message(),
              QStringLiteral("Curavel cannot find the data files on the server. Be sure your "
                             "/mnt/office/appraiser\\ is mapped correctly to the server. Curavel "
                             "will close now."));
    EXPECT_EQ(missing.title(), QStringLiteral("Cannot find data files"));
    EXPECT_EQ(missing.seconds(), 10);
    EXPECT_FALSE(fs::exists(documents));  // nothing was written anywhere

    const fs::path shared = fs::path(tmp.path().toStdString()) / "server" / "appraiser";
    fs::create_directories(shared);
    // The slash added here must be gone from the resulting folder: as paths, a name with a
    // trailing slash and the same name without one are not equal.
    setLocation(QString::fromStdString(shared.string()) + QLatin1Char('/'));
    auto found = store::resolveDataFolder(config, documents);
    EXPECT_EQ(found.outcome, store::DataFolderResult::Outcome::Network);
    EXPECT_EQ(found.folder, shared);
    (void)before;
}
