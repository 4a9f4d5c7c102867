#include "reportengine/pdffinish.h"

#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>
#include <exception>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

namespace reports {

namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

QString xmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// D:YYYYMMDDHHmmSSZ, as the information dictionary keeps dates.
std::string pdfDate(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss'Z'")).toStdString();
}

struct Outline {
    QPDF &pdf;
    const std::vector<QPDFObjectHandle> &pages;
    const std::vector<double> &heights;  // each page's, read once

    QPDFObjectHandle destination(int page, double y) const
    {
        if (page < 0 || page >= int(pages.size())) page = 0;
        const QPDFObjectHandle &p = pages[std::size_t(page)];
        const double height = heights[std::size_t(page)];
        return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            p, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newNull(),
            QPDFObjectHandle::newReal(std::max(0.0, height - y), 2), QPDFObjectHandle::newNull()});
    }

    // The items of one level under parent, open (their children shown) or
    // closed; returns how many of them and their descendants show.
    int add(const std::vector<Bookmark> &marks, QPDFObjectHandle parent, bool open)
    {
        QPDFObjectHandle previous;
        int shown = 0;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const Bookmark &m = marks[i];
            QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(m.title)));
            item.replaceKey("/Parent", parent);
            item.replaceKey("/Dest", destination(m.page, m.y));
            if (previous.isInitialized()) {
                previous.replaceKey("/Next", item);
                item.replaceKey("/Prev", previous);
            } else {
                parent.replaceKey("/First", item);
            }
            parent.replaceKey("/Last", item);
            ++shown;
            if (!m.children.empty()) {
                // Sections open, what lies under their children closed: the tree starts short.
                const int below = add(m.children, item, false);
                if (open) {
                    item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
                    shown += below;
                } else {
                    item.replaceKey("/Count", QPDFObjectHandle::newInteger(-int(m.children.size())));
                }
            }
            previous = item;
        }
        return shown;
    }
};

// The page labels: the printed numbers, a new range wherever they do not run on.
QPDFObjectHandle pageLabels(const Document &doc)
{
    std::vector<QPDFObjectHandle> nums;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const int n = doc.pages[i].number;
        if (i > 0 && n == doc.pages[i - 1].number + 1) continue;
        QPDFObjectHandle range = QPDFObjectHandle::newDictionary();
        range.replaceKey("/S", QPDFObjectHandle::newName("/D"));
        range.replaceKey("/St", QPDFObjectHandle::newInteger(std::max(1, n)));
        nums.push_back(QPDFObjectHandle::newInteger(static_cast<long long>(i)));
        nums.push_back(range);
    }
    QPDFObjectHandle labels = QPDFObjectHandle::newDictionary();
    labels.replaceKey("/Nums", QPDFObjectHandle::newArray(nums));
    return labels;
}

}  // namespace

bool archivalPdfChosen()
{
    return QSettings().value(QStringLiteral("reports/archivalPdf"), false).toBool();
}

void chooseArchivalPdf(bool on)
{
    QSettings().setValue(QStringLiteral("reports/archivalPdf"), on);
}

std::vector<PageLink> addressLinks(const Document &doc)
{
    static const QRegularExpression address(QStringLiteral(
        R"((?:https?://|www\.)[^\s<>"]+[^\s<>".,;:!?)]|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"));
    std::vector<PageLink> out;
    for (std::size_t p = 0; p < doc.pages.size(); ++p)
        for (const PageItem &it : doc.pages[p].items) {
            if (it.kind != PageItem::Kind::Text ||
                (!it.text.contains(QLatin1Char('@')) && !it.text.contains(QLatin1String("www.")) &&
                 !it.text.contains(QLatin1String("://"))))
                continue;
            const QFontMetricsF m(QFont(it.font, pointDevice()));
            const double left = textLeft(it, m.horizontalAdvance(it.text));
            for (auto match = address.globalMatch(it.text); match.hasNext();) {
                const auto found = match.next();
                const QString text = found.captured();
                QString uri = text;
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

QByteArray xmpPacket(const PdfInfo &info, const QString &producer, const QDateTime &created)
{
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

xbase::Status finishPdf(const std::filesystem::path &drawn, const std::filesystem::path &out,
                        const Document &doc, const PdfInfo &info)
{
    try {
        // Read whole, once: qpdf then seeks in memory, not in the file.
        QFile in(QString::fromStdString(drawn.string()));
        if (!in.open(QIODevice::ReadOnly))
            return xbase::Error{xbase::Err::ReadFailed, "The PDF file cannot be read: " + drawn.string()};
        const QByteArray bytes = in.readAll();
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(drawn.string().c_str(), bytes.constData(), std::size_t(bytes.size()));
        std::vector<QPDFObjectHandle> pages;
        std::vector<double> heights;
        for (QPDFPageObjectHelper &p : QPDFPageDocumentHelper(pdf).getAllPages()) {
            pages.push_back(p.getObjectHandle());
            heights.push_back(p.getMediaBox().getArrayAsRectangle().ury);
        }
        QPDFObjectHandle root = pdf.getRoot();
        const QDateTime created = info.created.isValid() ? info.created : QDateTime::currentDateTime();
        const QString producer =
            QStringLiteral("Qt " QT_VERSION_STR " and qpdf ") + QString::fromStdString(QPDF::QPDFVersion());

        // The information dictionary and the same in XMP.
        QPDFObjectHandle infoDict = pdf.getTrailer().getKey("/Info");
        if (!infoDict.isDictionary()) {
            infoDict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            pdf.getTrailer().replaceKey("/Info", infoDict);
        }
        infoDict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(info.title)));
        if (!info.author.isEmpty())
            infoDict.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(info.author)));
        if (!info.subject.isEmpty())
            infoDict.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(utf8(info.subject)));
        if (!info.keywords.isEmpty())
            infoDict.replaceKey("/Keywords", QPDFObjectHandle::newUnicodeString(utf8(info.keywords)));
        infoDict.replaceKey("/Creator",
                            QPDFObjectHandle::newUnicodeString("Curavel Appraiser " CURAVEL_VERSION));
        infoDict.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(utf8(producer)));
        infoDict.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(created)));
        infoDict.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(created)));
        const QByteArray xmp = xmpPacket(info, producer, created);
        QPDFObjectHandle meta = QPDFObjectHandle::newStream(&pdf, xmp.toStdString());
        meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        root.replaceKey("/Metadata", meta);

        // The bookmark tree, shown when the file opens.
        if (!doc.outline.empty() && !pages.empty()) {
            QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            Outline o{pdf, pages, heights};
            const int shown = o.add(doc.outline, outlines, true);
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(shown));
            root.replaceKey("/Outlines", outlines);
            root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        }
        if (!doc.pages.empty() && doc.pages.size() == pages.size())
            root.replaceKey("/PageLabels", pageLabels(doc));

        // Links: to pages of the report, and the addresses its text shows.
        std::vector<PageLink> links = doc.links;
        for (PageLink &l : addressLinks(doc)) links.push_back(std::move(l));
        Outline places{pdf, pages, heights};
        for (const PageLink &l : links) {
            if (l.page < 0 || l.page >= int(pages.size())) continue;
            QPDFObjectHandle page = pages[std::size_t(l.page)];
            const double height = heights[std::size_t(l.page)];
            QPDFObjectHandle annot = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            annot.replaceKey("/F", QPDFObjectHandle::newInteger(4));  // printed, as archival files ask
            annot.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
            annot.replaceKey("/Rect", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                          l.rect.left(), height - l.rect.bottom(), l.rect.right(),
                                          height - l.rect.top())));
            annot.replaceKey("/P", page);
            if (l.target >= 0) {
                annot.replaceKey("/Dest", places.destination(l.target, l.targetY));
            } else {
                QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
                action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
                action.replaceKey("/URI", QPDFObjectHandle::newString(l.uri.toStdString()));
                annot.replaceKey("/A", action);
            }
            QPDFObjectHandle annots = page.getKey("/Annots");
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
            annots.appendItem(annot);
        }

        QPDFWriter w(pdf, out.string().c_str());
        w.setStaticID(false);
        // Qt's page streams go through as they are: neither decoded nor compressed again.
        w.setCompressStreams(false);
        w.setDecodeLevel(qpdf_dl_none);
        if (info.archival) w.setMinimumPDFVersion("1.4");
        w.write();
    } catch (const std::exception &e) {
        return xbase::Error{xbase::Err::WriteFailed,
                            "The PDF file cannot be finished: " + out.string() + " (" + e.what() + ")"};
    }
    return {};
}

}  // namespace reports
