// What a new installation starts with, so that a first appraisal prints a
// report a client can be handed: classification lists for personal property,
// documents with merge codes (title page, transmittal, certification, scope of
// work, limiting conditions, privacy statement) and report settings that tick
// the sections such a report needs. They go into the template appraisal
// (`default/`), from which every new appraisal and the shared lists are made.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/error.h"

namespace store {

// A document field of the customer record and its text (and title field).
struct StarterDocument {
    const char *field;
    const char *titleField;  // null when the document has no title of its own
    QString title;
    QString text;
};
const std::vector<StarterDocument> &starterDocuments();
// The starter title page (RTF with merge codes).
QByteArray starterTitlePage();
// The starter subcategories that belong to a starter category ("Silver":
// "Flatware", "Hollowware", ...), compared ignoring case; none for another.
QStringList starterSubcategoriesOf(const QString &category);

// The document fields a new appraisal takes from the template's client record.
std::vector<std::string> templateDocumentFields();

// Fills the template's tables that are empty: the classification lists, the
// client record's documents and the report settings.
xbase::Status fillTemplate(const std::filesystem::path &templateFolder);

}  // namespace store
