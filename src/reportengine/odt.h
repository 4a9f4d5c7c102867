// A report as an OpenDocument text a word processor edits: the laid-out pages
// read back into flowing text. Sections and objects become headings (from the
// bookmark tree), wrapped lines paragraphs again, rows of columns tables, the
// merged documents their rich text, pictures scaled to the page; the running
// headers and footers are left out, and a table of contents the word processor
// refreshes stands where the report's own was.
#pragma once

#include <filesystem>

#include "reportengine/document.h"
#include "xbase/error.h"

class QTextDocument;

namespace reports {

// The flowing document (tests read it; writeOdt writes it).
void flowDocument(const Document &doc, QTextDocument &out);

xbase::Status writeOdt(const Document &doc, const std::filesystem::path &file, const PdfInfo &info);

}  // namespace reports
