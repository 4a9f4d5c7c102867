/*
 * Builds the extra objects of a PDF as strings and appends them after the file's last byte.
 * finishPdf drives it: it finds the newest cross-reference in the file's tail, lets qpdf parse the
 * mapped file, and turns the Document and its PdfInfo into object bodies. An Update collects those
 * bodies by object number and hands out new numbers; once all are in, its section() lays them out
 * with byte offsets, a cross-reference and a trailer for a single write. The two settings
 * functions only read and store the archiving choice and take no part in the update.
 */
#include "reportengine/pdffinish.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>
#include <QUuid>
#include <exception>
#include <map>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace reports {

namespace {

// Escapes &, <, > and the double quote, so a title such as "A & B" cannot break the packet's
// markup. Single quotes stay as they are, which is enough because the values stand between tags,
// not in attributes.
QString xmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// ---- what the update writes, in PDF's own syntax

QByteArray ref(QPDFObjGen og)
{
    // An indirect reference, such as "12 0 R" for object 12, generation 0.
    return QByteArray::number(og.getObj()) + ' ' + QByteArray::number(og.getGen()) + " R";
}
// For objects made here, which all have generation 0.
QByteArray ref(int object)
{
    return ref(QPDFObjGen(object, 0));
}
QByteArray real(double v)
{
    // Fixed notation because PDF numbers have no exponent form; 742 becomes "742.00".
    return QByteArray::number(v, 'f', 2);
}
// A text string: UTF-16 with its byte-order mark, in hex, so any character is safe.
QByteArray textString(const QString &s)
{
    QByteArray out = "<FEFF";
    // Four digits for each UTF-16 unit: "A" gives <FEFF0041>. A character outside the basic plane
    // takes two units, its surrogate pair.
    for (const QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return out + '>';
}
// Hex form, so parentheses, backslashes and binary bytes need no escaping.
QByteArray byteString(const QByteArray &bytes)
{
    return '<' + bytes.toHex() + '>';
}
// D:YYYYMMDDHHmmSSZ, as the information dictionary keeps dates.
QByteArray pdfDate(const QDateTime &t)
{
    // Converted to UTC first, so that the Z is true: 14:05 in a zone two hours ahead is written as
    // 12:05. The quotes in the pattern keep D: and Z literal.
    return byteString(t.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'")).toLatin1());
}

// The file's incremental update: the objects made here and the ones of Qt's
// file written again with keys set (the catalogue, the information
// dictionary, the pages that gained links), each once, in number order.
class Update {
public:
    // firstFree must be above every object number the file already uses, or a new object would
    // replace one of Qt's.
    explicit Update(int firstFree) : next_(firstFree) {}
    // Gives a number before its body exists, for objects that refer to each other. Each reserved
    // number needs a put() later, or references to it lead nowhere.
    int reserve() { return next_++; }
    // A second put for the same object replaces the first body, so all the keys for one object
    // have to be gathered before the call.
    void put(QPDFObjGen og, QByteArray body) { objects_[og] = std::move(body); }
    int add(QByteArray body)
    {
        const int n = reserve();
        put(QPDFObjGen(n, 0), std::move(body));
        return n;
    }
    // One more than the highest number in use, which is what the trailer's /Size has to hold.
    int size() const { return next_; }
    // Each object, then a cross-reference section for them alone and a trailer
    // that points back to the file's own: nothing Qt wrote is rewritten.
    QByteArray section(qint64 fileSize, bool endsWithNewline, qint64 previousXref,
                       const QByteArray &trailer) const;

private:
    int next_;
    std::map<QPDFObjGen, QByteArray> objects_;
};

// Offsets count from the start of the whole file, so each is fileSize plus what has been built so
// far. The result is valid only if it is written exactly at fileSize.
QByteArray Update::section(qint64 fileSize, bool endsWithNewline, qint64 previousXref,
                           const QByteArray &trailer) const
{
    QByteArray out;
    // The first object must start on its own line. For a 1000-byte file with no final newline, the
    // newline takes offset 1000 and the object starts at 1001.
    if (!endsWithNewline) out += '\n';
    std::vector<std::pair<QPDFObjGen, qint64>> offsets;
    for (const auto &[og, body] : objects_) {
        offsets.emplace_back(og, fileSize + out.size());
        out += QByteArray::number(og.getObj()) + ' ' + QByteArray::number(og.getGen()) + " obj\n" + body +
               "\nendobj\n";
    }
    const qint64 xref = fileSize + out.size();
    out += "xref\n";
    // The table is written in subsections, each a run of consecutive numbers under a "first count"
    // line. Objects 3, 7 and 8 give "3 1" with one entry, then "7 2" with two. The map's order
    // makes the runs easy to find, and the inner loop moves i on to the next run.
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t run = i + 1;
        while (run < offsets.size() && offsets[run].first.getObj() == offsets[run - 1].first.getObj() + 1)
            ++run;
        out +=
            QByteArray::number(offsets[i].first.getObj()) + ' ' + QByteArray::number(qint64(run - i)) + '\n';
        // Each entry must be exactly 20 bytes, because readers seek into the table: 10 digits, a
        // space, 5 digits, then " n" and a two-byte line end.
        for (; i < run; ++i)
            out += QByteArray::number(offsets[i].second).rightJustified(10, '0') + ' ' +
                   QByteArray::number(offsets[i].first.getGen()).rightJustified(5, '0') + " n\r\n";
    }
    // /Prev leads readers to the older table for every object not listed here, and startxref gives
    // the offset of this section's own "xref" keyword.
    out += "trailer\n<< /Size " + QByteArray::number(size()) + trailer + " /Prev " +
           QByteArray::number(previousXref) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// An object of Qt's file with keys set: its own entries as qpdf reads them,
// less those set here, then these.
QByteArray withKeys(QPDFObjectHandle dict, const std::vector<std::pair<const char *, QByteArray>> &keys)
{
    // Changes only qpdf's copy in memory. Without it a key could stand twice in the dictionary.
    // The handle shares its object with the caller's, so old values the caller still needs must be
    // read before this call.
    for (const auto &[key, value] : keys) dict.removeKey(key);
    // unparseResolved writes out the dictionary itself, where unparse would give just a reference
    // for an indirect object.
    QByteArray out = QByteArray::fromStdString(dict.unparseResolved());
    // Cuts off the closing brackets so the new keys go inside: "<< /A 1 >>" with /B 2 becomes "<<
    // /A 1  /B 2 >>".
    out.truncate(std::max<qsizetype>(0, out.lastIndexOf(">>")));
    for (const auto &[key, value] : keys) out += ' ' + QByteArray(key) + ' ' + value;
    return out + " >>";
}

// What a destination or link needs to know of a page. The height turns the report's distances from
// the top into PDF's coordinates, which run up from the bottom.
struct PageRef {
    QPDFObjGen object;
    double height = 0;
};

// A place in the document: the page's object and the point below its top.
QByteArray destination(const std::vector<PageRef> &pages, int page, double y)
{
    // A page out of range leads to the first page, so pages must not be empty; both callers make
    // sure of that.
    if (page < 0 || page >= int(pages.size())) page = 0;
    const PageRef &p = pages[std::size_t(page)];
    // The nulls leave the viewer's horizontal position and zoom unchanged. On a page 842 points
    // high, y 100 becomes 742.00; a y below the page's foot is held at 0.
    return "[" + ref(p.object) + " /XYZ null " + real(std::max(0.0, p.height - y)) + " null]";
}

// The items of one level under parent, open (their children shown) or
// closed; returns how many of them and their descendants show, and the first
// and last item's numbers.
int addOutline(Update &u, const std::vector<PageRef> &pages, const std::vector<Bookmark> &marks, int parent,
               bool open, int &first, int &last)
{
    // marks must not be empty, since front() and back() are taken below; the callers check before
    // calling.
    std::vector<int> items(marks.size());
    // All numbers of the level are reserved first, because an item names its next sibling and its
    // children name it as parent before its own body is stored.
    for (int &n : items) n = u.reserve();
    first = items.front();
    last = items.back();
    int shown = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Bookmark &m = marks[i];
        QByteArray body = "<< /Title " + textString(m.title) + " /Parent " + ref(parent) + " /Dest " +
                          destination(pages, m.page, m.y);
        if (i > 0) body += " /Prev " + ref(items[i - 1]);
        if (i + 1 < items.size()) body += " /Next " + ref(items[i + 1]);
        ++shown;
        if (!m.children.empty()) {
            // Sections open, what lies under their children closed: the tree starts short.
            int f = 0, l = 0;
            const int below = addOutline(u, pages, m.children, items[i], false, f, l);
            // A positive /Count means open and a negative one closed, its size being the items
            // that show once opened. Two open sections with 3 and 2 children get 3 and 2, and the
            // top level returns 2 + 3 + 2 = 7. A child with 4 children of its own gets -4 and adds
            // only itself.
            body += " /First " + ref(f) + " /Last " + ref(l) + " /Count " +
                    QByteArray::number(open ? below : -int(m.children.size()));
            if (open) shown += below;
        }
        u.put(QPDFObjGen(items[i], 0), body + " >>");
    }
    return shown;
}

// The page labels: the printed numbers, a new range wherever they do not run on.
QByteArray pageLabels(const Document &doc)
{
    QByteArray nums;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const int n = doc.pages[i].number;
        // A range covers all pages up to the next one. Printed numbers 1, 2, 3, 1, 2 give two
        // ranges, at page indexes 0 and 3. The first page is never skipped, as the labels must
        // begin at index 0.
        if (i > 0 && n == doc.pages[i - 1].number + 1) continue;
        // Decimal figures; /St may not be below 1, so a smaller number is raised to it.
        nums += ' ' + QByteArray::number(qint64(i)) + " << /S /D /St " + QByteArray::number(std::max(1, n)) +
                " >>";
    }
    return "<< /Nums [" + nums + " ] >>";
}

// Where the file's last cross-reference section starts, from its last bytes.
std::optional<qint64> lastXref(const QByteArray &tail)
{
    // The last occurrence counts, because a file that was already updated holds an earlier one
    // too.
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0) return std::nullopt;
    bool ok = false;
    // Skips the keyword's 9 letters and takes the first word after it: "\n1234\n%%EOF" gives 1234.
    // Line ends of any kind are folded to spaces first.
    const qint64 offset = tail.mid(at + 9, 32).simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok || offset <= 0) return std::nullopt;
    return offset;
}

}  // namespace

bool archivalPdfChosen()
{
    // Off until the user has chosen.
    return QSettings().value(QStringLiteral("reports/archivalPdf"), false).toBool();
}

void chooseArchivalPdf(bool on)
{
    // The key must stay the same as the one archivalPdfChosen reads.
    QSettings().setValue(QStringLiteral("reports/archivalPdf"), on);
}

// Works on one text item at a time, so an address split over two items is not joined. Positions
// come from measuring the text before each match.
std::vector<PageLink> addressLinks(const Document &doc)
{
    static const QRegularExpression address(QStringLiteral(
        R"((?:https?://|www\.)[^\s<>"]+[^\s<>".,;:!?)]|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"));
    std::vector<PageLink> out;
    for (std::size_t p = 0; p < doc.pages.size(); ++p)
        for (const PageItem &it : doc.pages[p].items) {
            // A cheap test before the font is measured: whatever the pattern can match contains
            // one of these three.
            if (it.kind != PageItem::Kind::Text ||
                (!it.text.contains(QLatin1Char('@')) && !it.text.contains(QLatin1String("www.")) &&
                 !it.text.contains(QLatin1String("://"))))
                continue;
            const QFontMetricsF m(QFont(it.font, pointDevice()));
            // textLeft gets the width of the whole text, and each match is then offset from that
            // left edge.
            const double left = textLeft(it, m.horizontalAdvance(it.text));
            for (auto match = address.globalMatch(it.text); match.hasNext();) {
                const auto found = match.next();
                const QString text = found.captured();
                QString uri = text;
                // The page may show an address without its scheme, but the link's target needs
                // one. Text that begins with its scheme is kept as it stands.
                if (text.contains(QLatin1Char('@')) && !text.contains(QLatin1String("://")))
                    uri = QStringLiteral("mailto:") + text;
                else if (text.startsWith(QLatin1String("www.")))
                    uri = QStringLiteral("https://") + text;
                const double x = left + m.horizontalAdvance(it.text.left(found.capturedStart()));
                PageLink link;
                link.page = int(p);
                link.rect = QRectF(x, it.rect.top(), m.horizontalAdvance(text), m.height());
                link.uri = uri;
                out.push_back(link);
            }
        }
    return out;
}

// Each piece fills in its own placeholders before it is added to x, so a percent sign in a title
// is not taken for a placeholder by a later piece. The title is written even when empty; author,
// subject and keywords only when set.
QByteArray xmpPacket(const PdfInfo &info, const QString &producer, const QDateTime &created)
{
    // The same moment in UTC that the information dictionary gets through pdfDate, so that the two
    // agree.
    const QString date = created.toUTC().toString(Qt::ISODate);
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QStringLiteral(
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<dc:format>application/pdf</dc:format>\n");
    x +=
        QStringLiteral("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
            .arg(xmlEscaped(info.title));
    if (!info.author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                 .arg(xmlEscaped(info.author));
    if (!info.subject.isEmpty())
        x += QStringLiteral(
                 "<dc:description><rdf:Alt><rdf:li "
                 "xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(xmlEscaped(info.subject));
    x += QStringLiteral("</rdf:Description>\n");
    x += QStringLiteral(
             "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
             "<xmp:CreatorTool>%1</xmp:CreatorTool>\n<xmp:CreateDate>%2</xmp:CreateDate>\n"
             "<xmp:ModifyDate>%2</xmp:ModifyDate>\n<xmp:MetadataDate>%2</xmp:MetadataDate>\n"
             "</rdf:Description>\n")
             .arg(xmlEscaped(QStringLiteral("Curavel Appraiser " CURAVEL_VERSION)), date);
    x += QStringLiteral(
             "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
             "<pdf:Producer>%1</pdf:Producer>\n")
             .arg(xmlEscaped(producer));
    if (!info.keywords.isEmpty())
        x += QStringLiteral("<pdf:Keywords>%1</pdf:Keywords>\n").arg(xmlEscaped(info.keywords));
    x += QStringLiteral("</rdf:Description>\n");
    // These two entries are the only thing here that depends on archival; the rest of the update
    // is the same either way.
    if (info.archival)
        x += QStringLiteral(
            "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
            "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
            "</rdf:Description>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n");
    // Room to edit the packet in place, as XMP writers leave it.
    for (int i = 0; i < 20; ++i) x += QString(100, QLatin1Char(' ')) + QLatin1Char('\n');
    x += QStringLiteral("<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

// Everything is built in memory and written in one go at the end, so an error returned before that
// write leaves the file as it was.
xbase::Status finishPdf(const std::filesystem::path &path, const Document &doc, const PdfInfo &info)
{
    try {
        // Only the file's end is read here; qpdf reads what it needs of the rest
        // (the cross-reference, the page tree), never the pages' contents. The
        // file outlives qpdf's reading of it (it is declared first).
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadWrite))
            return xbase::Error{xbase::Err::ReadFailed, "The PDF file cannot be read: " + path.string()};
        const qint64 size = file.size();
        // Reads the last 1024 bytes, or the whole of a shorter file.
        if (!file.seek(std::max<qint64>(0, size - 1024)))
            return xbase::Error{xbase::Err::ReadFailed, "The PDF file cannot be read: " + path.string()};
        const QByteArray tail = file.readAll();
        const auto previousXref = lastXref(tail);
        // An offset at or past the file's end cannot be a cross-reference, and /Prev would point
        // nowhere.
        if (!previousXref || *previousXref >= size)
            return xbase::Error{xbase::Err::WriteFailed, "The PDF file cannot be finished: " + path.string() +
                                                             " has no cross-reference"};
        // qpdf reads Qt's file: its pages, catalogue and information dictionary.
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // Mapped, not read: qpdf touches the pages of the file it parses, no more.
        const uchar *mapped = file.map(0, size);
        if (!mapped)
            return xbase::Error{xbase::Err::ReadFailed, "The PDF file cannot be read: " + path.string()};
        // qpdf works on the mapped bytes without copying them; the path serves only as a name in
        // its messages.
        pdf.processMemoryFile(path.string().c_str(), reinterpret_cast<const char *>(mapped),
                              std::size_t(size));
        // Both lists run in page order under the same index: pages for numbers and heights,
        // pageObjects for the dictionaries to write again.
        std::vector<PageRef> pages;
        std::vector<QPDFObjectHandle> pageObjects;
        for (QPDFPageObjectHelper &p : QPDFPageDocumentHelper(pdf).getAllPages()) {
            pageObjects.push_back(p.getObjectHandle());
            // The media box's upper edge serves as the height, which holds for a box that starts
            // at 0.
            pages.push_back({p.getObjectHandle().getObjGen(), p.getMediaBox().getArrayAsRectangle().ury});
        }
        QPDFObjectHandle trailer = pdf.getTrailer();
        Update u(trailer.getKey("/Size").isInteger() ? int(trailer.getKey("/Size").getIntValue()) : 1);
        QPDFObjectHandle root = pdf.getRoot();
        // Fixed once, so the information dictionary and the XMP packet carry the same time.
        const QDateTime created = info.created.isValid() ? info.created : QDateTime::currentDateTime();
        const QString producer =
            QStringLiteral("Qt " QT_VERSION_STR " and qpdf ") + QString::fromStdString(QPDF::QPDFVersion());

        // The information dictionary and the same in XMP.
        std::vector<std::pair<const char *, QByteArray>> infoKeys{{"/Title", textString(info.title)}};
        // An empty field is not set, so an entry Qt may have written for it stays.
        if (!info.author.isEmpty()) infoKeys.emplace_back("/Author", textString(info.author));
        if (!info.subject.isEmpty()) infoKeys.emplace_back("/Subject", textString(info.subject));
        if (!info.keywords.isEmpty()) infoKeys.emplace_back("/Keywords", textString(info.keywords));
        infoKeys.emplace_back("/Creator", textString(QStringLiteral("Curavel Appraiser " CURAVEL_VERSION)));
        infoKeys.emplace_back("/Producer", textString(producer));
        infoKeys.emplace_back("/CreationDate", pdfDate(created));
        infoKeys.emplace_back("/ModDate", pdfDate(created));
        QPDFObjectHandle infoDict = trailer.getKey("/Info");
        QByteArray infoRef;
        // An existing dictionary keeps its object number and is replaced under it; otherwise a new
        // object is made and the new trailer points there.
        if (infoDict.isDictionary() && infoDict.isIndirect()) {
            u.put(infoDict.getObjGen(), withKeys(infoDict, infoKeys));
            infoRef = ref(infoDict.getObjGen());
        } else {
            infoRef = ref(u.add(withKeys(QPDFObjectHandle::newDictionary(), infoKeys)));
        }
        const QByteArray xmp = xmpPacket(info, producer, created);
        // The packet is stored without a filter, so its text stays readable in the file. /Length
        // counts its UTF-8 bytes and not the line end before endstream. The catalogue's keys are
        // collected here and below, and written once.
        std::vector<std::pair<const char *, QByteArray>> rootKeys{
            {"/Metadata",
             ref(u.add("<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) +
                       " >>\nstream\n" + xmp + "\nendstream"))}};

        // The bookmark tree, shown when the file opens.
        if (!doc.outline.empty() && !pages.empty()) {
            // Reserved before the items are made, as the top ones name it as their parent; its own
            // body needs their numbers and comes last.
            const int outlines = u.reserve();
            int first = 0, last = 0;
            const int shown = addOutline(u, pages, doc.outline, outlines, true, first, last);
            u.put(QPDFObjGen(outlines, 0), "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) +
                                               " /Count " + QByteArray::number(shown) + " >>");
            rootKeys.emplace_back("/Outlines", ref(outlines));
            rootKeys.emplace_back("/PageMode", "/UseOutlines");
        }
        // Labels go by page index, so they are left out when the report and the file differ in
        // page count; they would land on the wrong pages.
        if (!doc.pages.empty() && doc.pages.size() == pages.size())
            rootKeys.emplace_back("/PageLabels", pageLabels(doc));
        // Stored only now that all its keys are known, since a later put would replace this one.
        u.put(root.getObjGen(), withKeys(root, rootKeys));

        // Links: to pages of the report, and the addresses its text shows.
        std::vector<PageLink> links = doc.links;
        for (PageLink &l : addressLinks(doc)) links.push_back(std::move(l));
        std::map<int, QByteArray> annots;  // each page's, as its /Annots array lists them
        for (const PageLink &l : links) {
            // A link on a page the file does not have is dropped, while a target out of range
            // falls back to the first page in destination().
            if (l.page < 0 || l.page >= int(pages.size())) continue;
            const PageRef &page = pages[std::size_t(l.page)];
            const double h = page.height;
            // Top and bottom change places as the axis is turned: with a height of 842, a
            // rectangle from 100 to 112 below the top becomes 730.00 to 742.00.
            QByteArray body = "<< /Type /Annot /Subtype /Link /F 4 /Border [0 0 0] /Rect [" +
                              real(l.rect.left()) + ' ' + real(h - l.rect.bottom()) + ' ' +
                              real(l.rect.right()) + ' ' + real(h - l.rect.top()) + "] /P " +
                              ref(page.object);
            // Printed (/F 4), as archival files ask.
            if (l.target >= 0)
                body += " /Dest " + destination(pages, l.target, l.targetY);
            else
                body += " /A << /S /URI /URI " + byteString(l.uri.toUtf8()) + " >>";
            // Gathered by page, because a page's object can be written only once in the update.
            annots[l.page] += ' ' + ref(u.add(body + " >>"));
        }
        for (const auto &[index, list] : annots) {
            QPDFObjectHandle page = pageObjects[std::size_t(index)];
            QByteArray own;
            // Annotations the page already has are kept ahead of the new ones. They must be read
            // here, before withKeys removes the key.
            if (QPDFObjectHandle had = page.getKey("/Annots"); had.isArray())
                for (QPDFObjectHandle &a : had.getArrayAsVector())
                    own += ' ' + QByteArray::fromStdString(a.unparse());
            u.put(page.getObjGen(), withKeys(page, {{"/Annots", "[" + own + list + " ]"}}));
        }

        // The file's identifier: its first half stays, the second is this revision's.
        const QByteArray revision = QUuid::createUuid().toRfc4122();
        QPDFObjectHandle id = trailer.getKey("/ID");
        // Without a usable identifier in the file, both halves become this revision's.
        const QByteArray firstId = id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString()
                                       ? QByteArray::fromStdString(id.getArrayItem(0).getStringValue())
                                       : revision;
        // Readers start from the newest trailer, so it has to name the catalogue, the information
        // dictionary and the identifier again.
        const QByteArray section =
            u.section(size, tail.endsWith('\n'), *previousXref,
                      " /Root " + ref(root.getObjGen()) + " /Info " + infoRef + " /ID [" +
                          byteString(firstId) + ' ' + byteString(revision) + "]");
        // Written exactly at the old end, which the section's offsets were counted from. The flush
        // is checked too, as a buffered write may fail only then.
        if (!file.seek(size) || file.write(section) != section.size() || !file.flush())
            return xbase::Error{xbase::Err::WriteFailed, "The PDF file cannot be written: " + path.string()};
    } catch (const std::exception &e) {
        // qpdf reports a file it cannot parse by throwing; callers get that as an ordinary error
        // status.
        return xbase::Error{xbase::Err::WriteFailed,
                            "The PDF file cannot be finished: " + path.string() + " (" + e.what() + ")"};
    }
    return {};
}

}  // namespace reports
