// Reading CSV files the way spreadsheets write them (libcsv underneath): quoted
// fields with the delimiter, doubled quotes and line breaks inside; comma or
// tab; UTF-8 with or without a byte-order mark, or Windows-1252. A row that
// cannot be read is reported with the line it starts on and the rest is read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace store {

struct CsvRow {
    int line = 0;  // the line the row starts on, from 1
    QStringList fields;
};

struct CsvBadRow {
    int line = 0;
    QString reason;
};

struct CsvTable {
    std::vector<CsvRow> rows;
    std::vector<CsvBadRow> bad;
    char delimiter = ',';
    bool utf8 = true;  // false: read as Windows-1252
};

// The delimiter: a tab when the first line has more tabs than commas outside quotes.
char guessDelimiter(const QByteArray &bytes);
// Empty lines are passed over. Fields keep their blanks.
CsvTable readCsv(const QByteArray &bytes);

}  // namespace store
