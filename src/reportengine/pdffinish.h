// What Qt's PDF writer leaves out, added to the file it wrote: the bookmark
// tree, links, page labels with the printed numbers, the document's metadata
// (information dictionary and XMP alike) and, for archiving, the PDF/A-2b
// identification. qpdf reads the file; all of that follows Qt's bytes as one
// incremental update, and the pages stay as Qt drew them.
#pragma once

#include <QByteArray>
#include <filesystem>

#include "reportengine/document.h"
#include "xbase/error.h"

namespace reports {

// The web and mail addresses in a page's text: each one a link.
std::vector<PageLink> addressLinks(const Document &doc);

// The XMP packet of a PDF's metadata (with the PDF/A identification when archival).
QByteArray xmpPacket(const PdfInfo &info, const QString &producer, const QDateTime &created);

// Whether PDFs the desktop saves are written for archiving (Report Settings;
// the user's own setting, for every appraisal).
bool archivalPdfChosen();
void chooseArchivalPdf(bool on);

// Appends all of the above to `file` (as Qt wrote it), in place: a file
// beside the PDF, renamed into place when this is done.
xbase::Status finishPdf(const std::filesystem::path &file, const Document &doc, const PdfInfo &info);

}  // namespace reports
