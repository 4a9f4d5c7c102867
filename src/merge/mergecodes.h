// Merge codes: "<firstname>" and the like stand for data of the current
// appraisal inside the documents the appraiser writes once and reuses. The
// vocabulary, the values of one appraisal, and the merge itself (a pure function).
#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <set>
#include <vector>

#include "store/money.h"

namespace appraisals {
class OpenAppraisal;
}

namespace merge {

struct Code {
    QString code;  // "<firstname>"
    QString desc;  // its text in the list, "Client First Name"
};
// The codes offered to the user, in the list's order (the `mergecodes` list).
const std::vector<Code> &listedCodes();
// Every code in the order the merge replaces them (hidden ones last).
const std::vector<QString> &mergeOrder();

// The values of one appraisal's codes.
struct Values {
    std::map<QString, QString> byCode;
    std::set<QString> replacedWhenEmpty;  // the valuation types of valuations not in use disappear
    std::set<QString> switchedOff;        // codes of valuations not in use: nothing to fill, nothing prints
};

// "$" is not included: the sum with its four stored decimals cut (not rounded)
// to two, commas between the groups of three digits; a negative total gets a
// leading minus ("-1,234.56").
QString totalText(store::Money total);

// Replaces the codes in a text: trimmed first, then each code in the merge
// order, case-sensitively, every occurrence, only when its value is not empty.
QString mergeText(const QString &text, const Values &values);

// The merge of a text a client receives (reports, the PDF, the printout): as
// mergeText, then every code left unreplaced prints empty; a line whose codes
// all print empty and that holds nothing else but blanks, punctuation or a
// caption ending in a colon ("<address2>", "<city>, <state> <zip>",
// "Intended use: <intendeduse>") is left out whole. With rtf, the text is an
// RTF source: control words do not count as text, and a left-out line takes
// its paragraph with it.
QString mergeForPrint(const QString &text, const Values &values, bool rtf = false);

// A code of a text that has nothing to print: where the appraiser fills it.
struct Unfilled {
    QString code;              // "<intendeduse>"
    QString desc;              // "Intended Use"
    QString where;             // "the Client page", "Setup - Appraiser Information", ...
    bool switchedOff = false;  // a valuation not in use: prints nothing, nothing to fill
};
// The codes of a text that mergeText would leave as typed, each once, in the
// order they first appear.
std::vector<Unfilled> unfilledCodes(const QString &text, const Values &values);
// "<intendeduse> (Intended Use, on the Client page)"; a switched-off value says so.
QString describe(const Unfilled &u);

struct Context {
    bool multiUser = false;
    int totalPages = 0;  // "<totalpages>" stays as typed while this is 0
    QDate today;
};
// The values from the appraisal's client record, preferences, objects,
// pictures and appraiser (company record, or the appraisal's appraiser in
// multi-user mode).
Values collect(appraisals::OpenAppraisal &open, const Context &context);
// The values with another total page count ("<totalpages>" stays as typed while it is 0):
// a report's second pass takes its first pass's values so, without collecting them again.
void setTotalPages(Values &values, int totalPages);

// The addendum documents of the client record: text field, title field, the
// field of its order number among them, the title when none is typed.
struct AddendumDocument {
    const char *text, *title, *order, *fallback;
};
const std::vector<AddendumDocument> &addendumDocuments();

// The codes that print nothing with these values: every code of the
// vocabulary whose value is empty, but those that disappear when empty
// (mergeText replaces them by nothing).
QStringList codesWithNothingToPrint(const Values &values);

// A document the appraisal report prints, as the appraisal's switches stand:
// the title page (RTF), transmittal, certification, cover and addendum documents.
struct PrintedDocument {
    QString title;  // its contents entry, "Letter of Transmittal"
    QString text;   // as stored, codes as typed
    bool rtf = false;
};
std::vector<PrintedDocument> printedDocuments(appraisals::OpenAppraisal &open);

// A merge value written into RTF text: "\", "{", "}" escaped, non-ASCII as \u.
QString rtfEscape(const QString &value);
// The values made safe for merging into an RTF source (a client named
// "O'Neil {Jr}" prints intact and the RTF stays valid).
Values forRtf(const Values &values);

}  // namespace merge
