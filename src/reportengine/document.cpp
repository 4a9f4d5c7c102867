#include "reportengine/document.h"

#include "reportengine/glyphs.h"
#include "reportengine/pdffinish.h"
#include "reportengine/picturequeue.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <algorithm>

namespace reports {

QPaintDevice *pointDevice()
{
    static QImage device = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835);
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return &device;
}

double textLeft(const PageItem &it, double width)
{
    if (it.align & Qt::AlignRight) return it.rect.right() - width;
    if (it.align & Qt::AlignHCenter) return it.rect.center().x() - width / 2;
    return it.rect.left();
}

// A marked text is drawn on a yellow ground, so the appraiser sees what has nothing to print.
void Document::markCodes(QPainter &p, const PageItem &it) const
{
    if (markedCodes.isEmpty() || !it.text.contains(QLatin1Char('<'))) return;
    const QFontMetricsF m(p.font(), p.device());
    const double left = textLeft(it, m.horizontalAdvance(it.text));
    for (const QString &code : markedCodes)
        for (qsizetype at = it.text.indexOf(code); at >= 0; at = it.text.indexOf(code, at + code.size())) {
            const double x = left + m.horizontalAdvance(it.text.left(at));
            p.fillRect(QRectF(x, it.rect.top(), m.horizontalAdvance(code), m.height()), markGround());
        }
}

QColor Document::markGround()
{
    return QColor(255, 236, 130);
}

class Document::TextShapes {
public:
    struct Shaped {
        GlyphLine glyphs;
        double width = 0;
    };
    // The item's text in its font as one line of glyphs, shaped on the point device.
    const Shaped &of(const PageItem &it)
    {
        const Key key{it.font, it.text};
        auto found = shaped_.constFind(key);
        if (found != shaped_.cend()) return *found;
        Shaped s;
        QTextLayout layout(it.text, QFont(it.font, pointDevice()), pointDevice());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setNumColumns(int(it.text.size()));
            s.glyphs.runs = line.glyphRuns();
            s.glyphs.offset = QPointF(0, -line.y());
            s.width = line.naturalTextWidth();
        }
        layout.endLayout();
        return *shaped_.insert(key, std::move(s));
    }

private:
    struct Key {
        QFont font;
        QString text;
        bool operator==(const Key &o) const { return text == o.text && font == o.font; }
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.font, k.text); }
    QHash<Key, Shaped> shaped_;
};

void Document::render(QPainter &p, int page, double scale) const
{
    TextShapes shapes;
    render(p, page, scale, shapes);
}

void Document::render(QPainter &p, int page, double scale, TextShapes &shapes, PictureQueue *pictures) const
{
    if (page < 0 || page >= int(pages.size())) return;
    p.save();
    p.scale(scale, scale);
    for (const PageItem &it : pages[std::size_t(page)].items) {
        switch (it.kind) {
            case PageItem::Kind::Text: {
                // Nothing marked: drawn from glyphs shaped once, a wrapped line's own or,
                // for a line of its own (no line break or tab in it, not justified),
                // those its text was shaped into the first time it showed.
                const GlyphLine *glyphs = nullptr;
                QPointF at;
                if (markedCodes.isEmpty() && it.glyphs) {
                    glyphs = it.glyphs.get();
                    at = it.rect.topLeft();
                } else if (markedCodes.isEmpty() && !(it.align & Qt::AlignJustify) &&
                           !it.text.contains(QLatin1Char('\n')) && !it.text.contains(QLatin1Char('\t'))) {
                    const TextShapes::Shaped &s = shapes.of(it);
                    glyphs = &s.glyphs;
                    at = QPointF(textLeft(it, s.width), it.rect.top());
                }
                if (glyphs) {
                    p.setPen(Qt::black);
                    for (const QGlyphRun &run : glyphs->runs) p.drawGlyphRun(at + glyphs->offset, run);
                    break;
                }
                // Page units are points: the font's points are taken at 72 per inch
                // of the page, whatever the device's resolution.
                QFont f = it.font;
                f.setPointSizeF(it.font.pointSizeF() * 72.0 / p.device()->logicalDpiY());
                p.setFont(f);
                p.setPen(Qt::black);
                markCodes(p, it);
                // Lines come laid out already (stretching text is split into them):
                // no wrapping here, and a caption wider than its box is not cut.
                p.drawText(it.rect, int(it.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                           it.text);
                break;
            }
            case PageItem::Kind::Line:
                p.setPen(QPen(Qt::black, it.lineWidth));
                p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
                break;
            case PageItem::Kind::Box:
                p.setPen(QPen(Qt::black, it.lineWidth));
                p.setBrush(Qt::NoBrush);
                p.drawRect(it.rect);
                break;
            case PageItem::Kind::Picture: {
                // Decoded at the size it is drawn, upright (ahead, when a queue decodes them).
                const QImage img =
                    pictures ? pictures->next() : decodedPicture(it.text, it.rect.size(), scale);
                if (img.isNull()) break;
                QSizeF s = QSizeF(img.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
                const QRectF target(it.rect.topLeft() + QPointF((it.rect.width() - s.width()) / 2, 0), s);
                p.drawImage(target, img);
                break;
            }
            case PageItem::Kind::RichText: {
                if (!it.richText) break;
                p.save();
                p.setClipRect(it.rect);
                p.translate(it.rect.left(), it.rect.top() - it.sliceTop);
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = QRectF(0, it.sliceTop, it.rect.width(), it.rect.height());
                context.palette.setColor(QPalette::Text, Qt::black);
                it.richText->documentLayout()->draw(&p, context);
                p.restore();
                break;
            }
        }
    }
    p.restore();
}

QImage Document::image(int page, double zoom) const
{
    QImage img((pageSize * zoom).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    render(p, page, zoom);
    return img;
}

xbase::Status Document::writePdf(const std::filesystem::path &file, const QString &title) const
{
    PdfInfo info;
    info.title = title;
    return writePdf(file, info);
}

xbase::Status Document::writePdf(const std::filesystem::path &file, const PdfInfo &info) const
{
    // Qt draws the pages into a file beside the PDF; what Qt leaves out is
    // appended to it (pdffinish), and it is renamed into place. A failure
    // leaves no PDF half written.
    std::filesystem::path part = file;
    part += ".part";
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
    } cleanup{part};
    XB_TRY(drawPdf(part, info));
    XB_TRY(finishPdf(part, *this, info));
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) return xbase::Error{xbase::Err::WriteFailed, "The PDF file cannot be written: " + file.string()};
    return {};
}

xbase::Status Document::drawPdf(const std::filesystem::path &file, const PdfInfo &info) const
{
    QPdfWriter w(QString::fromStdString(file.string()));
    w.setTitle(info.title);
    w.setCreator(QStringLiteral("Curavel Appraiser"));
    // Archival: Qt's own PDF/A-1b mode (no transparency, the sRGB output intent,
    // every font embedded); the identification says 2b once the update is appended.
    if (info.archival) w.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    w.setPageSize(QPageSize(pageSize, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    w.setResolution(1200);
    QPainter p;
    if (!p.begin(&w))
        return xbase::Error{xbase::Err::WriteFailed, "The PDF file cannot be written: " + file.string()};
    const double scale = w.resolution() / 72.0;
    TextShapes shapes;
    // Every picture, in the order the pages draw them, decoded ahead on threads
    // of their own, one for each core this process may use (at most 8): the drawing waits on them.
    std::vector<PictureQueue::Job> jobs;
    for (const Page &page : pages)
        for (const PageItem &it : page.items)
            if (it.kind == PageItem::Kind::Picture) jobs.push_back({it.text, it.rect.size()});
    const int threads = pictureThreads >= 0 ? pictureThreads : std::clamp(QThread::idealThreadCount(), 1, 8);
    PictureQueue queue(std::move(jobs), scale, threads, std::size_t(2 * threads + 2));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) w.newPage();
        render(p, int(i), scale, shapes, &queue);
    }
    p.end();
    return {};
}

QString Document::pageText(int page) const
{
    QString out;
    if (page < 0 || page >= int(pages.size())) return out;
    for (const PageItem &it : pages[std::size_t(page)].items)
        if (it.kind == PageItem::Kind::Text || it.kind == PageItem::Kind::RichText)
            out += it.text + QLatin1Char('\n');
    return out;
}

}  // namespace reports
