// The first hour of a new user, headless: a fresh installation, a new
// appraisal, the client's page, two objects (one with a picture), the report —
// which must be one a client can be handed without changing a setting first.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "merge/mergecodes.h"
#include "objects/groupings.h"
#include "objects/numbering.h"
#include "objects/objects.h"
#include "platform/scripted_ui.h"
#include "reportengine/document.h"
#include "reportengine/layout.h"
#include "reports/appraisalreport.h"
#include "store/install.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "workspace/quality.h"

namespace fs = std::filesystem;

TEST(NewUser, ANewAppraisalPrintsAClientReadyReport)
{
    NewAppraisalTree tree("Walker");
    auto [root, ui, clock, open] = std::tie(tree.root, tree.ui, tree.clock, tree.open);

    // A new installation names nobody: the report run says what the client's copy lacks.
    const QStringList unsigned_ = reports::signingWarnings(open, false);
    ASSERT_EQ(unsigned_.size(), 3) << unsigned_.join("; ").toStdString();
    EXPECT_TRUE(unsigned_[0].startsWith("The company name is empty"));
    EXPECT_TRUE(unsigned_[1].startsWith("The appraiser's name is empty"));
    EXPECT_TRUE(unsigned_[2].startsWith("The certification prints without a signature"));

    // Who the appraiser is, with a signature picture.
    const QString sig = QString::fromStdString((root / "signature.png").string());
    QImage signature(300, 60, QImage::Format_RGB32);
    signature.fill(Qt::white);
    ASSERT_TRUE(signature.save(sig));
    {
        xbase::Table *company = open.table("company");
        ASSERT_TRUE(company && store::goFirstRecord(*company).ok());
        ASSERT_TRUE(store::RecordWriter(*company)
                        .text("firstname", "Robin")
                        .text("lastname", "Hale")
                        .text("orgname", "Hale Appraisals")
                        .text("sig", sig)
                        .replace()
                        .ok());
    }

    // A new appraisal offers the starter categories.
    EXPECT_TRUE(objects::groupingChoices(open, objects::Level::Category).contains("Silver"));

    // The Client page.
    xbase::Table &customer = *open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    ASSERT_TRUE(store::RecordWriter(customer)
                    .text("firstname", "Jean")
                    .text("lastname", "Walker")
                    .text("address1", "12 Orchard Lane")
                    .text("city", "Dover")
                    .text("state", "DE")
                    .text("zip", "19901")
                    .text("cpurp", "insurance coverage")
                    .text("cint_use", "scheduling the property with an insurer")
                    .text("cint_usr", "the client and her insurer")
                    .text("cpremise", "Replacement Value")
                    .date("eff_date", QDate(2026, 12, 10))
                    .date("insp_date", QDate(2026, 12, 10))
                    .replace()
                    .ok());

    // Two objects, the second with a picture.
    const QString photo = QString::fromStdString((root / "teapot.jpg").string());
    QImage teapot(400, 300, QImage::Format_RGB32);
    teapot.fill(QColor(180, 180, 200));
    ASSERT_TRUE(teapot.save(photo));
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Robin Hale")});
    struct New {
        const char *name, *description, *value, *picture;
    } objects[] = {{"Walnut Chest of Drawers", "A four-drawer chest in figured walnut.", "2400", ""},
                   {"Sterling Teapot", "A sterling silver teapot with a chased body.", "1850", "teapot"}};
    for (const auto &o : objects) {
        auto added = e.add();
        ASSERT_TRUE(added.ok() && *added);
        store::RecordWriter w(e.table());
        w.text("idxentry", o.name)
            .text("descriptio", o.description)
            .money("value", *store::Money::parse(o.value));
        if (*o.picture) w.text("image1", photo);
        ASSERT_TRUE(w.replace().ok());
        ASSERT_TRUE(e.save().ok());
        EXPECT_EQ(store::RecordReader(e.table()).integer("quantity").value(), 1);  // one piece to start with
    }

    // The report exactly as a new appraisal's settings have it.
    reports::ReportOptions o;
    o.date = QDate(2026, 12, 14);
    auto r = reports::runAppraisalReport(open, root / "reports", o, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    EXPECT_TRUE(r->warnings.isEmpty()) << r->warnings.join("; ").toStdString();
    const reports::Document &doc = r->document;
    ASSERT_GE(doc.pages.size(), 6u);

    // The title page first, merged, without a contents entry.
    const QString title = doc.pageText(0);
    EXPECT_TRUE(title.contains("Appraisal Report")) << title.toStdString();
    EXPECT_TRUE(title.contains("Jean Walker"));
    EXPECT_TRUE(title.contains("Robin Hale"));
    EXPECT_FALSE(title.contains('<')) << "no merge code left unmerged: " << title.toStdString();

    QStringList captions;
    for (const auto &c : r->contents) captions << c.first;
    for (const char *want :
         {"Letter of Transmittal", "Certification", "Appraisal Detail", "Limiting Conditions", "Index"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(want)))
            << want << " in " << captions.join(", ").toStdString();
    const int first = doc.pages.front().number;
    for (const auto &[caption, page] : r->contents) {
        const int index = page - first;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, int(doc.pages.size()));
        EXPECT_TRUE(doc.pageText(index).contains(caption)) << caption.toStdString() << " on page " << page;
    }
    auto pageOf = [&](const QString &caption) {
        for (const auto &[c, page] : r->contents)
            if (c == caption) return page - first;
        return -1;
    };
    // The transmittal carries what the Client page says, and the signature.
    const int transmittal = pageOf("Letter of Transmittal");
    ASSERT_GE(transmittal, 0);
    const QString letter = doc.pageText(transmittal);
    EXPECT_TRUE(letter.contains("insurance coverage")) << letter.toStdString();
    EXPECT_TRUE(letter.contains("Replacement Value"));
    EXPECT_TRUE(letter.contains("Jean Walker"));
    EXPECT_TRUE(letter.contains("Intended use: scheduling the property with an insurer"));
    // Values are off in a new appraisal: the total's line is left out, never printed as its code.
    EXPECT_FALSE(letter.contains("Total value")) << letter.toStdString();
    EXPECT_FALSE(letter.contains('<')) << letter.toStdString();
    // "Print the effective date on the footer" is ticked in a new appraisal.
    EXPECT_TRUE(letter.contains("Effective Date: 12/10/2026")) << letter.toStdString();
    bool signed_ = false;
    for (const auto &it : doc.pages[std::size_t(transmittal)].items)
        signed_ |= it.kind == reports::PageItem::Kind::Picture && it.text == sig;
    EXPECT_TRUE(signed_);
    // Signed as letters are: "Sincerely," above the picture, the typed name below it.
    double signatureBottom = -1, nameTop = -1, sincerelyTop = -1;
    for (const auto &it : doc.pages[std::size_t(transmittal)].items) {
        if (it.kind == reports::PageItem::Kind::Picture && it.text == sig) signatureBottom = it.rect.bottom();
        if (it.kind == reports::PageItem::Kind::Text && it.text == "Robin Hale") nameTop = it.rect.top();
        if (it.kind == reports::PageItem::Kind::Text && it.text == "Sincerely,") sincerelyTop = it.rect.top();
    }
    ASSERT_GE(nameTop, 0) << letter.toStdString();
    EXPECT_LT(sincerelyTop, signatureBottom);
    EXPECT_LE(signatureBottom, nameTop);
    // The detail has both objects, with the picture.
    const int detail = pageOf("Appraisal Detail");
    ASSERT_GE(detail, 0);
    QString detailText;
    bool pictured = false;
    for (int p = detail; p < pageOf("Limiting Conditions") && p < int(doc.pages.size()); ++p) {
        detailText += doc.pageText(p);
        for (const auto &it : doc.pages[std::size_t(p)].items)
            pictured |= it.kind == reports::PageItem::Kind::Picture && it.text == photo;
    }
    EXPECT_TRUE(detailText.contains("Walnut Chest of Drawers"));
    EXPECT_TRUE(detailText.contains("Sterling Teapot"));
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(doc.pageText(int(doc.pages.size()) - 1).contains("Sterling Teapot"));  // the index
    ASSERT_TRUE(doc.writePdf(root / "walker.pdf").ok());
    EXPECT_GT(fs::file_size(root / "walker.pdf"), 1000u);
}

TEST(NewUser, AReportWithNothingTickedSaysSo)
{
    NewAppraisalTree tree("Empty");
    auto [root, ui, open] = std::tie(tree.root, tree.ui, tree.open);
    xbase::Table &prefs = *open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    store::RecordWriter w(prefs);
    for (const char *f :
         {"use_title", "use_toc", "use_uspap", "use_cov_pg", "use_valsum", "print_det", "p_addendum",
          "p_index", "use_summ", "print_com", "p_set", "p_images", "p_addimg", "p_gloss", "p_maker"})
        w.logical(f, false);
    ASSERT_TRUE(w.replace().ok());
    auto r = reports::runAppraisalReport(open, root / "reports", {}, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->document.pages.empty());  // the page and the command line say kNothingToPrint for it
    // With its sections and still no objects, the report prints without a problem (totals of 0).
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    ASSERT_TRUE(
        store::RecordWriter(prefs).logical("use_valsum", true).logical("print_det", true).replace().ok());
    r = reports::runAppraisalReport(open, root / "reports", {}, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->problems.isEmpty()) << r->problems.join("; ").toStdString();
    EXPECT_FALSE(r->document.pages.empty());
}

TEST(NewUser, TheFontShownIsTheFontPrinted)
{
    // The Windows faces print with their metric-compatible faces: Arial sans, Times serif.
    EXPECT_EQ(reports::printedFace("Arial"), "Liberation Sans");
    EXPECT_EQ(reports::printedFace("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(reports::describeReportFont("Arial"), "Arial (printed with Liberation Sans)");
    EXPECT_EQ(reports::describeReportFont(""),
              "Times New Roman (printed with Liberation Serif), the default");
    QFont f;
    f.setFamilies({"Arial", reports::printedFace("Arial")});
    EXPECT_EQ(QFontInfo(f).family(), "Liberation Sans") << "the face the report is drawn with";
}

TEST(NewUser, AnEmptyClientPagePrintsNoCodeAndIsNamedWhereTheAppraiserWorks)
{
    NewAppraisalTree tree("Blank");
    auto [root, ui, clock, open] = std::tie(tree.root, tree.ui, tree.clock, tree.open);
    objects::ObjectEditor e({open, ui, clock, false, QStringLiteral("Robin Hale")});
    auto added = e.add();
    ASSERT_TRUE(added.ok() && *added);
    ASSERT_TRUE(store::RecordWriter(e.table())
                    .text("idxentry", "Oak Settle")
                    .money("value", store::Money::fromCents(90000))
                    .replace()
                    .ok());
    ASSERT_TRUE(e.save().ok());

    // The client's copy: not one code of the vocabulary on any page.
    auto r = reports::runAppraisalReport(open, root / "reports", {}, ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_FALSE(r->document.pages.empty());
    for (int p = 0; p < int(r->document.pages.size()); ++p) {
        const QString text = r->document.pageText(p);
        for (const merge::Code &c : merge::listedCodes())
            EXPECT_FALSE(text.contains(c.code)) << c.code.toStdString() << " on page " << p + 1;
        EXPECT_FALSE(text.contains("Intended use:")) << "a captioned line with nothing to say is left out";
    }
    EXPECT_TRUE(r->document.markedCodes.isEmpty());
    // The run names what has nothing to print and where it is filled; a value not in use is not a reminder.
    const QString warnings = r->warnings.join('\n');
    EXPECT_TRUE(warnings.contains("Letter of Transmittal: nothing prints for <fullname>"))
        << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("<intendeduse> (Intended Use, on the Client page)"))
        << warnings.toStdString();
    EXPECT_FALSE(warnings.contains("<totalvalue>")) << warnings.toStdString();

    // The preview keeps each such code as typed, marked.
    reports::ReportOptions preview;
    preview.only = reports::DocumentPreview::Transmittal;
    auto p = reports::runAppraisalReport(open, root / "reports", preview, ui);
    ASSERT_TRUE(p.ok()) << p.error().text();
    EXPECT_TRUE(p->document.pageText(0).contains("Intended use: <intendeduse>"))
        << p->document.pageText(0).toStdString();
    EXPECT_TRUE(p->document.markedCodes.contains("<intendeduse>"));
    const QImage page = p->document.image(0, 1.0);
    bool yellow = false;
    for (int y = 0; y < page.height() && !yellow; ++y)
        for (int x = 0; x < page.width() && !yellow; ++x)
            yellow = page.pixelColor(x, y) == QColor(255, 236, 130);
    EXPECT_TRUE(yellow) << "the marked codes are drawn on a yellow ground";
    // The title page's rich text marks them too.
    preview.only = reports::DocumentPreview::Title;
    auto title = reports::runAppraisalReport(open, root / "reports", preview, ui);
    ASSERT_TRUE(title.ok()) << title.error().text();
    ASSERT_FALSE(title->document.pages.empty());
    const QImage titlePage = title->document.image(0, 1.0);
    yellow = false;
    for (int y = 0; y < titlePage.height() && !yellow; ++y)
        for (int x = 0; x < titlePage.width() && !yellow; ++x)
            yellow = titlePage.pixelColor(x, y) == QColor(255, 236, 130);
    EXPECT_TRUE(yellow) << "the title page's codes are marked";

    // The quality check lists each with the field to fill.
    auto issues = workspace::checkQuality(open, {}, "Robin", ui, clock);
    ASSERT_TRUE(issues.ok()) << issues.error().text();
    QStringList found;
    for (const auto &i : *issues) found << i.error;
    EXPECT_TRUE(found.contains(
        "Letter of Transmittal: <intendeduse> prints empty-fill Intended Use on the Client page"))
        << found.join('\n').toStdString();
    EXPECT_FALSE(found.join('\n').contains("<totalvalue>"));
}

TEST(NewUser, NoReminderHoldsTheReportBack)
{
    // The Sample is in draft mode: the reminder comes with the result, not in a box or a timed notice.
    SampleTree tree;
    auto r = reports::runAppraisalReport(tree.open, tree.root / "reports", {}, tree.ui);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->reminders.contains(objects::kDraftReminder)) << r->reminders.join("; ").toStdString();
    for (const auto &e : tree.ui.events())
        EXPECT_TRUE(e.kind == platform::ScriptedUi::Event::Kind::Status) << "shown: " << e.text.toStdString();
}
