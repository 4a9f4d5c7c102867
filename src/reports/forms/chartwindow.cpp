/*
 * Draws a horizontal bar chart of category totals and shows it in a dialog with copy and close
 * buttons. ChartView keeps its own filtered copy of the rows, and both painting on screen and
 * picture() go through the same draw(), so the copied image follows the same layout rules as the
 * window. ChartWindow builds the view from the chart data and puts picture() on the clipboard. The
 * layout is worked out from the given rectangle at each drawing, so resizing needs no stored
 * geometry.
 */
#include "reports/forms/chartwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

// Takes the rows by value, so the filter can move them into rows_ without touching the caller's
// data.
ChartView::ChartView(std::vector<ChartRow> rows, QString title, QWidget *parent)
    : QWidget(parent), title_(std::move(title))
{
    // Zero values are left out.
    for (ChartRow &r : rows)
        if (r.value.raw() != 0) rows_.push_back(std::move(r));
    setMinimumSize(420, 240);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, rect());
}

QImage ChartView::picture() const
{
    // At least 600 by 400 even when the view is smaller: a 420 by 240 view gives a 600 by 400
    // image, a 760 by 430 one keeps its size.
    QImage img(size().expandedTo(QSize(600, 400)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, img.rect());
    return img;
}

void ChartView::draw(QPainter &p, const QRect &area) const
{
    QFont titleFont(QStringLiteral("Arial"), 12, QFont::Bold);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    const QRect titleBox(area.left(), area.top() + 6, area.width(), QFontMetrics(titleFont).height() + 4);
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter, title_);
    QFont f(QStringLiteral("Arial"), 9);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Without rows just the title is drawn; below, n divides the plot height and must not be zero.
    if (rows_.empty()) return;
    // Labels on the left, bars to their right, the value at the end of each bar.
    int labelWidth = 0;
    QStringList labels;
    for (const ChartRow &r : rows_) {
        labels << r.category + QStringLiteral("--") + QString::number(r.count);
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(labels.back()));
    }
    // Labels may take no more than a third of the width, 253 of 760 pixels; longer ones are elided
    // when drawn.
    labelWidth = std::min(labelWidth + 12, area.width() / 3);
    std::int64_t top = 0;
    for (const ChartRow &r : rows_) top = std::max(top, r.value.raw());
    const int valueWidth = fm.horizontalAdvance(QStringLiteral("$999,999,999.99")) + 8;
    const QRect plot(area.left() + labelWidth, titleBox.bottom() + 10,
                     area.width() - labelWidth - valueWidth - 10, area.height() - titleBox.height() - 40);
    const int n = int(rows_.size());
    const double slot = double(plot.height()) / n;
    // With 300 pixels for 3 rows a slot is 100 and the bar is the lesser of 70 and 40, so 40,
    // centred by an offset of 30.
    const double barHeight = std::min(slot * 0.7, 40.0);
    // The axis and the series label.
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    const QLocale english(QLocale::English);
    for (int i = 0; i < n; ++i) {
        const ChartRow &r = rows_[std::size_t(i)];
        const double y = plot.top() + slot * i + (slot - barHeight) / 2;
        // Bars scale to the largest total: in a 400 pixel plot with a top of $200.00, a $50.00 row
        // is 100 wide. A negative total gets no width, but its amount is still printed; top > 0
        // keeps the division from zero when no row is positive.
        const double w =
            top > 0 && r.value.raw() > 0 ? double(plot.width()) * double(r.value.raw()) / double(top) : 0;
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left() + 4, plot.top() + slot * i, labelWidth - 10, slot),
                   Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(labels[i], Qt::ElideRight, labelWidth - 10));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 0));
        p.drawRect(QRectF(plot.left() + 1, y, std::max(w, 0.0), barHeight));
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left() + w + 6, y, valueWidth, barHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("$") + english.toString(double(r.value.raw()) / 10000.0, 'f', 2));
    }
    // The legend: one series, green.
    const QRect legend(area.left() + labelWidth, area.bottom() - 22, 200, 16);
    p.setBrush(QColor(0, 150, 0));
    p.setPen(Qt::NoPen);
    p.drawRect(legend.left(), legend.top() + 3, 10, 10);
    p.setPen(Qt::black);
    p.drawText(legend.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Value"));
}

ChartWindow::ChartWindow(const ChartData &data, const QString &categoryLabel, platform::Ui &ui,
                         QWidget *parent)
    : QDialog(parent), ui_(ui)
{
    const QString label = categoryLabel.trimmed();
    setWindowTitle(QStringLiteral("Object Values by Category"));
    view_ = new ChartView(data.rows,
                          label.isEmpty() ? QStringLiteral("Object Values by Category")
                                          : QStringLiteral("Object Values by ") + label,
                          this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 6);
    lay->setSpacing(5);
    lay->addWidget(view_, 1);
    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, &ChartWindow::copyToClipboard);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(760, 480);
}

void ChartWindow::copyToClipboard()
{
    ui_.message(
        {QStringLiteral(
             "To paste this chart into a document, open your word processor and \n"
             "click on Edit-Paste Special, not just Edit-Paste.  The select Picture or Bitmap format.\n\n"
             "This will paste an image of the chart into the document."),
         QStringLiteral("Paste Instructions"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    // Taken after the message returns, so the image has the view's size at that moment.
    QApplication::clipboard()->setImage(view_->picture());
    ui_.notice(QStringLiteral("Chart copied to clipboard..."), 2);
}

}  // namespace reports
