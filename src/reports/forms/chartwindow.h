// The chart window: "Object Values by Category", a bar per category (its total
// value; "name--count" beside it), resizable, with "Copy to Clipboard".
#pragma once

#include <QDialog>

#include "platform/ui.h"
#include "reports/chart.h"

namespace reports {

class ChartView : public QWidget {
    Q_OBJECT
public:
    ChartView(std::vector<ChartRow> rows, QString title, QWidget *parent = nullptr);
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void draw(QPainter &p, const QRect &area) const;
    std::vector<ChartRow> rows_;
    QString title_;
};

class ChartWindow : public QDialog {
    Q_OBJECT
public:
    // categoryLabel: the appraisal's own name for categories (empty: "Category").
    ChartWindow(const ChartData &data, const QString &categoryLabel, platform::Ui &ui,
                QWidget *parent = nullptr);
    void copyToClipboard();
    ChartView *view() const { return view_; }

private:
    platform::Ui &ui_;
    ChartView *view_;
};

}  // namespace reports
