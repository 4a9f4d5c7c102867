// The appraisal report against its floor, in one run: a generated appraisal of
// N objects with two large JPEG pictures each, both passes to a PDF; beside it
// the floor, what no report can avoid: every printed picture decoded and scaled
// once and put into a PDF. Also the report without pictures over M objects,
// with the time its memo texts take to read.
//
// usage: report_bench [--objects N] [--megapixels P] [--distinct D] [--plain M] [--runs R]
//   D distinct picture files are generated and shared among the objects
//   (generating thousands of 12-megapixel files would dominate the run); each
//   line is the best (and the median) of R runs, the appraisals made once.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "reportengine/pdffinish.h"
#include "reports/appraisalreport.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Writes generated appraisals as PDF reports and prints their times beside those of the bare work
// they can't avoid. In main, the report lambda creates an appraisal, has fill put in the objects
// and the report's settings, then times the layout and the writing of each run. The run without
// pictures leaves its document, its PDF and its appraisal behind, and the sections on finishing,
// the text floor and the memo texts work on these, so they must come after it. All of it is timed
// inside this one process.
double since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Appends the objects, then sets the report's preferences, and returns false at the first step
// that fails. With withPictures set, pictures must not be empty, since its size is the divisor
// that picks the files.
bool fill(appraisals::OpenAppraisal &open, int objects, const QStringList &pictures, bool withPictures)
{
    xbase::Table &t = *open.table("object");
    for (int i = 1; i <= objects; ++i) {
        store::RecordWriter w(t);
        // The texts are the same for every object apart from the number in the index entry; the
        // value grows by one cent each, from 1250.01.
        w.number("serialno", i)
            .number("id", i)
            .text("idxentry", QStringLiteral("Object %1").arg(i))
            .text("type", QStringLiteral("Oil on canvas"))
            .text("material", QStringLiteral("Oil on canvas, giltwood frame"))
            .text(
                "descriptio",
                QStringLiteral("A harbour scene at dusk with moored sailing vessels, a lighthouse on the far "
                               "point and figures on the quay; warm palette, loose brushwork."))
            .text("condition", QStringLiteral("Relined; minor inpainting."))
            .money("value", store::Money::fromCents(125000 + i));
        // Each object takes the next two files, starting over at the end of the list: with 20
        // files object 1 gets numbers 2 and 3, object 10 gets 0 and 1. The picture floor in main
        // works out the first picture by the same formula, so the two must change together.
        if (withPictures) {
            w.text("image1", pictures[(2 * i) % pictures.size()]);
            w.text("image2", pictures[(2 * i + 1) % pictures.size()]);
        }
        if (!w.append()) return false;
    }
    xbase::Table &p = *open.table("preferences");
    // The settings are written into the table's first record; a table without one makes the
    // filling fail.
    if (!store::goFirstRecord(p)) return false;
    // Each switch is set outright, on or off, so what is printed doesn't hang on the values a new
    // appraisal starts with.
    return bool(store::RecordWriter(p)
                    .logical("use_toc", true)
                    .logical("use_valsum", true)
                    .logical("print_det", true)
                    .logical("p_index", true)
                    .logical("use_summ", false)
                    .logical("print_com", false)
                    .logical("p_set", false)
                    .logical("p_images", false)
                    .logical("p_addimg", false)
                    .logical("p_gloss", false)
                    .logical("p_maker", false)
                    .logical("use_title", false)
                    .logical("use_uspap", false)
                    .logical("use_cov_pg", false)
                    .text("report_f", QStringLiteral("Use Report Format A"))
                    .replace());
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int objects = 1000, distinct = 20, plain = 10000, runs = 3;
    double megapixels = 12;
    // Arguments are read in pairs of name and value. An unknown name is passed over with its
    // value, and a last name without a value is ignored. The runs are raised to at least 1,
    // because the best and the median need a time to work on.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--objects"))
            objects = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--megapixels"))
            megapixels = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--distinct"))
            distinct = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--plain"))
            plain = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    if (!store::install(root)) return 1;
    platform::FixedClock clock(QDateTime::currentDateTime());
    platform::ScriptedUi ui;

    std::printf("generating %d pictures of %.0f megapixels ...\n", distinct, megapixels);
    QStringList pictures;
    // Sides of 4 to 3 with the wanted number of pixels: 12 megapixels give the root of 16,000,000,
    // a width of 4000 and a height of 3000.
    const int w = int(std::sqrt(megapixels * 1e6 * 4 / 3)), h = w * 3 / 4;
    // A fixed seed, so the rectangles fall in the same places every time.
    std::mt19937 rng(3);
    for (int i = 0; i < distinct; ++i) {
        QImage img(w, h, QImage::Format_RGB32);
        QPainter p(&img);
        // The whole picture is filled first, since a new QImage holds whatever was in its memory.
        p.fillRect(img.rect(), QColor(int(rng() % 255), int(rng() % 255), int(rng() % 255)));
        // Forty patches, each a sixth of the width and height, keep the picture from being one
        // flat colour; those reaching over the edge are cut off there.
        for (int k = 0; k < 40; ++k)
            p.fillRect(int(rng() % w), int(rng() % h), w / 6, h / 6,
                       QColor(int(rng() % 255), int(rng() % 255), int(rng() % 255)));
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString path = tmp.filePath(QStringLiteral("photo%1.jpg").arg(i));
        img.save(path, "JPEG", 88);
        pictures << path;
    }

    // Takes over the document of the last run without pictures; the finishing and the text floor
    // below work from it.
    reports::Document plainDocument;
    // Layout times alone, one for each run, kept apart for the two kinds of report.
    std::vector<double> plainLayouts, pictureLayouts;
    // The best and the median of the runs.
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    // Takes a copy, so the sorting leaves the caller's order alone. With an even number of runs it
    // gives the upper of the middle two: the third of four.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // An appraisal of n objects made once, then its report laid out and written runs times.
    // alone: the same report written again with its pictures decoded on the drawing thread alone.
    auto report = [&](const QString &name, int n, bool images, std::vector<double> &seconds,
                      std::vector<double> *alone = nullptr) -> int {
        // Returns -1 for a failure at any step, otherwise the number of pages. Making and filling
        // the appraisal stays outside the timed part.
        if (!appraisals::createAppraisal(root, name, {}, clock)) return -1;
        appraisals::OpenAppraisal open;
        if (!appraisals::openAppraisal(root, name, false, ui, open)) return -1;
        if (!fill(open, n, pictures, images)) return -1;
        reports::ReportOptions o;
        o.images = images;
        int pages = -1;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = Clock::now();
            auto result = reports::runAppraisalReport(open, root / "reports", o, ui);
            if (!result) return -1;
            // The time up to here is the layout; the clock runs on from t0 through the writing, so
            // seconds gets both.
            const double laidOut = since(t0);
            // Named after the appraisal and written over by every run. The last Plain.pdf is what
            // the finishing is measured on.
            const fs::path pdf = fs::path(tmp.path().toStdString()) / (name.toStdString() + ".pdf");
            if (!result->document.writePdf(pdf)) return -1;
            seconds.push_back(since(t0));
            // Only the writing is done again, so the layout time already measured is added to it:
            // 2 s of layout and 5 s of writing count as 7 s. This comes after seconds has its
            // time, so the second writing isn't in that one.
            if (alone) {
                result->document.pictureThreads = 0;
                const auto w0 = Clock::now();
                if (!result->document.writePdf(pdf)) return -1;
                alone->push_back(laidOut + since(w0));
            }
            // Read here because the document may be moved away just below.
            pages = int(result->document.pages.size());
            (images ? pictureLayouts : plainLayouts).push_back(laidOut);
            if (!images) {
                // Every run replaces the document of the one before; the last one stays.
                plainDocument = std::move(result->document);
            }
        }
        return pages;
    };

    std::vector<double> withImages, withImagesAlone, withoutImages, floors;
    const int pages = report(QStringLiteral("Bench"), objects, true, withImages, &withImagesAlone);
    // The floor: every printed picture (format A prints each object's first)
    // decoded and scaled once, as the PDF needs it (300 per inch of its 160 x 150 point box).
    for (int r = 0; r < runs; ++r) {
        // The inner block ends the painter and then the writer, which completes the PDF, before
        // the time is taken.
        const auto t0 = Clock::now();
        {
            QPdfWriter pdf(tmp.filePath(QStringLiteral("floor.pdf")));
            pdf.setResolution(300);
            QPainter painter(&pdf);
            for (int i = 1; i <= objects; ++i) {
                // The same choice of file as image1 in fill. This r is the reader and hides the
                // run counter inside the loop.
                QImageReader r(pictures[(2 * i) % pictures.size()]);
                r.setAutoTransform(true);
                // The size is asked for first, so that the picture can be scaled while it is read
                // and need not be held in full.
                const QSize full = r.size();
                // At 300 per inch, 160 points are 666.7 and 150 points are 625 pixels. A picture
                // of 4000 x 3000 is bound by the width and becomes 667 x 500.
                r.setScaledSize(full.scaled(QSize(667, 625), Qt::KeepAspectRatio));
                const QImage img = r.read();
                // Four pictures a page, with a new page before the 5th, the 9th and so on.
                if (i > 1 && i % 4 == 1) pdf.newPage();
                // Two columns and two rows of cells 700 wide and high: the four places start at
                // (0, 0), (700, 0), (0, 700) and (700, 700). A picture is at most 667 x 625, so
                // none overlaps the next.
                painter.drawImage(
                    QRect(((i - 1) % 4) * 700 % 1400, ((i - 1) % 4) / 2 * 700, img.width(), img.height()),
                    img);
            }
        }
        floors.push_back(since(t0));
    }
    const int plainPages = report(QStringLiteral("Plain"), plain, false, withoutImages);
    // A failed report is only noticed here, after the floor; it must be caught before the lines
    // below, which take the best of times that may not be there.
    if (pages < 0 || plainPages < 0) {
        std::fprintf(stderr, "the report failed\n");
        return 1;
    }
    std::printf("%d runs a line: the best (median)\n", runs);
    std::printf("%-44s %18s %8s\n", "", "seconds", "pages");
    // A negative pageCount leaves the page column out, for lines that measure no whole report.
    auto line = [&](const QString &what, const std::vector<double> &v, int pageCount) {
        std::printf("%-44s %8.2f (%6.2f)", what.toUtf8().constData(), best(v), median(v));
        if (pageCount >= 0) std::printf(" %8d", pageCount);
        std::printf("\n");
    };
    // Worked out for the message below only; it isn't handed to the report.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    line(QStringLiteral("report with pictures, %1 objects (both passes, PDF)").arg(objects), withImages,
         pages);
    std::printf("  (its pictures decoded ahead on %d thread(s) beside the drawing)\n", threads);
    line(QStringLiteral("  of which laying it out (both passes)"), pictureLayouts, -1);
    line(QStringLiteral("the same, pictures decoded on the drawing thread"), withImagesAlone, pages);
    line(QStringLiteral("floor: each printed picture decoded, scaled, in a PDF"), floors, -1);
    // Both ratios compare best runs, not medians.
    std::printf("ratio report / floor: %.2f (on one thread: %.2f)\n", best(withImages) / best(floors),
                best(withImagesAlone) / best(floors));
    line(QStringLiteral("report without pictures, %1 objects").arg(plain), withoutImages, plainPages);
    line(QStringLiteral("  of which laying it out (both passes)"), plainLayouts, -1);
    {
        // What the PDF's bookmarks, links, page labels and metadata cost: the update after the pages
        // (made here once more over the finished file).
        const fs::path drawn = fs::path(tmp.path().toStdString()) / "Plain.pdf";
        const fs::path again = fs::path(tmp.path().toStdString()) / "Plain-again.pdf";
        std::vector<double> finishing;
        for (int r = 0; r < runs; ++r) {
            std::error_code ec;
            // A fresh copy for every run, so each update starts from the same bytes and Plain.pdf
            // stays as it was. The copying is outside the timed part, and its error is looked at
            // just below.
            fs::copy_file(drawn, again, fs::copy_options::overwrite_existing, ec);
            const auto q0 = Clock::now();
            if (ec || !reports::finishPdf(again, plainDocument, reports::PdfInfo{})) return 1;
            finishing.push_back(since(q0));
        }
        line(QStringLiteral("  of which finishing the PDF (its update)"), finishing, -1);
    }
    // The text floor: the same text runs, lines and boxes the report printed,
    // drawn into a PDF once with nothing worked out (no reading, no layout).
    std::vector<double> textFloors;
    for (int r = 0; r < runs; ++r) {
        const auto f0 = Clock::now();
        QPdfWriter pdf(tmp.filePath(QStringLiteral("textfloor.pdf")));
        // The report's own page size without margins, so the items' positions count from the
        // corner of the page.
        pdf.setPageSize(QPageSize(plainDocument.pageSize, QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        pdf.setResolution(1200);
        QPainter p(&pdf);
        // Items are placed in points, the writer counts 1200 to the inch: a scale of 16.67 lets
        // the rectangles be used as they are.
        const double scale = pdf.resolution() / 72.0;
        p.scale(scale, scale);
        QFont last;
        bool first = true;
        for (const reports::Page &page : plainDocument.pages) {
            // The writer starts with a page already open, so a new one is needed only between
            // pages.
            if (!first) pdf.newPage();
            first = false;
            for (const reports::PageItem &it : page.items) {
                if (it.kind == reports::PageItem::Kind::Text) {
                    // The font is set only when it changes. The comparison is with the item's own
                    // font, not with the resized one given to the painter.
                    if (!(it.font == last)) {
                        last = it.font;
                        QFont font = it.font;
                        // The painter's scale would enlarge the letters a second time, so the size
                        // is divided by it beforehand: 10 points become 0.6, which the writer's
                        // 1200 per inch makes 10 units and the scale 166.7, the right height for
                        // 10 points.
                        font.setPointSizeF(it.font.pointSizeF() * 72.0 / pdf.logicalDpiY());
                        p.setFont(font);
                    }
                    // A text wider than its rectangle is drawn in full, on one line.
                    p.drawText(it.rect, int(it.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                               it.text);
                } else if (it.kind == reports::PageItem::Kind::Line) {
                    p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
                } else if (it.kind == reports::PageItem::Kind::Box) {
                    p.drawRect(it.rect);
                }
            }
        }
        // Completes the PDF before the time is taken; left to the end of the loop body, that work
        // would go uncounted.
        p.end();
        textFloors.push_back(since(f0));
    }
    line(QStringLiteral("text floor: the same text runs drawn into a PDF"), textFloors, -1);
    std::printf("ratio report without pictures / text floor: %.2f\n", best(withoutImages) / best(textFloors));
    // What its memo texts cost: every memo field of every object read once.
    {
        appraisals::OpenAppraisal open;
        if (!appraisals::openAppraisal(root, QStringLiteral("Plain"), false, ui, open)) return 1;
        xbase::Table &t = *open.table("object");
        // The memo fields are looked up once, before the clock starts, so only the reading is
        // timed.
        std::vector<int> memos;
        for (int f = 0; f < t.fieldCount(); ++f)
            if (xbase::isMemoType(t.field(f).spec.type)) memos.push_back(f);
        const auto m0 = Clock::now();
        std::size_t bytes = 0;
        if (!t.goTop()) return 1;
        while (!t.eof()) {
            // The sum of the lengths gives the megabytes printed below; a field that can't be read
            // adds nothing.
            for (int f : memos)
                if (auto v = t.get(f)) bytes += v->str().size();
            // Moving on from the last record sets the end of the table, which ends the loop.
            if (!t.skip(1)) return 1;
        }
        const double memoSeconds = since(m0);
        // This is one single reading, set against the best run of the whole report: 0.5 s beside 5
        // s prints as 10%.
        std::printf("%-44s %8.2f           (%.0f%% of the report; %.1f MB of text)\n",
                    "  of which reading every memo text", memoSeconds,
                    100.0 * memoSeconds / best(withoutImages), double(bytes) / 1e6);
    }
    return 0;
}
