/*
 * Turns the bytes of an .xlsx workbook, a zip archive of XML parts, into numbered rows of text.
 * libzip opens the bytes in memory, entry() unpacks one part at a time and a QXmlStreamReader
 * walks it. The order matters: the workbook and its relationships give the path of the first
 * sheet, then the shared strings and cell styles are laid out as vectors, because cells name both
 * by position. The sheet is walked last and its cells are resolved against them. The earlier parts
 * may be absent, while a sheet that cannot be read fails the whole call.
 */
#include "importexport/xlsxread.h"

#include <zip.h>
#include <QDate>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>

namespace importexport {

namespace {

// The most an entry of the workbook may expand to (a guard against archives
// built to fill the disk or the memory).
constexpr zip_uint64_t kMaxEntry = zip_uint64_t(256) << 20;

// Closes the archive on whichever return readXlsxRows takes. zip_discard drops it without writing
// anything back, and with it the source the archive took over when it was opened.
struct Archive {
    zip_t *zip = nullptr;
    ~Archive()
    {
        if (zip) zip_discard(zip);
    }
};

// An empty result has two meanings: a part that is not in the archive leaves `error` as it was,
// one that is too large or unreadable sets it.
std::optional<QByteArray> entry(zip_t *z, const char *name, QString &error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, ZIP_FL_NOCASE, &st) != 0) return std::nullopt;
    // The size is tested before the buffer is allocated, and the valid flag first, since st.size
    // means nothing unless libzip filled it in.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntry) {
        error = QStringLiteral("The workbook's part %1 is too large").arg(QString::fromLatin1(name));
        return std::nullopt;
    }
    zip_file_t *f = zip_fopen(z, name, ZIP_FL_NOCASE);
    if (!f) {
        error = QStringLiteral("The workbook's part %1 cannot be read").arg(QString::fromLatin1(name));
        return std::nullopt;
    }
    // The buffer starts with undefined contents, so a read that comes up short must be refused
    // below rather than returned.
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    if (n < 0 || zip_uint64_t(n) != st.size) {
        error = QStringLiteral("The workbook's part %1 cannot be read").arg(QString::fromLatin1(name));
        return std::nullopt;
    }
    return out;
}

// "BC12" → column 54 (0-based), row 12.
bool cellRef(const QString &ref, int &column, int &row)
{
    column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters count as digits 1 to 26, not 0 to 25. For "BC", B gives 2 and C gives 2 * 26 + 3
        // = 55, which the decrement below turns into 54.
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // 16384 columns (A to XFD) are the most a sheet can have. Testing inside the loop also
        // stops a long run of letters before the int overflows.
        if (column > 16384) return false;
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    // A reference without letters ends at -1 here and is refused by the return.
    --column;
    return ok && column >= 0 && row >= 1;
}

// Number formats that show dates: the built-in ones and any with d, m or y outside quotes.
bool isDateFormat(int id, const QString &code)
{
    // Built-in formats are known by their number alone and need no code in styles.xml, so they are
    // settled before the code is looked at.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
    QString plain;
    bool quoted = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            plain += c.toLower();
    }
    // Sections in brackets are colours, locales and the like; the d of "[Red]" would otherwise
    // make a plain number format look like a date.
    plain.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
    // An m is a weaker sign than d or y, so it counts only without a digit placeholder: "mm:ss"
    // passes, while a format with both m and 0 does not.
    return plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y')) ||
           (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('0')));
}

// Fixed notation keeps large numbers out of exponent form. 12.5 becomes "12.5000" and is cut to
// "12.5"; 100 becomes "100.0000", then "100.", then "100", where the loop stops because the point
// is gone and the remaining zeros belong to the number.
QString numberText(double v)
{
    QString s = QString::number(v, 'f', 4);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

}  // namespace

xbase::Result<std::vector<store::CsvRow>> readXlsxRows(const QByteArray &bytes)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer. It reads straight from `bytes`, which must
    // therefore stay alive as long as the archive does.
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    if (!src) return xbase::Error{xbase::Err::NotATable, "The file is not a workbook"};
    Archive a;
    a.zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    if (!a.zip) {
        // The archive takes the source over only when opening succeeds; after a failure it is
        // still ours to free.
        zip_source_free(src);
        return xbase::Error{xbase::Err::NotATable, "The file is not a workbook (.xlsx)"};
    }
    QString error;
    // The first sheet of the workbook, through its relationship.
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    // The name compared is the local one, so "id" matches the attribute r:id and not sheetId. The
    // loop ends at the first sheet that has one.
    if (auto wb = entry(a.zip, "xl/workbook.xml", error)) {
        QString firstId;
        QXmlStreamReader x(*wb);
        while (!x.atEnd() && firstId.isEmpty())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
                for (const auto &attr : x.attributes())
                    if (attr.name() == QLatin1String("id")) firstId = attr.value().toString();
        if (auto rels = entry(a.zip, "xl/_rels/workbook.xml.rels", error); rels && !firstId.isEmpty()) {
            QXmlStreamReader r(*rels);
            while (!r.atEnd())
                if (r.readNext() == QXmlStreamReader::StartElement &&
                    r.name() == QLatin1String("Relationship") &&
                    r.attributes().value(QLatin1String("Id")) == firstId) {
                    // Targets are relative to xl/ unless they begin with a slash:
                    // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml", and
                    // "/xl/worksheets/sheet2.xml" just loses its slash.
                    QString target = r.attributes().value(QLatin1String("Target")).toString();
                    if (target.startsWith(QLatin1Char('/')))
                        target = target.mid(1);
                    else
                        target = QStringLiteral("xl/") + target;
                    // A part of the workbook only: no way out of it.
                    if (!target.contains(QLatin1String("..")) && target.startsWith(QLatin1String("xl/")))
                        sheetPath = target;
                }
        }
    }
    std::vector<QString> shared;
    if (auto ss = entry(a.zip, "xl/sharedStrings.xml", error)) {
        QXmlStreamReader x(*ss);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("t") && inSi) {
                // Text with mixed formatting is split over several t elements, which are joined
                // here into one string.
                current += x.readElementText();
            } else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("rPh")) {
                x.skipCurrentElement();  // phonetic hints are not the text
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
                // Empty strings are kept too: cells refer to a string by its position, so leaving
                // one out would shift those after it.
                shared.push_back(current);
                inSi = false;
            }
        }
    }
    // Which cell styles show dates.
    std::vector<bool> dateStyle;
    if (auto styles = entry(a.zip, "xl/styles.xml", error)) {
        std::map<int, QString> formats;
        QXmlStreamReader x(*styles);
        // xf elements also stand under cellStyleXfs. Counting those would shift dateStyle against
        // the style numbers the cells carry, which index cellXfs.
        bool inXfs = false;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("numFmt"))
                formats[x.attributes().value(QLatin1String("numFmtId")).toInt()] =
                    x.attributes().value(QLatin1String("formatCode")).toString();
            else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (t == QXmlStreamReader::StartElement && inXfs && x.name() == QLatin1String("xf")) {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                dateStyle.push_back(isDateFormat(id, formats.count(id) ? formats[id] : QString()));
            }
        }
    }
    auto sheet = entry(a.zip, sheetPath.toUtf8().constData(), error);
    if (!sheet)
        return xbase::Error{
            xbase::Err::NotATable,
            (error.isEmpty() ? QStringLiteral("The workbook has no sheet") : error).toStdString()};

    std::vector<store::CsvRow> rows;
    QXmlStreamReader x(*sheet);
    store::CsvRow row;
    int rowNumber = 0, nextColumn = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("row")) {
            const int r = x.attributes().value(QLatin1String("r")).toInt();
            // The row's number is optional in the file; without it the row follows the previous
            // one.
            rowNumber = r > 0 ? r : rowNumber + 1;
            row = store::CsvRow{rowNumber, {}};
            nextColumn = 0;
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("row")) {
            bool empty = true;
            for (const QString &f : row.fields) empty &= f.trimmed().isEmpty();
            if (!empty) rows.push_back(row);
        } else if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("c")) {
            // A cell without a reference of its own falls in the column after the previous cell.
            int column = nextColumn, r = rowNumber;
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            if (!ref.isEmpty() && !cellRef(ref, column, r))
                return xbase::Error{xbase::Err::NotATable, "The workbook names a cell it cannot have"};
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            const int style = x.attributes().value(QLatin1String("s")).toInt();
            QString value, inline_;
            // Reads on to the cell's closing tag, picking up v and t and passing over the rest,
            // such as a formula.
            while (!(x.readNext() == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) &&
                   !x.atEnd()) {
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    value = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("t"))
                    inline_ += x.readElementText();
            }
            QString text;
            if (type == QLatin1String("s")) {
                const int i = value.toInt();
                if (i >= 0 && std::size_t(i) < shared.size()) text = shared[std::size_t(i)];
            } else if (type == QLatin1String("inlineStr")) {
                text = inline_;
            } else if (type == QLatin1String("b")) {
                text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                // Serial days count from 1899-12-30, so 45292 gives 01/01/2024; a time of day, the
                // fraction, is cut off. 2958465 is the last day of the year 9999, and numbers
                // outside the range stay numbers.
                if (ok && style >= 0 && std::size_t(style) < dateStyle.size() &&
                    dateStyle[std::size_t(style)] && v >= 1 && v < 2958466)
                    text = QDate(1899, 12, 30).addDays(qint64(v)).toString(QStringLiteral("MM/dd/yyyy"));
                else
                    text = ok ? numberText(v) : value;
            }
            while (row.fields.size() < column) row.fields << QString();
            // Cells left out of the file have been padded with empty texts by now: a row that
            // starts at C gets two of them first. A cell that comes out of order overwrites its
            // place instead of being appended.
            if (row.fields.size() == column)
                row.fields << text;
            else if (column < row.fields.size())
                row.fields[column] = text;
            nextColumn = column + 1;
        }
    }
    // The loop also ends on broken XML, so the rows gathered until then are thrown away rather
    // than returned as if they were the whole sheet.
    if (x.hasError())
        return xbase::Error{xbase::Err::NotATable,
                            "The workbook's sheet cannot be read: " + x.errorString().toStdString()};
    return rows;
}

bool looksLikeXlsx(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

}  // namespace importexport
