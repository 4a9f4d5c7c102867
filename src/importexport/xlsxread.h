// Reading the first sheet of an Excel workbook (.xlsx) as rows of texts, the
// way an inventory from a client arrives: shared and inline strings, numbers
// as plain decimals, dates (by their cell format) as MM/DD/YYYY.
#pragma once

#include <QByteArray>
#include <vector>

#include "store/csv.h"
#include "xbase/error.h"

namespace importexport {

// Rows with their row numbers (empty rows left out); the cells to the last one filled.
xbase::Result<std::vector<store::CsvRow>> readXlsxRows(const QByteArray &bytes);
// A zip archive's signature: the file is to be read as a workbook.
bool looksLikeXlsx(const QByteArray &bytes);

}  // namespace importexport
