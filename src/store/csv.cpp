#include "store/csv.h"

#include <csv.h>
#include <QStringDecoder>

#include "store/codepage.h"

namespace store {

namespace {

struct Collect {
    std::vector<QByteArray> fields;
    std::vector<std::vector<QByteArray>> done;  // rows ended by the last piece fed
};

void onField(void *s, size_t len, void *data)
{
    static_cast<Collect *>(data)->fields.emplace_back(static_cast<const char *>(s), qsizetype(len));
}

void onRow(int, void *data)
{
    auto *c = static_cast<Collect *>(data);
    c->done.push_back(std::move(c->fields));
    c->fields.clear();
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    const QString decoded = d.decode(bytes);  // decodes when it becomes a string
    return !d.hasError();
}

// The physical lines, each with its line break.
std::vector<QByteArray> linesOf(const QByteArray &bytes)
{
    // Input without a \n is split at \r. With \r\n endings the \r stays in the line before its \n.
    // A last line without a break runs to the end of the input.
    const char nl = bytes.contains('\n') ? '\n' : '\r';
    std::vector<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype at = bytes.indexOf(nl, from);
        if (at < 0) at = bytes.size() - 1;
        lines.push_back(bytes.mid(from, at - from + 1));
        from = at + 1;
    }
    return lines;
}

}  // namespace

char guessDelimiter(const QByteArray &bytes)
{
    // A doubled quote flips the state twice and so changes nothing. For "a,b" followed by two
    // tabbed values the count is 0 commas and 2 tabs, so a tab is chosen; a tie gives the comma.
    int commas = 0, tabs = 0;
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ',') ++commas;
        if (c == '\t') ++tabs;
    }
    return tabs > commas ? '\t' : ',';
}

CsvTable readCsv(const QByteArray &input)
{
    CsvTable out;
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    out.utf8 = isUtf8(bytes);
    out.delimiter = guessDelimiter(bytes);
    auto text = [&](const QByteArray &b) {
        return out.utf8 ? QString::fromUtf8(b)
                        : decodeText(std::string_view(b.constData(), std::size_t(b.size())));
    };
    const std::vector<QByteArray> lines = linesOf(bytes);
    std::size_t next = 0;  // the next line to feed
    while (next < lines.size()) {
        csv_parser p;
        if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) != 0) break;
        csv_set_delim(&p, static_cast<unsigned char>(out.delimiter));
        Collect c;
        std::size_t start = next;  // where the row being read began
        bool failed = false;
        for (; next < lines.size(); ++next) {
            const QByteArray &l = lines[next];
            const std::size_t used = csv_parse(&p, l.constData(), std::size_t(l.size()), onField, onRow, &c);
            for (auto &row : c.done) {
                CsvRow r;
                r.line = int(start) + 1;
                for (const QByteArray &f : row) r.fields << text(f);
                out.rows.push_back(std::move(r));
                start = next + 1;
            }
            c.done.clear();
            if (used != std::size_t(l.size())) {
                const int error = csv_error(&p);
                out.bad.push_back(
                    {int(start) + 1, error == CSV_EPARSE
                                         ? QStringLiteral("a quote is out of place (a quoted value must end "
                                                          "at a comma, a tab or the end of the line)")
                                         : QString::fromLatin1(csv_strerror(error))});
                failed = true;
                next = std::max(next, start) + 1;  // on after the line the bad row started on
                break;
            }
        }
        if (!failed) {
            if (csv_fini(&p, onField, onRow, &c) != 0) {
                // A quote never closed: the row it opens is bad; the lines it swallowed are read again.
                out.bad.push_back({int(start) + 1, QStringLiteral("a quoted value is not closed")});
                next = start + 1;
                csv_free(&p);
                continue;
            }
            for (auto &row : c.done) {
                CsvRow r;
                r.line = int(start) + 1;
                for (const QByteArray &f : row) r.fields << text(f);
                out.rows.push_back(std::move(r));
            }
        }
        csv_free(&p);
    }
    return out;
}

}  // namespace store
