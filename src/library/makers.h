// The artist/maker library (makerlib) and each appraisal's artist/maker list
// (maker) built from it; the bibliography library (biblio) and its citations;
// the document library (template) and copying its documents into an appraisal.
#pragma once

#include <QString>
#include <vector>

#include "library/glossary.h"
#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace library {

// ---- artists and makers
// Removes the built rows (hand-made ones stay), then adds every library name
// found in the objects that ask for it (inc_maker) and, when asked, in the
// other texts. A hand-made row of a name found in the objects raises the
// replace question once; the other texts never ask. The rows afterwards.
xbase::Result<int> buildMakers(appraisals::OpenAppraisal &open, const ExtraTexts &extra, platform::Ui &ui);
// A library entry from an appraisal row ("Add to Library").
xbase::Status addToMakerLibrary(xbase::Table &lib, const QString &term, const QString &date,
                                const QString &define, const QString &image);
// The next free key of a library with an integer `pk`.
qint64 nextKey(xbase::Table &t, const char *field = "pk");

// ---- bibliography
struct BiblioEntry {
    QString author, title, subtitle, edition, place, publisher, year, notes;
    bool includeNotes = false;
};
BiblioEntry biblioEntry(xbase::Table &biblio);  // the current record
// "Author. Title. Subtitle, Place: Publisher, Year[, notes]" with empty parts left out.
QString citation(const BiblioEntry &e);
// The citation into the appraisal's bibliography text: appended (with a line
// break and an empty line after it), or replacing the text, which is asked
// first when the text is not empty. False when the user kept the text.
xbase::Result<bool> addCitation(xbase::Table &customer, const QString &citation, bool append,
                                platform::Ui &ui);
// The keys of the entries holding the text in any field but the year, any case.
std::vector<qint64> searchBiblio(xbase::Table &biblio, const QString &text);

// ---- documents
// The document types of the library's type filter, in order.
const QStringList &documentTypes();
// The ids of the documents whose description or text holds the text, any case.
std::vector<qint64> searchDocuments(xbase::Table &library, const QString &text);

// The appraisal's stored documents a library document can fill.
struct DocumentSlot {
    const char *page;          // the workspace page ("Transmittal", "Cover 1", ...)
    const char *appendBox;     // "Append to transmittal"
    const char *textField;     // in customer
    const char *headingTable;  // "customer" or "preferences"
    const char *headingField;
    const char *appendNotice;
    const char *replaceQuestion;
};
const std::vector<DocumentSlot> &documentSlots();
const DocumentSlot *documentSlot(const QString &textField);
// Copies a library document into a stored document: appended (the heading
// follows the library's description only on the transmittal and certification),
// or replacing text and heading, after the page's question when there is text.
// False when the user kept what was there.
xbase::Result<bool> fillDocument(appraisals::OpenAppraisal &open, const DocumentSlot &slot,
                                 const QString &description, const QString &content, bool append,
                                 platform::Ui &ui);

// A library document merged with the open appraisal for its preview: the
// merge of a stored document, the appraiser from the company record, and the
// donation date and property address codes left as they are.
QString mergeLibraryDocument(appraisals::OpenAppraisal &open, const QString &text);

}  // namespace library
