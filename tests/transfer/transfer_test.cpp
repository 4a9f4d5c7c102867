/*
 * Runs whole transfers against real files: two data folders are installed under a temporary
 * directory, a set is written from one of them into a folder standing for the removable disk, and
 * it is then retrieved into the other or appended to an open appraisal. The free functions at the
 * top flatten tables to text, so that whole folders can be compared at once, and write single
 * fields to make the two sides differ. Outcomes are judged by reading the tables back from disk as
 * well as by the returned result. A handle left open on an appraisal table makes a retrieval stop,
 * so tables opened for a change are closed before the next transfer step.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <set>

#include "appraisals/open.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/staging.h"
#include "backup/zip.h"
#include "platform/scripted_ui.h"
#include "spell/dictionary.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/install.h"
#include "store/record.h"
#include "support/craft_zip.h"
#include "support/held_table.h"
#include "transfer/transferset.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

// Expected picture paths go through this same conversion as the paths written into the tables, so
// the two compare equal character for character.
QString qs(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

// The visible records of a table as "field=value" texts, picture paths
// reduced to their file names (each installation keeps its pictures in its
// own folder).
using Row = std::vector<std::string>;
// Rows come out in record order and items in field order, so two tables are equal only if their
// records stand in the same order too. Records marked deleted are hidden and never appear.
std::vector<Row> rows(const fs::path &dbf)
{
    std::vector<Row> out;
    auto t = xbase::Table::open(dbf, xbase::OpenMode::ReadOnly, false);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The empty result that follows would look like an empty table, but
    // the test has already failed by then.
    EXPECT_TRUE(t.ok()) << dbf;
    if (!t) return out;
    (*t)->setDeletedHidden(true);
    EXPECT_TRUE((*t)->goTop().ok());
    while (!(*t)->eof()) {
        Row row;
        for (int i = 0; i < (*t)->fieldCount(); ++i) {
            const std::string name = (*t)->field(i).spec.name;
            // A value that cannot be read, a null number and a Bytes value leave the text empty,
            // so a comparison of rows does not notice a change inside a Bytes field.
            auto v = (*t)->get(i);
            std::string text;
            if (v && (v->kind() == xbase::Value::Kind::Text))
                text = store::decodeText(v->str()).trimmed().toStdString();
            else if (v && v->kind() == xbase::Value::Kind::Logical)
                text = v->logical() ? "T" : "F";
            else if (v && v->kind() == xbase::Value::Kind::Date)
                text = v->date().dtos();
            else if (v && v->kind() == xbase::Value::Kind::DateTime)
                text = std::to_string(v->dateTime().jdn) + "/" + std::to_string(v->dateTime().msec);
            else if (v && !v->isNull() && v->kind() != xbase::Value::Kind::Bytes)
                text = std::to_string(v->num());
            // A search from position 0 is a test for the beginning of the name, so image1, image2
            // and the plain image of makerlib all match. "/a/b/front.png" becomes "front.png",
            // while a text without a slash stays whole. A test that cares about the folder has to
            // read the field through firstText or a RecordReader.
            const bool picture = name.rfind("IMAGE", 0) == 0 || name.rfind("image", 0) == 0;
            if (name == "IMG_LOC" || name == "img_loc")
                text = "(the picture folder)";
            else if (picture)
                text =
                    text.substr(text.find_last_of('/') == std::string::npos ? 0 : text.find_last_of('/') + 1);
            // Names are lowered so that callers can ask for "lastdb" or "corr" whatever case the
            // table uses. The cast is needed because tolower is undefined for negative char
            // values.
            std::string lname = name;
            for (char &c : lname) c = char(std::tolower(static_cast<unsigned char>(c)));
            row.push_back(lname + "=" + text);
        }
        out.push_back(row);
        EXPECT_TRUE((*t)->skip(1).ok());
    }
    return out;
}

// Matches the whole item, name and value together, as in "corr=Create"; part of a value does not
// count.
bool has(const Row &row, const std::string &item)
{
    return std::find(row.begin(), row.end(), item) != row.end();
}
// The company record less the appraisal last opened (a retrieval opens its appraisal).
std::vector<Row> settings(const fs::path &dbf)
{
    auto out = rows(dbf);
    for (Row &r : out) std::erase_if(r, [](const std::string &i) { return i.rfind("lastdb=", 0) == 0; });
    return out;
}

// The "=" belongs to the search, so asking for "image" does not find "image1=...". An absent field
// and an empty one both give an empty string.
std::string field(const Row &row, const std::string &name)
{
    for (const std::string &i : row)
        if (i.rfind(name + "=", 0) == 0) return i.substr(name.size() + 1);
    return {};
}

// One flat colour per picture lets a test tell two files of the same name apart by a single pixel.
// Missing parent folders are created. A failed save ends this helper, not the test that called it.
void savePicture(const fs::path &p, Qt::GlobalColor colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    fs::create_directories(p.parent_path());
    ASSERT_TRUE(img.save(qs(p)));
}

// The type letter is cast straight to the enum, so 'C', 'N', 'M' or 'T' can be given as they stand
// in a table header. Used to build tables with a layout other than the catalogue's.
xbase::FieldSpec spec(const char *name, char type, int length, int decimals = 0)
{
    xbase::FieldSpec f;
    f.name = name;
    f.type = xbase::FieldType(type);
    f.length = length;
    f.decimals = decimals;
    return f;
}

// Reads in binary mode so that a table's bytes can be put unchanged into a crafted archive. A file
// that cannot be opened gives an empty string.
std::string fileText(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records are counted from 1 and must exist already, since this replaces and never appends. The
// exclusive handle is local, so the table is free again on return and the next step can open it.
void setText(const fs::path &dbf, std::uint32_t rec, const char *field, const QString &value)
{
    auto t = xbase::Table::open(dbf, xbase::OpenMode::Exclusive);
    ASSERT_TRUE(t.ok()) << dbf;
    ASSERT_TRUE((*t)->go(rec).ok());
    ASSERT_TRUE(store::RecordWriter(**t).text(field, value).replace().ok());
}

// A table that cannot be opened gives an empty string, which fails a comparison with expected
// text. Unlike rows(), it keeps the folder of a picture path; callers trim the blanks themselves.
QString firstText(const fs::path &dbf, const char *field)
{
    auto t = xbase::Table::open(dbf, xbase::OpenMode::ReadOnly, false);
    return t ? store::firstRecordText(t->get(), field) : QString();
}

// Sets three of the options and leaves the others at their defaults; a test that wants the
// originals sets that member itself afterwards.
transfer::CreateOptions options(bool pictures, bool makerPictures, bool shared)
{
    transfer::CreateOptions o;
    o.pictures = pictures;
    o.makerPictures = makerPictures;
    o.shared = shared;
    return o;
}

// Two installations, as `init` makes them: the office and the laptop.
class Transfers : public ::testing::Test {
protected:
    // Runs before each test on a new fixture, so a test can damage its installations without
    // touching another's. If an install fails here, the test body is skipped.
    void SetUp() override
    {
        base = fs::path(tmp.path().toStdString());
        office = base / "office";
        laptop = base / "laptop";
        usb = base / "usb";
        fs::create_directories(usb);
        ASSERT_TRUE(store::install(office).ok());
        ASSERT_TRUE(store::install(laptop).ok());
    }
    // The clock is handed in rather than read, which keeps times predictable: at(office, 1) is
    // 09:01:05 on a fixed day. Tests raise the minute between steps so that successive transfers
    // carry different times.
    transfer::Context at(const fs::path &root, int minute)
    {
        return {root, QDateTime(QDate(2026, 12, 14), QTime(9, minute, 5)), QStringLiteral("7.5.1"), &ui};
    }
    // With asking turned off the picture folder must be given beforehand, and the scripted Ui
    // needs no answers. The test of the overwrite question uses default options instead.
    transfer::RetrieveOptions quiet(const fs::path &pictures)
    {
        transfer::RetrieveOptions o;
        o.ask = false;
        o.pictures = qs(pictures);
        return o;
    }
    // Every table of an appraisal folder, visible records as text.
    std::map<std::string, std::vector<Row>> tables(const fs::path &folder)
    {
        // The transfer table is left out of the comparison. A table without a file gets no entry,
        // so one that was lost shows up as a difference in the map's size or names.
        std::map<std::string, std::vector<Row>> out;
        for (const auto &def : store::catalogue())
            if (def.home == store::Home::Appraisal && def.name != "transfer" &&
                fs::exists(folder / (def.name + ".dbf")))
                out[def.name] = rows(folder / (def.name + ".dbf"));
        return out;
    }
    // Removes the folder and everything in it when the fixture goes, so what the tests leave
    // behind needs no clean-up of its own.
    QTemporaryDir tmp;
    fs::path base, office, laptop, usb;
    platform::ScriptedUi ui;
};

}  // namespace

TEST(TransferNames, NoCharacterRemovableMediaRefuse)
{
    // Month and day have no leading zeros but the time does, and dots stand where a clock would
    // have colons: 5 March 2024 at 14:07:09 gives 3-5-2024-14.07.09.
    const QString n = transfer::setName("Smith", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(n, "Smith-Appraisal-Transfer-Set-3-5-2024-14.07.09.zip");
    for (QChar c : QStringLiteral(":\\*?\"<>|")) EXPECT_FALSE(n.contains(c)) << QString(c).toStdString();
    EXPECT_TRUE(transfer::isSetPicture("a/b/Photo.JPG"));
    EXPECT_TRUE(transfer::isSetPicture("x.tiff"));
    EXPECT_FALSE(transfer::isSetPicture("notes.txt"));
}

// Office -> laptop -> office: the appraisal comes home whole.
TEST_F(Transfers, RoundTripBetweenOfficeAndLaptop)
{
    // Three links are planted: front.png and back.png inside the appraisal's image folder, and
    // stray.png outside it. The folder named in preferences decides which of them can travel.
    const fs::path sample = office / "sample";
    const fs::path officePics = base / "office pictures";
    savePicture(officePics / "front.png", Qt::red);
    savePicture(officePics / "back.png", Qt::blue);
    savePicture(base / "elsewhere" / "stray.png", Qt::green);
    setText(sample / "preferences.dbf", 1, "img_loc", qs(officePics));
    setText(sample / "object.dbf", 1, "image1", qs(officePics / "front.png"));
    setText(sample / "object.dbf", 2, "image1", qs(officePics / "back.png"));
    setText(sample / "object.dbf", 2, "image2", qs(base / "elsewhere" / "stray.png"));

    // The image check names the picture kept outside the image folder.
    auto outside = transfer::imageCheck(sample);
    ASSERT_TRUE(outside.ok());
    // The results are gathered with |= because the list also holds other pictures of the sample,
    // and the position of the planted one is not fixed.
    bool strayListed = false;
    for (const auto &o : *outside) strayListed |= o.image == "stray.png" && o.entity == "Object";
    EXPECT_TRUE(strayListed);

    // A picture of the folder whose file is gone cannot travel either; it is named before the set is made.
    setText(sample / "object.dbf", 3, "image1", qs(officePics / "gone.png"));
    // The list is a snapshot of the tables at the time of the call, so the check has to run again
    // after the link to gone.png was written.
    outside = transfer::imageCheck(sample);
    ASSERT_TRUE(outside.ok());
    bool goneListed = false;
    for (const auto &o : *outside) goneListed |= o.image == "gone.png" && o.missing;
    EXPECT_TRUE(goneListed);
    const QString told = transfer::unreachableText(*outside, qs(officePics));
    // The number at the start is the size of the whole list, not the number of pictures named
    // below it.
    EXPECT_TRUE(told.startsWith(QString::number(outside->size()) +
                                " linked pictures cannot go with this transfer set"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("... and ")) << told.toStdString();  // twelve are named, then how many more
    EXPECT_TRUE(told.contains("gone.png (Object 3, the file is gone)")) << told.toStdString();
    EXPECT_TRUE(told.contains("stray.png (Object 2)")) << told.toStdString();
    setText(sample / "object.dbf", 3, "image1", QString());

    // Two pictures are expected, front.png and back.png. The link to stray.png stays in object 2,
    // but its file is outside the image folder and is not taken along.
    auto made = transfer::createSet(at(office, 1), "Sample", usb, options(true, false, false));
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(made->pictures, 2);
    auto entries = backup::listArchive(made->archive);
    ASSERT_TRUE(entries.ok());
    QStringList names;
    for (const auto &e : *entries) names << e.name;
    // In the archive the appraisal's tables carry the prefix tr_, memo files included, and
    // pictures sit in transfer_pictures. The set's own description is transfer.dbf, without a
    // prefix.
    for (const char *n : {"transfer.dbf", "tr_object.dbf", "tr_object.fpt", "tr_preferences.dbf",
                          "tr_customer.dbf", "transfer_pictures/front.png", "transfer_pictures/back.png"})
        EXPECT_TRUE(names.contains(n)) << n;
    EXPECT_FALSE(names.contains("transfer_pictures/stray.png"));
    EXPECT_FALSE(names.contains("tr_company.dbf"));  // no shared files unless asked

    // The laptop already has a Sample: it is kept in a quick backup and replaced.
    const fs::path laptopPics = base / "laptop pictures";
    // The laptop is given a picture folder with a name of its own, so the links in the set, which
    // name the office's folder, are wrong there until the retrieval rewrites them.
    auto got = transfer::retrieveSet(at(laptop, 2), made->archive, quiet(laptopPics));
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_TRUE(got->existed);
    EXPECT_FALSE(got->backup.empty());
    EXPECT_TRUE(fs::exists(got->backup / "object.dbf"));
    EXPECT_EQ(got->pictures, 2);
    const fs::path away = laptop / "sample";
    // Read with firstText because rows() would cut the path to its file name and hide a link still
    // pointing at the office's folder.
    EXPECT_EQ(firstText(away / "object.dbf", "image1").trimmed(), qs(laptopPics / "front.png"));
    EXPECT_EQ(firstText(away / "preferences.dbf", "img_loc").trimmed(), qs(laptopPics));

    // On the site visit: one object added, one edited, one deleted, a picture added.
    savePicture(laptopPics / "added.png", Qt::yellow);
    {
        // The block closes the exclusive handle before the next set is made from this table.
        auto t = xbase::Table::open(away / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->goBottom().ok());
        // The new serial number is the last record's plus one, or 1 if that record has none.
        const qint64 serial = store::RecordReader(**t).integer("serialno").value_or(0) + 1;
        ASSERT_TRUE(store::RecordWriter(**t)
                        .integer("serialno", serial)
                        .integer("id", serial)
                        .text("descriptio", "Found in the attic")
                        .text("image1", qs(laptopPics / "added.png"))
                        .append()
                        .ok());
        ASSERT_TRUE((*t)->go(1).ok());
        ASSERT_TRUE(store::RecordWriter(**t).text("descriptio", "Edited on site").replace().ok());
        ASSERT_TRUE((*t)->go(3).ok());
        // This marks the record and does not remove it: it still counts in recordCount(), while
        // rows() passes over it.
        ASSERT_TRUE((*t)->markDeleted().ok());
    }
    auto back = transfer::createSet(at(laptop, 3), "Sample", usb, options(true, false, false));
    ASSERT_TRUE(back.ok()) << back.error().text();
    // The front and back pictures that came from the office, plus added.png from the visit, make
    // three.
    EXPECT_EQ(back->pictures, 3);

    // The office's own accounts and settings, to compare afterwards.
    const auto company = settings(office / "sharedfiles" / "company.dbf");
    const auto people = rows(office / "sharedfiles" / "appraiserinfo.dbf");
    const auto logins = rows(office / "sharedfiles" / "login.dbf");

    // A folder not used before, so the files found in it and the img_loc that names it must come
    // from this second retrieval and not from the state at the start.
    const fs::path homePics = base / "office pictures 2";
    auto home = transfer::retrieveSet(at(office, 4), back->archive, quiet(homePics));
    ASSERT_TRUE(home.ok()) << home.error().text();
    const auto mine = tables(sample), theirs = tables(away);
    // The sizes are checked first so that a table present only on the laptop is noticed; the loop
    // below walks the office's names alone.
    ASSERT_EQ(mine.size(), theirs.size());
    for (const auto &[name, records] : mine) EXPECT_EQ(records, theirs.at(name)) << name;
    EXPECT_EQ(firstText(sample / "preferences.dbf", "img_loc").trimmed(), qs(homePics));
    // Every picture is there and opens.
    for (std::uint32_t r = 1;; ++r) {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(t.ok());
        // Record numbers start at 1 and recordCount() includes records marked deleted, so the walk
        // visits those as well.
        if (r > (*t)->recordCount()) break;
        ASSERT_TRUE((*t)->go(r).ok());
        for (const char *f : {"image1", "image2"}) {
            const QString p = store::RecordReader(**t).text(f).value_or({}).trimmed();
            // Links that do not lie under the new folder belong to pictures that did not travel,
            // such as stray.png, and there is no file to open for them.
            if (p.isEmpty() || p.endsWith("stray.png") || !p.startsWith(qs(homePics))) continue;
            EXPECT_FALSE(QImage(p).isNull()) << p.toStdString();
        }
    }
    // Asked for by name because the loop above would also pass if it found no link under the new
    // folder.
    EXPECT_FALSE(QImage(qs(homePics / "added.png")).isNull());
    EXPECT_EQ(settings(office / "sharedfiles" / "company.dbf"), company);
    EXPECT_EQ(rows(office / "sharedfiles" / "appraiserinfo.dbf"), people);
    EXPECT_EQ(rows(office / "sharedfiles" / "login.dbf"), logins);

    // Each side logged what it did.
    const auto log = rows(office / "sharedfiles" / "translog.dbf");
    // The office's own log holds two entries, the set made at minute 1 and the retrieval at minute
    // 4; the laptop's two steps went into the laptop's log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(has(log[0], "corr=Create"));
    EXPECT_TRUE(has(log[1], "corr=Retrieve"));
    EXPECT_TRUE(has(log[1], "exist=Yes"));
}

TEST_F(Transfers, UnsafeOrInvalidSetsWriteNothing)
{
    const auto before = tables(office / "sample");
    const fs::path evil = usb / "evil.zip";
    // The names transfer.dbf and tr_object.dbf give the archive the look of a set, while the
    // middle entry climbs one folder up from wherever it is unpacked.
    craftZip(evil, {{"transfer.dbf", "x"}, {"../escaped.txt", "out"}, {"tr_object.dbf", "x"}});
    EXPECT_FALSE(transfer::retrieveSet(at(office, 1), evil, quiet(base / "p")).ok());
    craftZip(evil, {{"transfer.dbf", "x"}, {"/tmp/curavel-absolute.txt", "out"}});
    EXPECT_FALSE(transfer::retrieveSet(at(office, 1), evil, quiet(base / "p")).ok());
    // From the staging folder office/transfer, "../escaped.txt" would land in the office folder;
    // the line below looks one level higher.
    EXPECT_FALSE(fs::exists(office / "escaped.txt"));
    EXPECT_FALSE(fs::exists(base / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/curavel-absolute.txt"));
    // is_empty throws if the folder does not exist, so this also tells that the staging folder
    // itself is still there.
    EXPECT_TRUE(fs::is_empty(office / "transfer"));

    // A zip that is no transfer set.
    craftZip(evil, {{"readme.txt", "hello"}});
    auto invalid = transfer::retrieveSet(at(office, 1), evil, quiet(base / "p"));
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.error().message, transfer::kInvalidSet.toStdString());
    EXPECT_EQ(tables(office / "sample"), before);

    // A stale description from an earlier set is not this set's.
    auto made = transfer::createSet(at(office, 2), "Sample", usb, {});
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_TRUE(transfer::retrieveSet(at(laptop, 2), made->archive, quiet(base / "p")).ok());
    // A finished retrieval leaves its description in the staging folder. That leftover is what the
    // next archive, which has none, could be mistaken to own if staging were not cleared first.
    EXPECT_TRUE(fs::exists(laptop / "transfer" / "transfer.dbf"));
    // The bytes of a real table are used so that the missing description is what sets this archive
    // apart from a proper one.
    craftZip(evil, {{"tr_object.dbf", fileText(office / "sample" / "object.dbf")}});
    auto stale = transfer::retrieveSet(at(laptop, 3), evil, quiet(base / "p"));
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().message, transfer::kInvalidSet.toStdString());

    // The staging folder is cleared only when it is the data folder's own.
    fs::remove_all(office / "transfer");
    // The real staging folder is removed first because the link needs its name. Clearing through
    // the link would delete keep.txt in a folder that does not belong to the data folder.
    fs::create_directories(base / "precious");
    std::ofstream(base / "precious" / "keep.txt") << "keep";
    fs::create_directory_symlink(base / "precious", office / "transfer");
    EXPECT_FALSE(transfer::freshStaging(office).ok());
    EXPECT_TRUE(fs::exists(base / "precious" / "keep.txt"));
    EXPECT_FALSE(transfer::freshStaging(base / "precious").ok());  // no data folder
    EXPECT_TRUE(fs::exists(base / "precious" / "keep.txt"));
}

TEST_F(Transfers, FailedRetrievalLeavesTheAppraisalAsItWas)
{
    auto made = transfer::createSet(at(office, 1), "Sample", usb, {});
    ASSERT_TRUE(made.ok()) << made.error().text();
    const fs::path away = laptop / "sample";
    // A text the set does not hold, so that a retrieval which went through by mistake changes the
    // comparison with the tables taken next.
    setText(away / "object.dbf", 1, "descriptio", "Only on the laptop");
    const auto before = tables(away);

    // A file in the way of the swap midway through the list (after the quick backup).
    fs::create_directories(away / ".object.dbf.restoring" / "x");
    // The obstacle is a folder with another folder inside it, so neither writing a file of that
    // name nor a plain remove gets past it. Tables already swapped when the failure comes must be
    // put back for the comparison to hold.
    auto failed = transfer::retrieveSet(at(laptop, 2), made->archive, quiet(base / "p"));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(tables(away), before);
    fs::remove_all(away / ".object.dbf.restoring");

    // A damaged table in the set: nothing is swapped in.
    backup::Staging unpacked(base / "unpacked");
    // The good set is unpacked, one table in it is damaged and the folder is packed again, so
    // everything else about the archive stays valid.
    ASSERT_TRUE(backup::extractArchive(made->archive, unpacked.path).ok());
    {
        std::fstream f(unpacked.path / "tr_comparable.dbf", std::ios::in | std::ios::out | std::ios::binary);
        // Bytes 4 to 7 of a table header hold the record count, lowest byte first, so ff ff ff 7f
        // reads as 2147483647. Opening for both input and output overwrites them in place without
        // cutting the file.
        f.seekp(4);
        f.write("\xff\xff\xff\x7f", 4);  // a record count far beyond the file
    }
    const fs::path damaged = usb / "damaged.zip";
    ASSERT_TRUE(backup::writeArchive(damaged, unpacked.path).ok());
    EXPECT_FALSE(transfer::retrieveSet(at(laptop, 3), damaged, quiet(base / "p")).ok());
    EXPECT_EQ(tables(away), before);

    // Held by another program: stopped before anything changes.
    auto held = xbase::Table::open(away / "object.dbf", xbase::OpenMode::Shared);
    // A shared handle is enough to stop the retrieval, because replacing a table needs it free of
    // other users.
    ASSERT_TRUE(held.ok());
    auto locked = transfer::retrieveSet(at(laptop, 4), made->archive, quiet(base / "p"));
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().message, transfer::kLocked.toStdString());
    // Released so that the handle does not stand in the way of the retrieval below, which has to
    // get as far as its question.
    held->reset();
    EXPECT_EQ(tables(away), before);

    // Declining the overwrite question changes nothing and is logged.
    ui.answer(Answer::No);
    transfer::RetrieveOptions ask;
    auto declined = transfer::retrieveSet(at(laptop, 5), made->archive, ask);
    // Saying No is not an error: the call succeeds and reports the refusal in declined.
    ASSERT_TRUE(declined.ok()) << declined.error().text();
    EXPECT_TRUE(declined->declined);
    EXPECT_EQ(tables(away), before);
    const auto log = rows(laptop / "sharedfiles" / "translog.dbf");
    ASSERT_FALSE(log.empty());
    // The last entry is looked at because the earlier attempts in this test may have left entries
    // of their own.
    EXPECT_TRUE(has(log.back(), "overwrite=No"));
}

// With the spell checker's word tables open (as the program keeps them), a
// retrieval says it retrieved; what it could not do afterwards is named with it.
TEST_F(Transfers, RetrievalWithTheSpellingDictionaryOpenSaysWhatHappened)
{
    // The shared tables go into this set because the merge below takes its lists from them.
    auto made = transfer::createSet(at(office, 1), "Sample", usb, options(false, false, true));
    ASSERT_TRUE(made.ok()) << made.error().text();
    // The dictionary stays open until the end of the test, so both retrievals work beside its
    // handles on the shared tables.
    auto dictionary = spell::Dictionary::open(laptop / "sharedfiles");
    ASSERT_TRUE(dictionary.ok()) << dictionary.error().text();
    transfer::RetrieveOptions o = quiet(base / "p");
    o.mergeLists = true;
    auto got = transfer::retrieveSet(at(laptop, 2), made->archive, o);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_TRUE(got->problems.isEmpty()) << got->problems.join('\n').toStdString();

    // A shared table that needs a change and is held: retrieved all the same, and said.
    auto held = behindAndHeld(laptop / "sharedfiles" / "chapter.dbf");
    // The returned handle must stay alive through the retrieval, since it is what keeps the
    // chapter table held.
    ASSERT_NE(held, nullptr);
    setText(laptop / "sample" / "object.dbf", 1, "descriptio", "Only on the laptop");
    // The chapter table is also one of the merged lists. With merging off, the one problem
    // expected comes from the check of the shared tables.
    o.mergeLists = false;
    auto again = transfer::retrieveSet(at(laptop, 3), made->archive, o);
    ASSERT_TRUE(again.ok()) << again.error().text();
    // An ASSERT, because the next line reads the first problem and needs it to exist.
    ASSERT_EQ(again->problems.size(), 1) << again->problems.join('\n').toStdString();
    EXPECT_TRUE(again->problems[0].startsWith("the check of the shared tables could not run: "));
    EXPECT_NE(firstText(laptop / "sample" / "object.dbf", "descriptio"), "Only on the laptop");
}

// A set written by an older version: narrow object count, no version column,
// tables lacking today's columns.
TEST_F(Transfers, OlderSetIsRetrievedAndBroughtToTheCurrentLayout)
{
    backup::Staging old(base / "old");
    // No version column is given here, which is why the version is expected as "Unknown" later on.
    // An N field of width 4 with 2 decimals holds one digit, the point and two decimals, so the
    // count 2 is stored as 2.00.
    ASSERT_TRUE(
        xbase::Table::create(old.path / "transfer.dbf",
                             {spec("date", 'T', 8), spec("objects", 'N', 4, 2), spec("appraisal", 'C', 30),
                              spec("desc", 'C', 40), spec("pict", 'M', 4)})
            .ok());
    {
        auto t = xbase::Table::open(old.path / "transfer.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("appraisal", "Jones")
                        .text("desc", "Old laptop")
                        .number("objects", 2)
                        .append()
                        .ok());
    }
    // Four columns stand for the whole object table; the others of the current layout have to be
    // added when the set is retrieved.
    ASSERT_TRUE(xbase::Table::create(old.path / "tr_object.dbf",
                                     {spec("id", 'N', 9), spec("serialno", 'N', 10),
                                      spec("descriptio", 'M', 4), spec("quantity", 'N', 5)})
                    .ok());
    {
        auto t = xbase::Table::open(old.path / "tr_object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(store::RecordWriter(**t)
                            .integer("id", i)
                            .integer("serialno", i)
                            .text("descriptio", QStringLiteral("Chair %1").arg(i))
                            .integer("quantity", 2)
                            .append()
                            .ok());
    }
    const fs::path set = usb / "old.zip";
    ASSERT_TRUE(backup::writeArchive(set, old.path).ok());
    auto got = transfer::retrieveSet(at(office, 1), set, quiet(base / "p"));
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_FALSE(got->existed);
    EXPECT_EQ(got->info.version, "Unknown");
    // The folder takes its name from the appraisal field of the description, not from the
    // archive's name, old.zip.
    const fs::path jones = office / "Jones";
    ASSERT_TRUE(fs::exists(jones / "object.dbf")) << "folder " << jones;
    auto t = xbase::Table::open(jones / "object.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok()) << t.error().text();
    // An empty comparison means that the table now matches the catalogue's layout for object.
    EXPECT_TRUE(store::compareStructure(*store::findTable("object"), **t).empty());
    EXPECT_EQ((*t)->recordCount(), 2u);
    // The second record is read to see that the texts stayed with their own records when the
    // layout was changed.
    ASSERT_TRUE((*t)->go(2).ok());
    EXPECT_EQ(store::RecordReader(**t).text("descriptio").value_or({}), "Chair 2");
    // Retrieved again over a folder the appraisal list has lost: the folder is kept first.
    t->reset();
    {
        auto reg = xbase::Table::open(office / "sharedfiles" / "database.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(reg.ok());
        // The entry is taken out of the list while the folder stays on disk, and the block closes
        // the list before the retrieval needs it.
        for (std::uint32_t r = 1; r <= (*reg)->recordCount(); ++r) {
            ASSERT_TRUE((*reg)->go(r).ok());
            if (store::RecordReader(**reg).text("database").value_or({}).trimmed() == "Jones") {
                ASSERT_TRUE((*reg)->markDeleted().ok());
            }
        }
    }
    auto again = transfer::retrieveSet(at(office, 2), set, quiet(base / "p"));
    ASSERT_TRUE(again.ok()) << again.error().text();
    // The two results answer different questions: existed follows the appraisal list, which no
    // longer has Jones, while the backup is made because a folder of that name is there.
    EXPECT_FALSE(again->existed);
    EXPECT_TRUE(fs::exists(again->backup / "object.dbf")) << again->backup;
    // It is in the appraisal list now.
    bool listed = false;
    for (const auto &r : rows(office / "sharedfiles" / "database.dbf"))
        listed |= field(r, "database") == "Jones";
    EXPECT_TRUE(listed);
}

TEST_F(Transfers, ListsMergeAddsOnlyWhatIsMissing)
{
    // The laptop's lists: a category differing only in case and blanks, a new
    // one twice, a new glossary type, a bibliography entry that begins an existing one.
    const fs::path shared = laptop / "sharedfiles";
    // Appends one record with the given texts and closes the table again. A failed ASSERT leaves
    // this lambda and not the test.
    auto add = [&](const char *table, std::vector<std::pair<const char *, QString>> values) {
        auto t = xbase::Table::open(shared / (std::string(table) + ".dbf"), xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok()) << table;
        store::RecordWriter w(**t);
        for (const auto &[f, v] : values) w.text(f, v);
        ASSERT_TRUE(w.append().ok());
    };
    // An entry the office already has is the model for the laptop's variant, which differs from it
    // in case and in the blanks around it.
    const auto officeCategories = rows(office / "sharedfiles" / "category.dbf");
    ASSERT_FALSE(officeCategories.empty());
    const QString existing = QString::fromStdString(field(officeCategories[0], "category"));
    add("category", {{"category", QStringLiteral("  ") + existing.toLower() + QStringLiteral(" ")}});
    add("category", {{"category", "Zeppelins"}});
    add("category", {{"category", "zeppelins"}});
    add("chapter", {{"name", "Hayloft Annex"}});
    add("chapter", {{"name", "Boathouse Loft"}});
    add("glossarylib", {{"type", "Aviation"}, {"term", "Gondola"}, {"define", "The car below"}});
    add("glossarylib", {{"type", "Aviation"}, {"term", "Envelope"}, {"define", "The gas bag"}});
    add("makerlib", {{"term", "Zeppelin, Ferdinand von"}});
    // Office bibliography: emptied, so the sample entry comes first.
    {
        // zap removes the records themselves rather than marking them, so the office's
        // bibliography starts with none at all.
        auto t = xbase::Table::open(office / "sharedfiles" / "biblio.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->zap().ok());
    }
    add("biblio", {{"author", "Smith"}, {"title", "Silver Marks of the World"}});
    // Author and title together read "Smith Silver", which is how "Smith Silver Marks of the
    // World" begins, so this entry counts as present once the longer one is in.
    add("biblio", {{"author", "Smith"}, {"title", "Silver"}});

    auto made = transfer::createSet(at(laptop, 1), "Sample", usb, options(false, false, true));
    ASSERT_TRUE(made.ok()) << made.error().text();
    // No password travels.
    backup::Staging look(base / "look");
    ASSERT_TRUE(backup::extractArchive(made->archive, look.path).ok());
    for (const auto &r : rows(look.path / "tr_appraiserinfo.dbf")) EXPECT_EQ(field(r, "password"), "");

    // Both counts are taken before the merge because the expected values below are worked out from
    // them.
    const auto typesBefore = rows(office / "sharedfiles" / "glossarylibtype.dbf").size();
    const auto chaptersBefore = rows(office / "sharedfiles" / "chapter.dbf").size();
    auto o = quiet(base / "p");
    o.mergeLists = true;
    auto got = transfer::retrieveSet(at(office, 2), made->archive, o);
    ASSERT_TRUE(got.ok()) << got.error().text();
    std::map<QString, int> added;
    // Reading a list that was never reported gives 0 from the map, so a missing list fails its
    // comparison.
    for (const auto &m : got->merged) added[m.list] = m.added;
    EXPECT_EQ(added["categories"], 1);  // Zeppelins once; the case variant not at all
    // Everything the laptop has beyond the office's former count must have been added; the two
    // chapters appended above are part of that difference.
    EXPECT_EQ(added["chapters"], int(rows(laptop / "sharedfiles" / "chapter.dbf").size() - chaptersBefore));
    EXPECT_EQ(added["glossary terms"], 2);
    EXPECT_EQ(added["artist/makers"], 1);
    EXPECT_EQ(added["bibliography"], 1);  // "Smith Silver" begins the first entry
    // Two new terms share the one new type, Aviation, so the type list grows by one and not by
    // two.
    EXPECT_EQ(rows(office / "sharedfiles" / "glossarylibtype.dbf").size(), typesBefore + 1);
    // There are two records although one was counted as added: the sample entry stands first in
    // the emptied table and is not part of that count.
    const auto biblio = rows(office / "sharedfiles" / "biblio.dbf");
    ASSERT_EQ(biblio.size(), 2u);
    EXPECT_EQ(field(biblio[0], "author"), "Sample Author");
    // Added rows of a numbered library take keys of their own.
    for (const char *lib : {"makerlib.dbf", "biblio.dbf"}) {
        std::set<std::string> keys;
        // insert reports false in second when the key is already in the set, so a repeated pk
        // fails at its own record.
        for (const auto &r : rows(office / "sharedfiles" / lib))
            EXPECT_TRUE(keys.insert(field(r, "pk")).second) << lib;
    }

    // Merging the same set again adds nothing.
    auto again = transfer::retrieveSet(at(office, 3), made->archive, o);
    ASSERT_TRUE(again.ok());
    for (const auto &m : again->merged) EXPECT_EQ(m.added, 0) << m.list.toStdString();
}

TEST_F(Transfers, SettingsStayUnlessAskedAndAccountsAlways)
{
    // Writes into record 1 of a shared table, which must exist; the appraiser table gets its first
    // record in the loop below.
    auto set = [&](const fs::path &root, const char *table, const char *field, const QString &v) {
        setText(root / "sharedfiles" / (std::string(table) + ".dbf"), 1, field, v);
    };
    // Each installation's own appraiser (a new installation names none).
    for (const fs::path &r : {office, laptop}) {
        // The handle closes at the end of each pass, before the texts below open the same table.
        // Both sides start with the same name, and the laptop's is then changed so that the two
        // can be told apart.
        auto t = xbase::Table::open(r / "sharedfiles" / "appraiserinfo.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t).number("id", 1).text("name", "Office Appraiser").append().ok());
    }
    set(laptop, "company", "orgname", "Laptop Appraisals");
    set(laptop, "appraiserinfo", "name", "Field Appraiser");
    set(laptop, "appraiserinfo", "password", "laptop-hash");
    set(office, "appraiserinfo", "password", "office-hash");
    auto made = transfer::createSet(at(laptop, 1), "Sample", usb, options(false, false, true));
    ASSERT_TRUE(made.ok()) << made.error().text();

    const auto company = settings(office / "sharedfiles" / "company.dbf");
    // The set carries the laptop's settings, but the options do not ask for them, so the office's
    // company record must stay as it was.
    ASSERT_TRUE(transfer::retrieveSet(at(office, 2), made->archive, quiet(base / "p")).ok());
    EXPECT_EQ(settings(office / "sharedfiles" / "company.dbf"), company);

    auto o = quiet(base / "p");
    o.replaceSettings = true;
    auto got = transfer::retrieveSet(at(office, 3), made->archive, o);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_TRUE(got->settingsReplaced);
    EXPECT_EQ(firstText(office / "sharedfiles" / "company.dbf", "orgname").trimmed(), "Laptop Appraisals");
    EXPECT_EQ(firstText(office / "sharedfiles" / "appraiserinfo.dbf", "name").trimmed(), "Field Appraiser");
    // The appraiser's name came with the settings while the password beside it stayed the office's
    // own, so the record is not copied over whole.
    EXPECT_EQ(firstText(office / "sharedfiles" / "appraiserinfo.dbf", "password").trimmed(), "office-hash");

    // A multi-user office never takes them, and its switches stay.
    set(office, "company", "orgname", "Office");
    {
        auto t = xbase::Table::open(office / "sharedfiles" / "company.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::goFirstRecord(**t).ok());
        ASSERT_TRUE(store::RecordWriter(**t).logical("multi", true).logical("uselog", true).replace().ok());
    }
    // replaceSettings is still set in these options, so this shows that multi outweighs it. The
    // option is passed by the caller, separately from the multi field written to the company
    // record above.
    o.multi = true;
    auto multi = transfer::retrieveSet(at(office, 4), made->archive, o);
    ASSERT_TRUE(multi.ok()) << multi.error().text();
    EXPECT_FALSE(multi->settingsReplaced);
    EXPECT_EQ(firstText(office / "sharedfiles" / "company.dbf", "orgname").trimmed(), "Office");
    auto t = xbase::Table::open(office / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok() && store::goFirstRecord(**t).ok());
    EXPECT_TRUE(store::RecordReader(**t).logical("multi").value_or(false));
    EXPECT_TRUE(store::RecordReader(**t).logical("uselog").value_or(false));
}

TEST_F(Transfers, ClientDataSetIsAppendedWithItsOwnNumbers)
{
    const fs::path sample = office / "sample";
    const auto mine = rows(sample / "object.dbf");
    // The set is made from the very appraisal it is appended to, so every serial number and GUID
    // in it is already taken.
    auto made = transfer::createSet(at(office, 1), "Sample", usb, {});
    ASSERT_TRUE(made.ok()) << made.error().text();

    appraisals::OpenAppraisal open;
    // The open appraisal is put together by hand, with the root, the name and the tables listed
    // below, in place of opening it through the program's own steps.
    open.root = office;
    open.global = "Sample";
    for (const char *t :
         {"object", "objectset", "appraisalimages", "contacts", "customer", "labels", "preferences"}) {
        auto tab = xbase::Table::open(sample / (std::string(t) + ".dbf"), xbase::OpenMode::Exclusive);
        ASSERT_TRUE(tab.ok()) << t;
        // Ownership passes to the open appraisal, so the table stays open after the loop until
        // closeAll() is called.
        open.tables[t] = std::move(*tab);
    }
    const std::uint32_t before = open.table("object")->recordCount();
    auto got = transfer::appendClientSet(at(office, 2), made->archive, open, qs(base / "p"));
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(got->objects, int(mine.size()));
    // The tables are held exclusively until here and must be closed before rows() opens object.dbf
    // again.
    open.closeAll();

    const auto now = rows(sample / "object.dbf");
    // Appended records follow the existing ones, so the first half of the rows can be compared one
    // by one with the rows from before.
    ASSERT_EQ(now.size(), mine.size() * 2);
    // The appraisal's own objects are as they were; the new ones have their own
    // serial numbers and GUIDs.
    for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(now[i], mine[i]);
    std::set<std::string> serials, guids;
    for (const auto &r : now) {
        serials.insert(field(r, "serialno"));
        guids.insert(field(r, "guid"));
    }
    // A set drops repeats, so equal sizes mean that no number occurs twice among old and new
    // objects together.
    EXPECT_EQ(serials.size(), now.size());
    EXPECT_EQ(guids.size(), now.size());
    EXPECT_GT(now.size(), std::size_t(before));
}

TEST_F(Transfers, MakerPicturesRelinkOnlyTheMakersTheSetBrought)
{
    // Both sides have a file called tiffany.png, for two different makers, so relinking by file
    // name alone would also turn the office's maker to the retrieved picture.
    const fs::path laptopMakers = base / "laptop makers", officeMakers = base / "office makers";
    savePicture(laptopMakers / "tiffany.png", Qt::red);
    savePicture(officeMakers / "tiffany.png", Qt::blue);  // the office's own picture of the same name
    setText(laptop / "sharedfiles" / "company.dbf", 1, "m_img_loc", qs(laptopMakers));
    auto add = [](const fs::path &root, const QString &term, const QString &image) {
        auto t = xbase::Table::open(root / "sharedfiles" / "makerlib.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t).text("term", term).text("image", image).append().ok());
    };
    // The two terms differ, so the merge adds the laptop's maker as a new record and the office's
    // maker keeps its own.
    add(laptop, "Tiffany & Co.", qs(laptopMakers / "tiffany.png"));
    add(office, "Louis C. Tiffany Studios", qs(officeMakers / "tiffany.png"));
    auto made = transfer::createSet(at(laptop, 1), "Sample", usb, options(false, true, true));
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_EQ(made->makerPictures, 1);

    auto o = quiet(base / "p");
    o.mergeLists = true;
    o.makerPictures = qs(base / "retrieved makers");
    auto got = transfer::retrieveSet(at(office, 2), made->archive, o);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(got->makerPictures, 1);
    std::map<std::string, std::string> images;
    for (const auto &r : rows(office / "sharedfiles" / "makerlib.dbf"))
        images[field(r, "term")] = field(r, "image");
    // The table is read directly because rows() cuts the image field to its file name, and here
    // the folder is what tells the two pictures apart.
    auto t = xbase::Table::open(office / "sharedfiles" / "makerlib.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok());
    for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
        ASSERT_TRUE((*t)->go(r).ok());
        store::RecordReader rd(**t);
        const QString term = rd.text("term").value_or({}).trimmed(),
                      image = rd.text("image").value_or({}).trimmed();
        if (term == "Tiffany & Co.") {
            EXPECT_EQ(image, qs(base / "retrieved makers" / "tiffany.png"));
        }
        if (term == "Louis C. Tiffany Studios") {
            EXPECT_EQ(image, qs(officeMakers / "tiffany.png"));  // not the set's
        }
    }
    // The company record's maker picture folder moves to the retrieved one even though these
    // options do not ask for the settings to be replaced.
    EXPECT_EQ(firstText(office / "sharedfiles" / "company.dbf", "m_img_loc").trimmed(),
              qs(base / "retrieved makers"));
}

// The originals of reduced pictures travel in a set only when asked, and land
// in the receiving appraisal's originals folder.
TEST_F(Transfers, TheOriginalsOfReducedPicturesTravelWhenAsked)
{
    // The file is written straight into the appraisal's originals folder and no object links to
    // it, so it can travel only as an original.
    savePicture(laptop / "sample" / "originals" / "DSC_0007.png", Qt::darkCyan);
    auto plain = transfer::createSet(at(laptop, 1), "Sample", usb, options(false, false, false));
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    auto got = transfer::retrieveSet(at(office, 2), plain->archive, quiet(base / "p"));
    ASSERT_TRUE(got.ok()) << got.error().text();
    // The first retrieval must bring nothing here; otherwise the file found after the second one
    // would prove nothing.
    EXPECT_FALSE(fs::exists(office / "sample" / "originals" / "DSC_0007.png"));

    auto o = options(false, false, false);
    o.originals = true;
    auto with = transfer::createSet(at(laptop, 3), "Sample", usb, o);
    ASSERT_TRUE(with.ok()) << with.error().text();
    got = transfer::retrieveSet(at(office, 4), with->archive, quiet(base / "p"));
    ASSERT_TRUE(got.ok()) << got.error().text();
    // PNG keeps colours exactly, so one pixel can be compared for equality. An image that failed
    // to load gives an invalid colour and fails here too.
    EXPECT_TRUE(QImage(qs(office / "sample" / "originals" / "DSC_0007.png")).pixelColor(0, 0) ==
                QColor(Qt::darkCyan));
}
