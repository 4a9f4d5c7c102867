/*
 * Checks the table catalogue against real files: tables are created from their definitions in a
 * temporary folder, reopened and compared with the same definitions. createTable writes the file,
 * tablePath finds it again, and compareStructure returns its findings as lines of text, an empty
 * list meaning that file and definition agree.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "store/catalogue.h"

namespace fs = std::filesystem;

TEST(Catalogue, EveryTableIsCreatedWithItsFieldsAndTags)
{
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    std::set<std::string> names;
    for (const auto &def : store::catalogue()) {
        SCOPED_TRACE(def.name);
        // insert() reports false for a name already in the set, so a table defined twice under the
        // same spelling fails here.
        EXPECT_TRUE(names.insert(def.name).second) << "listed twice";
        ASSERT_TRUE(store::createTable(def, folder).ok());
        auto t = xbase::Table::open(store::tablePath(folder, def.name));
        ASSERT_TRUE(t.ok()) << t.error().text();
        const auto differences = store::compareStructure(def, **t);
        // The text after the arrows is built only when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(differences.empty()) << differences.front();
        const auto problems = (*t)->verify();
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_EQ((*t)->tagDefs().size(), def.tags.size());
        // One record tables get their record from whoever installs them.
        EXPECT_EQ((*t)->recordCount(), 0u);
        // A second create refuses to overwrite.
        auto again = store::createTable(def, folder);
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error().number(), 7);
    }
}

TEST(Catalogue, TheObjectTableCarriesItsFortyOneTags)
{
    const auto *object = store::findTable("OBJECT");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->tags.size(), 41u);
    // Looked up by name, so the order of the tags in the definition does not matter; a missing tag
    // reads as an empty expression and fails its comparison.
    std::map<std::string, std::string> tags;
    for (const auto &t : object->tags) tags[t.name] = t.keyExpr;
    EXPECT_EQ(tags["id_own"], "UPPER(id_own)");
    EXPECT_EQ(tags["descriptio"], "idesc");
    EXPECT_EQ(tags["flex8"], "iflex8");
    EXPECT_EQ(tags["chcascid"], "chapter + category + subcat + id_own");
    EXPECT_EQ(tags["chapter_id"], "chapter + STR(id)");
    EXPECT_EQ(store::findTable("comparable")->tags.size(), 11u);
    EXPECT_EQ(store::findTable("nosuch"), nullptr);
    std::set<QString> fields;
    for (const auto &f : object->fields) fields.insert(QString::fromStdString(f.name).toLower());
    for (const char *f :
         {"serialno", "guid", "idesc", "image6c", "val_each4", "other_val4", "last_spell", "coded"})
        EXPECT_TRUE(fields.count(QString::fromLatin1(f))) << f;
}

TEST(Catalogue, StructureDifferencesAreNamed)
{
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    const auto *todo = store::findTable("todo");
    ASSERT_TRUE(store::createTable(*todo, folder).ok());
    auto t = xbase::Table::open(store::tablePath(folder, "todo"));
    ASSERT_TRUE(t.ok());
    // Narrows OWNER from 50 characters to 20; with the added field and the dropped tag this makes
    // three differences. The checks by index also fix their order: changed field, unknown field,
    // missing tag.
    ASSERT_TRUE((*t)->alterField("owner", xbase::FieldSpec{"owner", xbase::FieldType::Character, 20}).ok());
    ASSERT_TRUE((*t)->addField(xbase::FieldSpec{"extra", xbase::FieldType::Logical}).ok());
    ASSERT_TRUE((*t)->deleteTag("status").ok());
    const auto d = store::compareStructure(*todo, **t);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], "todo: field OWNER is C(20), expected C(50)");
    EXPECT_EQ(d[1], "todo: field EXTRA is not in the catalogue");
    EXPECT_EQ(d[2], "todo: tag status is missing");
}
