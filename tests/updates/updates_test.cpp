/*
 * Checks the update helpers without a network: how dotted versions are ordered, how a published
 * list is read from JSON or plain text, how a detached signature is verified, and how an
 * appraisal's font reaches the report layouts. The first two tests pass values and one temporary
 * file to plain functions. The last stores a font in a sample tree, closes its tables, runs the
 * step and reads a layout back from disk.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "store/record.h"
#include "support/sample_tree.h"
#include "updates/commands.h"

#include <sodium.h>
#include <QTemporaryDir>
#include <fstream>

#include "updates/updates.h"

TEST(Updates, VersionsCompareAsNumbersPartByPart)
{
    const struct {
        const char *installed, *published;
        int newer;  // the published one against the installed: 1 newer, 0 the same, -1 older
    } cases[] = {{"7.5.9", "7.5.10", 1},    {"7.5.10", "7.5.9", -1}, {"7.5.1.200", "7.5.1", -1},
                 {"7.5.1.200", "7.5.2", 1}, {"7.5.2", "7.5.2", 0},   {"7.5.2", "7.5.2.0", 0},
                 {"0.1.0", "0.1.1", 1},     {"10.0", "9.99", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(updates::compareVersions(c.published, c.installed), c.newer)
            << c.installed << " " << c.published;
}

TEST(Updates, TheUpdateListAndSignatures)
{
    auto json = updates::readUpdateList(R"({"latest": "7.5.2", "download": "https://example.org/c.deb"})");
    ASSERT_TRUE(json.ok());
    EXPECT_EQ(json->latest, "7.5.2");
    EXPECT_EQ(json->download, "https://example.org/c.deb");
    auto text = updates::readUpdateList("7.6.0\nnotes\n");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->latest, "7.6.0");
    // Only an https download address is offered.
    EXPECT_TRUE(updates::readUpdateList(R"({"latest": "7.5.2", "download": "file:///etc/passwd"})")
                    ->download.isEmpty());
    // The last entry is well-formed JSON, but its version holds more than digits and dots, so the
    // whole list is refused.
    for (const char *bad : {"", "{}", "<html>", R"({"latest": "7.5.2; rm -rf"})"})
        EXPECT_FALSE(updates::readUpdateList(bad).ok()) << bad;

    ASSERT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    QTemporaryDir tmp;
    const std::filesystem::path file = std::filesystem::path(tmp.path().toStdString()) / "p.zip";
    std::ofstream(file, std::ios::binary) << "package bytes";
    QByteArray sig(crypto_sign_BYTES, '\0');
    const std::string bytes = "package bytes";
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), sk);
    updates::PublicKey key;
    std::copy(pk, pk + 32, key.begin());
    EXPECT_TRUE(updates::verifySignature(file, sig, key));
    EXPECT_FALSE(
        updates::verifySignature(file, sig, updates::layoutKey()));  // the program's own key did not sign it
    QByteArray bad = sig;
    // Flipping one bit keeps the length right, so only the signature check itself can refuse this
    // one; the ten-byte one below is too short.
    bad[0] = char(bad[0] ^ 1);
    EXPECT_FALSE(updates::verifySignature(file, bad, key));
    EXPECT_FALSE(updates::verifySignature(file, sig.left(10), key));
}

// After new layouts come, the appraisal's chosen report font is put into every
// layout of the report layouts folder.
TEST(UpdateSteps, TheAppraisalsReportFontGoesIntoEveryLayout)
{
    SampleTree tree;
    {
        xbase::Table *prefs = tree.open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(*prefs).ok());
        ASSERT_TRUE(store::RecordWriter(*prefs).text("rep_font", "DejaVu Serif").replace().ok());
    }
    // The step gets the root and the appraisal's name, not these open tables, so the font has to
    // come from the stored preferences. The block above keeps prefs from being used after the
    // close.
    tree.open.closeAll();
    shell::AppraisalHooks h;
    h.root = tree.root;
    h.ui = &tree.ui;
    updates::applyReportFont(h, QStringLiteral("Sample"));
    QFile layout(QString::fromStdString((tree.root / "reports" / "glossary.json").string()));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    const QByteArray text = layout.readAll();
    EXPECT_TRUE(text.contains("DejaVu Serif"));
    EXPECT_FALSE(text.contains("\"Arial\""));
}
