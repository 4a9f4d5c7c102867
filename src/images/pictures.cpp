/*
 * Takes a chosen picture through a chain of checks to the path an appraisal stores, and decodes
 * small versions for display. pictureForAppraisal looks up the picture folder, hands it to
 * checkChosen, and records that folder once the resulting path lies in it. checkChosen asks its
 * questions through ui and writes files only through reducedCopy and copyInto; nullopt from it
 * means the choice is dropped. The thumbnail half is independent of this: ThumbnailCache::get
 * answers from memory and falls back on load, which keeps no state.
 */
#include "images/pictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include "appraisals/open.h"
#include "store/record.h"

namespace images {

using xbase::Table;

// Decodes near the target size, corrects what is left over, and encodes in memory, so a failed
// encode never reaches folder. A failure after the first step leaves the copy in originals where
// it is.
xbase::Result<QString> reducedCopy(const QString &path, const QString &folder, const QString &originals,
                                   QSize box)
{
    // The original first: nothing is reduced that is not kept whole.
    auto kept = copyInto(path, originals);
    if (!kept) return kept.error();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The header size is the one before the EXIF turn. boundedTo prevents enlargement: an 800 ×
    // 600 picture fitted to a 2048 × 1536 box would grow to fill it, and is brought back to 800 ×
    // 600.
    if (full.isValid()) reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).boundedTo(full));
    QImage image = reader.read();
    if (image.isNull())
        return xbase::Error{
            xbase::Err::ReadFailed,
            ("The picture " + path + " cannot be read: " + reader.errorString()).toStdString()};
    // The turn follows the scaled decoding, so the result can still overflow the box: 4000 × 3000
    // decodes to 2048 × 1536, turns to 1536 × 2048, and shrinks here to 1152 × 1536.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return xbase::Error{xbase::Err::WriteFailed,
                            ("The reduced copy of " + path + " cannot be made").toStdString()};
    // Only the last suffix is replaced: site.front.png is stored as site.front.jpg.
    return storeInto(folder, QFileInfo(path).completeBaseName() + QStringLiteral(".jpg"), bytes);
}

// A null home turns off both the reduction and the copy offer, but a limit still brings up the
// plain size question.
std::optional<QString> checkChosen(const std::optional<QString> &chosen, Limit limit, platform::Ui &ui,
                                   const PictureHome *home)
{
    // No choice and a blank one both become an empty string, and so end as cancelled below.
    const QString path = chosen ? chosen->trimmed() : QString();
    if (path.size() > kMaxPathLength) {
        ui.message({kPathTooLong, QStringLiteral("Image file name too long"), platform::Icon::Stop,
                    platform::Buttons::Ok, 0, 3});
        return std::nullopt;
    }
    if (path.isEmpty()) {
        ui.notice(kCancelled, 1);
        return std::nullopt;
    }
    if (!readablePicture(path)) {
        ui.message(
            {QStringLiteral(
                 "%1 is not a picture that can be shown (its contents are not a JPEG, PNG, TIFF, BMP, GIF, "
                 "WebP or EMF picture).  Choose a picture file.")
                 .arg(QFileInfo(path).fileName()),
             QStringLiteral("Not a picture"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return std::nullopt;
    }
    const bool canReduce = home && !home->folder.trimmed().isEmpty() && !home->originals.trimmed().isEmpty();
    // With reduceAlways a caller that set no limit still gets the 2048 one; a limit the caller did
    // set is kept.
    const Limit asked = limit == Limit::None && canReduce && home->reduceAlways ? Limit::Width2048 : limit;
    if (asked != Limit::None) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        const QSize box = asked == Limit::Width1024 ? QSize(1024, 768) : QSize(2048, 1536);
        // Only the width counts: a 1500 × 5000 picture passes the 2048 limit unasked. So does a
        // picture for which the reader finds no size.
        if (size.isValid() && size.width() > box.width()) {
            bool reduce = canReduce && home->reduceAlways;
            if (!reduce && canReduce) {
                // Beside OK and Cancel: a copy of the recommended size, the original kept.
                const platform::Answer a =
                    ui.message({sizeQuestion(size, asked, true), QStringLiteral("Picture size"),
                                platform::Icon::Exclamation, platform::Buttons::YesNoCancel, 1, 0},
                               {QStringLiteral("Store a reduced copy (%1 × %2), keep the original")
                                    .arg(box.width())
                                    .arg(box.height()),
                                QStringLiteral("OK"), QStringLiteral("Cancel")});
                // Yes is the reduced copy and No is the button labelled OK, which goes on with the
                // picture at full size. Any other answer drops the choice.
                if (a != platform::Answer::Yes && a != platform::Answer::No) return std::nullopt;
                reduce = a == platform::Answer::Yes;
            } else if (!reduce && ui.message({sizeQuestion(size, asked), QStringLiteral("Picture size"),
                                              platform::Icon::Exclamation, platform::Buttons::OkCancel, 0,
                                              0}) != platform::Answer::Ok) {
                return std::nullopt;
            }
            if (reduce) {
                auto copy = reducedCopy(path, home->folder, home->originals, box);
                if (!copy) {
                    ui.message({QString::fromStdString(copy.error().message), QStringLiteral("Picture size"),
                                platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
                    return std::nullopt;
                }
                // The copy offer below is skipped, because the reduced copy already went into
                // home->folder.
                return *copy;
            }
        }
    }
    // From elsewhere (a camera card, Downloads): offered a copy in the appraisal's
    // picture folder, so backups and transfer sets carry it.
    if (home && home->offerCopy && !home->folder.trimmed().isEmpty() && !inFolder(path, home->folder)) {
        const platform::Answer a = ui.message(
            {QStringLiteral(
                 "%1 is not in this appraisal's picture folder (%2).  Copy it there?  The copy goes with the "
                 "appraisal into backups and transfer sets; the picture where it is now is left as it is.")
                 .arg(QFileInfo(path).fileName(), home->folder),
             QStringLiteral("Copy the picture"), platform::Icon::Question, platform::Buttons::YesNo, 0, 0},
            {QStringLiteral("Copy it in"), QStringLiteral("Link it where it is")});
        // Declining is not cancelling: the outside path is then returned as it is. A failed copy
        // does drop the choice, with no fallback to the outside path.
        if (a == platform::Answer::Yes) {
            auto copied = copyInto(path, home->folder);
            if (!copied) {
                ui.message({QString::fromStdString(copied.error().message),
                            QStringLiteral("Copy the picture"), platform::Icon::Stop, platform::Buttons::Ok,
                            0, 0});
                return std::nullopt;
            }
            return *copied;
        }
    }
    return path;
}

// ---- thumbnails

QImage ThumbnailCache::load(const QString &path, QSize box)
{
    if (!pictureExists(path)) return {};
    QImageReader reader(path.trimmed());
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (full.isValid()) {
        // EXIF rotations by a quarter turn swap the sides of the decoded picture.
        const auto t = reader.transformation();
        // This bit is also set in the 270 degree turn and the mirrored quarter turns, so one test
        // covers them all.
        if (t & QImageIOHandler::TransformationRotate90) full.transpose();
        QSize scaled = full.scaled(box, Qt::KeepAspectRatio);
        // Small pictures are not enlarged. The decoder scales before it turns, so the sides are
        // swapped back: for a 100 × 100 box, a 4000 × 3000 header counts as 3000 × 4000, fits as
        // 75 × 100 and is requested as 100 × 75.
        if (scaled.width() < full.width()) {
            if (t & QImageIOHandler::TransformationRotate90) scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage img = reader.read();
    if (!img.isNull() && (img.width() > box.width() || img.height() > box.height()))
        img = img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

QImage ThumbnailCache::get(const QString &path, QSize box)
{
    const QFileInfo fi(path.trimmed());
    if (!pictureExists(path)) return {};
    // The box is part of the key, so one file shown at two sizes takes two entries.
    const QString key = fi.absoluteFilePath() + QLatin1Char('|') + QString::number(box.width()) +
                        QLatin1Char('x') + QString::number(box.height());
    const qint64 stamp = fi.lastModified().toMSecsSinceEpoch();
    auto it = entries_.find(key);
    // Both time and length must match; otherwise the picture is decoded again and the insert below
    // replaces the stale entry under the same key.
    if (it != entries_.end() && it->stamp == stamp && it->size == fi.size()) {
        // clock_ is a counter raised on each hit and insert, so the smallest used marks the entry
        // untouched for longest.
        it->used = ++clock_;
        return it->image;
    }
    QImage img = load(path, box);
    if (entries_.size() >= max_) {
        // The least recently used goes.
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry &a, const Entry &b) { return a.used < b.used; });
        entries_.erase(oldest);
    }
    // A null image is kept too, so an unreadable file is not decoded again until it changes.
    entries_.insert(key, Entry{img, stamp, fi.size(), ++clock_});
    return img;
}

ThumbnailCache &thumbnails()
{
    static ThumbnailCache cache;
    return cache;
}

std::optional<QString> pictureForAppraisal(appraisals::OpenAppraisal &open,
                                           const std::optional<QString> &chosen, Limit limit,
                                           platform::Ui &ui)
{
    const PictureHome home = pictureHome(open);
    auto path = checkChosen(chosen, limit, ui, &home);
    // A dropped choice, or a picture linked outside the folder, leaves the preference alone.
    if (!path || !inFolder(*path, home.folder)) return path;
    Table *prefs = open.table("preferences");
    // Written only when the stored folder differs. A failed write is reported, yet the picture's
    // path is still returned.
    if (store::firstRecordText(prefs, "img_loc").trimmed() != home.folder && store::onFirstRecord(prefs))
        if (auto st = store::RecordWriter(*prefs).text("img_loc", home.folder).replace(); !st)
            ui.failure(st.error(), QStringLiteral("Pictures"));
    return path;
}

}  // namespace images
