/*
 * Checks how a typed appraisal name is cleaned and judged, and what creating an appraisal leaves
 * on disk. Each fixture test starts from a freshly installed tree, calls createAppraisal() and
 * then reads the new folder, the register and the company record back through separate read-only
 * handles. The refusals matter as much as the success: a rejected or failed creation must leave
 * the register as it was and must not touch a folder that already exists.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "appraisals/create.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using appraisals::NameProblem;

namespace {

class CreateAppraisal : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
    }
    // The table is moved out of the result, so the caller owns it and the file stays open until
    // that pointer ends. A failed open is recorded and gives null.
    std::unique_ptr<xbase::Table> open(const fs::path &p)
    {
        auto t = xbase::Table::open(p, xbase::OpenMode::ReadOnly);
        EXPECT_TRUE(t.ok()) << p << (t ? "" : t.error().text());
        return t ? std::move(*t) : nullptr;
    }
    QTemporaryDir tmp;
    fs::path root;
    // A fixed moment lets the start date and the last-opened time be compared for equality.
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(14, 30))};
};

}  // namespace

TEST(AppraisalName, BlanksAndForbiddenCharactersAreRemoved)
{
    // Only blanks and forbidden characters go; dots stay. So ../etc loses its slash and becomes
    // ..etc, and names made of dots alone are left for checkName() to refuse.
    const std::pair<QString, QString> cases[] = {
        {"My: Appr", "MyAppr"},
        {" Smith Estate 2026 ", "SmithEstate2026"},
        {"a<b>c\"d/e\\f|g?h*i'j\tk", "abcdefghijk"},
        {"../etc", "..etc"},
    };
    for (const auto &[typed, clean] : cases)
        EXPECT_EQ(appraisals::cleanName(typed), clean) << typed.toStdString();
}

TEST_F(CreateAppraisal, NamesThatCannotBeUsed)
{
    // Made in lower case and tested below as LooseFolder, so the comparison with existing folders
    // has to ignore case.
    fs::create_directory(root / "loosefolder");
    const QStringList registered = {"Sample", "Jones2025"};
    // An empty kind means the name may be used. Reserved applies to the upper-case spellings,
    // while Samplers passes, so beginning with the same letters is not enough to be refused.
    const std::pair<QString, std::optional<NameProblem::Kind>> cases[] = {
        {"", NameProblem::Kind::Empty},
        {"SAMPLE", NameProblem::Kind::Reserved},
        {"SAMPLE2", NameProblem::Kind::Reserved},
        {"Sample", NameProblem::Kind::Exists},  // not reserved in this case, but registered
        {"jones2025", NameProblem::Kind::Exists},
        {"..", NameProblem::Kind::NotAFolderName},
        {".", NameProblem::Kind::NotAFolderName},
        {"SharedFiles", NameProblem::Kind::NotAFolderName},
        {"default", NameProblem::Kind::NotAFolderName},
        {"LooseFolder", NameProblem::Kind::FolderExists},
        {"Smith2026", std::nullopt},
        {"Samplers", std::nullopt},
    };
    for (const auto &[name, kind] : cases) {
        SCOPED_TRACE(name.toStdString());
        const auto problem = appraisals::checkName(name, registered, root);
        // This has to stop the test on a mismatch, because the expected kind is dereferenced below
        // whenever a problem was found.
        ASSERT_EQ(problem.has_value(), kind.has_value());
        if (problem) {
            EXPECT_EQ(problem->kind, *kind);
        }
    }
    EXPECT_EQ(appraisals::checkName("SAMPLE", registered, root)->message,
              "Appraisal name Sample is reserved for the sample appraisal");
    EXPECT_EQ(appraisals::checkName("JONES2025", registered, root)->message,
              "Appraisal already exists, try another name...");
}

TEST_F(CreateAppraisal, MakesFolderTablesRegisterRowAndLastAppraisal)
{
    appraisals::CreateOptions o;
    o.description = "Estate of R. Smith";
    o.picturesFolder = "/home/appraiser/Pictures";
    // The name goes in as typed and is cleaned inside: Smith: 2026 becomes Smith2026, the form
    // expected in the folder, the customer record, the register and the company record.
    ASSERT_TRUE(appraisals::createAppraisal(root, "Smith: 2026", o, clock).ok());

    const fs::path folder = root / "Smith2026";
    for (const char *t :
         {"customer", "object", "objectset", "labels", "preferences", "todo", "objectval", "appraisalimages",
          "addendumimages", "contacts", "glossary", "maker", "attach", "attachobj", "comparable"})
        EXPECT_TRUE(fs::exists(folder / (std::string(t) + ".dbf"))) << t;

    auto customer = open(folder / "customer.dbf");
    // The customer table starts with one filled record, while the object table further down starts
    // with none.
    EXPECT_EQ(customer->recordCount(), 1u);
    ASSERT_TRUE(customer->goTop().ok());
    store::RecordReader c(*customer);
    EXPECT_EQ(c.text("customerid").value(), "Smith2026");
    EXPECT_EQ(c.date("datestart").value(), QDate(2026, 12, 13));
    EXPECT_TRUE(c.logical("draftmode").value());
    EXPECT_EQ(open(folder / "object.dbf")->recordCount(), 0u);

    auto prefs = open(folder / "preferences.dbf");
    ASSERT_TRUE(store::goFirstRecord(*prefs).ok());
    store::RecordReader p(*prefs);
    EXPECT_EQ(p.integer("nextobjno").value(), 1);
    EXPECT_EQ(p.integer("nextserial").value(), 1);
    EXPECT_FALSE(p.logical("use_chap").value());
    EXPECT_TRUE(p.logical("use_cat").value());  // the starter lists are there for them
    EXPECT_TRUE(p.logical("use_sub").value());
    EXPECT_EQ(p.text("img_loc").value(), "/home/appraiser/Pictures");

    auto reg = appraisals::readRegister(root);
    ASSERT_TRUE(reg.ok());
    // One row is the Sample from the installation and the other is the new appraisal, which comes
    // last.
    ASSERT_EQ(reg->size(), 2u);
    for (const auto &row : *reg) EXPECT_TRUE(row.include) << row.name.toStdString();
    EXPECT_EQ(reg->back().name, "Smith2026");
    EXPECT_EQ(reg->back().description, "Estate of R. Smith");
    EXPECT_EQ(reg->back().lastOpen, clock.now());

    auto company = open(root / "sharedfiles" / "company.dbf");
    ASSERT_TRUE(store::goFirstRecord(*company).ok());
    EXPECT_EQ(store::RecordReader(*company).text("lastdb").value(), "Smith2026");

    // The same name again, in another case, is refused and changes nothing.
    auto again = appraisals::createAppraisal(root, "SMITH2026", o, clock);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().text().find("Appraisal already exists, try another name..."), std::string::npos);
    EXPECT_EQ(appraisals::readRegister(root)->size(), 2u);

    // Named no folder, an appraisal keeps its pictures in its own: they go where it goes.
    ASSERT_TRUE(appraisals::createAppraisal(root, "Walker", {}, clock).ok());
    auto own = open(root / "Walker" / "preferences.dbf");
    ASSERT_TRUE(store::goFirstRecord(*own).ok());
    // The stored path is trimmed before comparing, since a text field may come back padded with
    // blanks.
    EXPECT_EQ(store::RecordReader(*own).text("img_loc").value().trimmed(),
              QString::fromStdString((root / "Walker" / "pictures").string()));
    EXPECT_TRUE(fs::is_directory(root / "Walker" / "pictures"));
}

TEST_F(CreateAppraisal, AFailedCopyLeavesNothingBehind)
{
    // New appraisals are copied from the default folder, so taking one table away makes the copy
    // fail. The cleanup must then remove the new folder and leave the Sample as the only
    // registered appraisal.
    fs::remove(root / "default" / "comparable.dbf");
    auto st = appraisals::createAppraisal(root, "Broken", {}, clock);
    ASSERT_FALSE(st.ok());
    EXPECT_FALSE(fs::exists(root / "Broken"));
    EXPECT_EQ(appraisals::readRegister(root)->size(), 1u);

    // A folder that is already there (and unregistered) is never taken over.
    fs::create_directory(root / "Mine");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the creation is tried.
    std::ofstream(root / "Mine" / "notes.txt") << "keep";
    ASSERT_FALSE(appraisals::createAppraisal(root, "Mine", {}, clock).ok());
    EXPECT_TRUE(fs::exists(root / "Mine" / "notes.txt"));
}
