// Pictures decoded: the checks of a chosen picture (its size question and the
// reduced copy), thumbnails. Qt Gui does this part; the rest of what the
// program knows of pictures (images/images.h) needs Qt Core alone.
#pragma once

#include <QHash>
#include <QImage>

#include "images/images.h"

namespace images {

// The checks of a chosen picture before it is stored: the path length, a
// cancelled dialog, that the file is a picture, the size question; with a
// home, the offer to copy a picture from elsewhere into it. The path to
// store (the copy's when one was made), or nothing.
std::optional<QString> checkChosen(const std::optional<QString> &chosen, Limit limit, platform::Ui &ui,
                                   const PictureHome *home = nullptr);
// A copy of the picture at most box in size (a JPEG, upright) stored in the
// folder, the picture itself copied whole into originals first. The copy's path.
xbase::Result<QString> reducedCopy(const QString &path, const QString &folder, const QString &originals,
                                   QSize box);

// Thumbnails decoded at the size they are shown (QImageReader's scaled
// decoding, EXIF orientation applied), kept while the file is unchanged.
class ThumbnailCache {
public:
    explicit ThumbnailCache(int maxEntries = 256) : max_(maxEntries) {}
    // A null image when the file is missing or cannot be read.
    QImage get(const QString &path, QSize box);
    static QImage load(const QString &path, QSize box);

private:
    struct Entry {
        QImage image;
        qint64 stamp;
        qint64 size;
        quint64 used;
    };
    int max_;
    quint64 clock_ = 0;
    QHash<QString, Entry> entries_;
};
ThumbnailCache &thumbnails();

// A picture chosen or dropped for the appraisal, through every check of
// checkChosen with the copy offer; when a copy went into its own folder the
// appraisal's picture folder is set to it. The path to store, or nothing.
std::optional<QString> pictureForAppraisal(appraisals::OpenAppraisal &open,
                                           const std::optional<QString> &chosen, Limit limit,
                                           platform::Ui &ui);

}  // namespace images
