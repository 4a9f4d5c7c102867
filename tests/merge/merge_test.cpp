/*
 * Checks how codes such as <firstname> in a text are replaced by an appraisal's values. The values
 * are put together by hand, or read by collect() from the sample appraisal, and then go through
 * one of two merges: mergeText() for working texts, which leaves a code without a value as typed,
 * and mergeForPrint() for what a client receives, which removes it and at times its whole line.
 * The other tests cover the list of codes offered, the order of replacement, the form of totals,
 * RTF and the report of codes still to be filled.
 */
#include <gtest/gtest.h>

#include "merge/mergecodes.h"
#include "store/record.h"
#include "support/sample_tree.h"

using merge::Values;

// A code is replaced only when it has a value, and its letter case counts: <lastname> is empty and
// <FirstName> unknown, so both stay. The blanks around the whole text are trimmed.
TEST(MergeCodes, ReplacementRule)
{
    Values v;
    v.byCode["<firstname>"] = "Ann";
    v.byCode["<lastname>"] = "";
    EXPECT_EQ(merge::mergeText("  Dear <firstname> <lastname>, <FirstName>  ", v),
              "Dear Ann <lastname>, <FirstName>");
    v.byCode["<title>"] = "Mrs.";
    EXPECT_EQ(merge::mergeText("<title> and <title>", v), "Mrs. and Mrs.");
    // A valuation not in use disappears; its total stays as typed.
    v.byCode["<valuationtype2>"] = "";
    // Codes in this set go even when their value is empty. <totalvalue2> has no value and is not
    // in the set, so it stays.
    v.replacedWhenEmpty.insert("<valuationtype2>");
    EXPECT_EQ(merge::mergeText("[<valuationtype2>] <totalvalue2>", v), "[] <totalvalue2>");
}

// The telling cases are 999.9999, which rounding would turn into 1,000.00, and -1234.5678, which
// is cut towards zero to -1,234.56 and not to -1,234.57.
TEST(MergeCodes, TotalsAreCutNotRounded)
{
    EXPECT_EQ(merge::totalText(*store::Money::parse("1234567.8912")), "1,234,567.89");
    EXPECT_EQ(merge::totalText(*store::Money::parse("999.9999")), "999.99");
    EXPECT_EQ(merge::totalText(*store::Money::parse("1000")), "1,000.00");
    EXPECT_EQ(merge::totalText(*store::Money::parse("-1234.5678")), "-1,234.56");
    EXPECT_EQ(merge::totalText(store::Money()), "0.00");
}

TEST(MergeCodes, ListAndOrder)
{
    const auto &list = merge::listedCodes();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().code, "<firstname>");
    EXPECT_EQ(list.front().desc, "Client First Name");
    // Gives the position, or -1 for a code not listed. If both codes of a pair below were missing,
    // -1 would be compared with 0 and the check would still fail.
    auto at = [&](const QString &code) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].code == code) return int(i);
        return -1;
    };
    EXPECT_EQ(at("<faxphone>"), at("<cellphone>") + 1);
    EXPECT_EQ(at("<totalimages>"), at("<totalpages>") + 1);
    EXPECT_EQ(at("<appraisertitle>") + 1, at("<appraisername>"));
    EXPECT_EQ(at("<insurancestreet>") + 1, at("<insurancecity>"));
    EXPECT_EQ(at("<propertyaddress1>"), -1);  // replaced, never offered
    for (const auto &c : list) {
        if (c.code == "<defendantattyfname>") {
            EXPECT_EQ(c.desc, "Defendant Attorney First Name");
        }
        if (c.code == "<plaintiffattylname>") {
            EXPECT_EQ(c.desc, "Plaintiff Attorney Last Name");
        }
    }
    EXPECT_EQ(merge::mergeOrder().back(), "<propertystate>");
    // Four codes are replaced without being offered. A new code that users can pick has to go into
    // both lists to keep this difference.
    EXPECT_EQ(list.size() + 4, merge::mergeOrder().size());
}

TEST(MergeCodes, ValuesOfSample)
{
    SampleTree tree;
    xbase::Table &prefs = *tree.open.table("preferences");
    ASSERT_TRUE(store::goFirstRecord(prefs).ok());
    // The first valuation is in use and the second is not, which is why <valuationtype2> vanishes
    // below.
    ASSERT_TRUE(
        store::RecordWriter(prefs).logical("use_val", true).logical("use_val2", false).replace().ok());
    merge::Context c;
    // The date is passed in, so <currentdate> does not depend on the day of the run.
    c.today = QDate(2026, 12, 13);
    const Values v = merge::collect(tree.open, c);
    EXPECT_EQ(merge::mergeText("<firstname> <lastname>, <city>; <currentdate>", v),
              "Margaret Ellison, Springfield; 12/13/2026");
    EXPECT_EQ(merge::mergeText("<numberofobjects> objects, <totalvalue>", v), "12 objects, $57,370.00");
    EXPECT_EQ(merge::mergeText("<totalpages>", v), "<totalpages>");  // until the pages are counted
    c.totalPages = 24;
    // Values are a snapshot: the page count reaches the text only after collecting again with the
    // changed context.
    EXPECT_EQ(merge::mergeText("of <totalpages>", merge::collect(tree.open, c)), "of 24");
    EXPECT_EQ(merge::mergeText("x<valuationtype2>x", v), "xx");
}

TEST(MergeCodes, ValuesAreEscapedForRtf)
{
    EXPECT_EQ(merge::rtfEscape("O'Neil {Jr}"), "O'Neil \\{Jr\\}");
    EXPECT_EQ(merge::rtfEscape("C:\\x"), "C:\\\\x");
    EXPECT_EQ(merge::rtfEscape(QString::fromUtf8("Ren\u00e9e")), "Ren\\u233?e");
}

#include "reports/builtin.h"

TEST(MergeCodes, PrintedList)
{
    auto doc = reports::mergeCodeList();
    ASSERT_TRUE(doc.ok());
    ASSERT_GE(doc->pages.size(), 2u);
    EXPECT_TRUE(doc->pageText(0).startsWith("Merge Code List"));
    EXPECT_TRUE(doc->pageText(0).contains("<firstname>"));
    EXPECT_TRUE(doc->pageText(0).contains("Client First Name"));
    // A code may land on any page, so the pages are joined before looking. <propertystate> is
    // replaced in texts but not offered, so it must not be printed.
    QString all;
    for (int p = 0; p < int(doc->pages.size()); ++p) all += doc->pageText(p);
    EXPECT_TRUE(all.contains("<otherlocationinspectiondate>"));
    EXPECT_FALSE(all.contains("<propertystate>"));
}

// Codes that are known but have no entry here, such as <lastname>, count as empty and print
// nothing; <notacode> is in no list and stays.
TEST(MergeCodes, WhatAClientReceivesNeverShowsACode)
{
    Values v;
    v.byCode["<firstname>"] = "Ann";
    v.byCode["<city>"] = "Dover";
    v.byCode["<totalvalue>"] = "";
    v.switchedOff.insert("<totalvalue>");
    v.byCode["<valuationtype2>"] = "";
    v.replacedWhenEmpty.insert("<valuationtype2>");
    // A line goes only if all its codes print empty. "<city>, <state> <zip>" keeps its comma and
    // blanks because of Dover, and the line with <purposeofappraisal> stays because <firstname>
    // has a value.
    struct Case {
        const char *text, *printed;
    } cases[] = {
        // An empty source prints empty; a code in running text leaves only its gap.
        {"Dear <firstname> <lastname>, thank you.", "Dear Ann , thank you."},
        // A line of codes that all print empty goes whole, with its punctuation.
        {"<firstname>\n<address1>\n<city>, <state> <zip>\n<address2>\nEnd", "Ann\nDover,  \nEnd"},
        {"<address1>\n<state> <zip>\nEnd", "End"},
        // A captioned line goes when its value is empty; the blank lines around it do not double.
        {"Intro\n\nIntended use: <intendeduse>\n\nTotal value: <totalvalue>\n\nEnd", "Intro\n\nEnd"},
        {"Purpose: <purposeofappraisal> for <firstname>", "Purpose:  for Ann"},
        // A valuation not in use prints nothing; a code no list holds stays as typed.
        {"[<valuationtype2>] <totalvalue> <notacode>", "[]  <notacode>"},
        {"Line <intendeduse>\n", "Line"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(merge::mergeForPrint(QString::fromUtf8(c.text), v), QString::fromUtf8(c.printed)) << c.text;
    // The working merge keeps every empty code as typed, as a reminder.
    EXPECT_EQ(merge::mergeText("Intended use: <intendeduse>", v), "Intended use: <intendeduse>");
}

// In RTF the control words around a code do not count as text, so a paragraph with nothing else
// left goes together with its \par.
TEST(MergeCodes, AnRtfLineOfEmptyCodesTakesItsParagraph)
{
    Values v;
    v.byCode["<fullname>"] = "Ann Lee";
    const QString rtf =
        "{\\rtf1\\ansi\n"
        "\\pard\\qc\\fs32 Prepared for:\\line\\fs36\\b <fullname>\\b0\\par\n"
        "\\pard\\qc\\fs28 <city>, <state> <zip>\\par\n"
        "\\pard\\qc\\fs28 Purpose: <purposeofappraisal>\\par\n"
        "{\\b <appraisername>\n"
        "}\\par\n}";
    const QString printed = merge::mergeForPrint(rtf, v, true);
    EXPECT_TRUE(printed.contains("Prepared for:\\line\\fs36\\b Ann Lee")) << printed.toStdString();
    // Merely blanking the three codes would leave the comma right behind \fs28.
    EXPECT_FALSE(printed.contains("\\fs28 ,")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Purpose")) << printed.toStdString();
    // A line that opens a group it does not close stays (its code printed empty): the RTF stays whole.
    EXPECT_TRUE(printed.contains("{\\b \n}")) << printed.toStdString();
    // RTF needs each group closed, so a removed line may not take one brace without the other.
    EXPECT_EQ(printed.count('{'), printed.count('}'));
}

TEST(MergeCodes, TheCodesLeftToFillAreNamedWithTheirPlace)
{
    Values v;
    v.byCode["<firstname>"] = "Ann";
    v.byCode["<totalvalue>"] = "";
    v.switchedOff.insert("<totalvalue>");
    // Each code is named once, in the order of first appearance: <intendeduse> stands twice in the
    // text and gives one entry. <firstname> is filled and <x> is in no list, which leaves three.
    const auto left =
        merge::unfilledCodes("<firstname> <intendeduse> <appraisername> <intendeduse> <totalvalue> <x>", v);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(merge::describe(left[0]), "<intendeduse> (Intended Use, on the Client page)");
    EXPECT_EQ(merge::describe(left[1]), "<appraisername> (Appraiser Name, on Setup - Appraiser Information)");
    // The mark tells a value that is switched off from one that nobody has entered yet.
    EXPECT_TRUE(left[2].switchedOff);
    EXPECT_EQ(left[2].code, "<totalvalue>");
}
