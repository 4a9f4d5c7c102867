// A line of text shaped once, when it was wrapped: drawn from its glyphs, the
// page needs no second shaping of the same text.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>

namespace reports {

struct GlyphLine {
    QList<QGlyphRun> runs;
    QPointF offset;  // added to the item's top left, it places the runs' positions
};

}  // namespace reports
