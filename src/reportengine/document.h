// The page model every output shares: pages of positioned items in points.
// The counting pass, the preview, the PDF and the printer draw the same pages.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

#include "xbase/error.h"

class QColor;
class QPaintDevice;
class QPainter;
class QTextDocument;

namespace reports {

class PictureQueue;

struct GlyphLine;

struct PageItem {
    enum class Kind { Text, Line, Box, Picture, RichText } kind = Kind::Text;
    QRectF rect;
    QString text;  // text, or the picture's path; a rich text's lines on this page
    QFont font;
    Qt::Alignment align = Qt::AlignLeft;
    double lineWidth = 0.5;
    // Rich text: the laid-out document (in points) and the top of the slice
    // of it this item shows.
    std::shared_ptr<const QTextDocument> richText;
    double sliceTop = 0;
    // A wrapped line of text as it was shaped when wrapped (left-aligned lines only).
    std::shared_ptr<const GlyphLine> glyphs;
    // A wrapped text's line that ends one of its paragraphs (where the text breaks a line itself).
    bool endsParagraph = true;
    // Drawn by the page's header or footer band, on every page alike.
    bool running = false;
};

struct Page {
    int number = 0;  // the printed page number
    std::vector<PageItem> items;
};

// An entry of the PDF's bookmark tree: where it points (a page's index in the
// document and the height on it, in points from the top) and what it holds.
struct Bookmark {
    QString title;
    int page = 0;
    double y = 0;
    std::vector<Bookmark> children;
};

// A clickable area of a page: to another page of the document, or to an address.
struct PageLink {
    int page = 0;
    QRectF rect;      // in points from the page's top left
    int target = -1;  // a page's index, or -1 with uri
    double targetY = 0;
    QString uri;
};

// What a PDF says about itself, and whether it is written for archiving (PDF/A-2b).
struct PdfInfo {
    QString title, author, subject, keywords;
    QDateTime created;  // not valid: now
    bool archival = false;
};

// The device text is measured on: 72 dots per inch, one dot a point of the page.
QPaintDevice *pointDevice();
// Where a text item's text of this width starts, by its alignment in its box.
double textLeft(const PageItem &item, double width);

class Document {
public:
    QSizeF pageSize{612, 792};
    std::vector<Page> pages;
    double pageLastY = 0;  // where the last band ended on the last page (for chaining without a page eject)
    QStringList problems;  // what went wrong while laying it out (the rest still printed)
    // Texts drawn marked wherever a line shows them (a preview's merge codes
    // that have nothing to print); never set for what a client receives.
    QStringList markedCodes;
    // The yellow ground marked texts are drawn on, plain or rich.
    static QColor markGround();
    std::vector<int> entryStarts;  // the printed page number each chain entry starts on
    std::vector<int> entryPages;   // and the index of the page it starts on
    std::vector<Bookmark> outline;
    std::vector<PageLink> links;  // besides the web and mail addresses, found when the PDF is written
    // Threads that decode the pictures ahead while a PDF is written; -1: one
    // for each core this process may use (at most 8), 0: none.
    int pictureThreads = -1;

    // Draws a page scaled to the painter's device (points to device pixels given by scale).
    void render(QPainter &p, int page, double scale) const;
    // Single-line texts shaped into glyphs once for every page drawn with it
    // (document.cpp): the caption every object prints is shaped the first time.
    class TextShapes;
    // pictures: the page's pictures taken from it in order (picturequeue.h), or decoded here.
    void render(QPainter &p, int page, double scale, TextShapes &shapes,
                PictureQueue *pictures = nullptr) const;
    // A page as an image at a zoom (1.0 = 72 dpi); pictures are decoded only for it.
    QImage image(int page, double zoom) const;
    // The PDF with its bookmarks, links, page labels and metadata; every font embedded.
    xbase::Status writePdf(const std::filesystem::path &file, const PdfInfo &info) const;
    xbase::Status writePdf(const std::filesystem::path &file, const QString &title = {}) const;
    // All text of a page, in order (tests, searches).
    QString pageText(int page) const;

private:
    void markCodes(QPainter &p, const PageItem &item) const;
    xbase::Status drawPdf(const std::filesystem::path &file, const PdfInfo &info) const;
};

}  // namespace reports
