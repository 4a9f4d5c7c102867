#include "images/images.h"

#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include "appraisals/open.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace images {

using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

QString fileNamePart(const QString &path)
{
    const QString t = path.trimmed();
    return t.mid(std::max(t.lastIndexOf(QLatin1Char('/')), t.lastIndexOf(QLatin1Char('\\'))) + 1);
}

bool pictureExists(const QString &path)
{
    const QString t = path.trimmed();
    // A Windows path ("C:\...") does not name a file here, whatever the current folder holds.
    if (t.isEmpty() || t.contains(QLatin1Char('\\')) || !QDir::isAbsolutePath(t)) return false;
    return QFileInfo(t).isFile();
}

QString sizeQuestion(QSize size, Limit limit, bool canReduce)
{
    return QStringLiteral("This picture is %1 by %2 which is larger than the recommended \n")
               .arg(size.width())
               .arg(size.height()) +
           (limit == Limit::Width1024 ? QStringLiteral("size of 1024 by 768.")
                                      : QStringLiteral("size of 2048 by 1536.")) +
           QStringLiteral(" Click OK to continue to add this picture or Cancel to not add this picture.") +
           (canReduce ? QStringLiteral(
                            "  A reduced copy is linked instead, and the picture itself is kept whole in the "
                            "appraisal's originals folder.")
                      : QString());
}

bool readablePicture(const QString &path)
{
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // An enhanced metafile: record type 1, and " EMF" at byte 40.
    const QByteArray head = f.read(44);
    if (head.size() == 44 && head.left(4) == QByteArray("\x01\0\0\0", 4) && head.mid(40, 4) == " EMF")
        return true;
    f.close();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.size().isValid();
}

bool inFolder(const QString &path, const QString &folder)
{
    if (folder.trimmed().isEmpty()) return false;
    const QString dir = QFileInfo(path).absolutePath();
    const QString home = QFileInfo(folder.trimmed()).absoluteFilePath();
    if (QDir::cleanPath(dir) == QDir::cleanPath(home)) return true;
    const QString real = QFileInfo(dir).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(home).canonicalFilePath();
}

namespace {

// The bytes stored in the folder (made when missing) under the name, or
// name-2, name-3… when another file has it; a file there with the same bytes
// is used as it is. Written beside and renamed: a half-written picture never
// carries the name.
xbase::Result<QString> storeInto(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return xbase::Error{xbase::Err::WriteFailed,
                            ("The picture folder " + folder + " cannot be made").toStdString()};
    const QFileInfo named(fileName);
    const QString base = named.completeBaseName(), suffix = named.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? fileName
                                    : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(
                                          suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        const QString target = dir.filePath(name);
        QFile existing(target);
        if (existing.exists()) {
            if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
                existing.readAll() == bytes)
                return target;
            continue;
        }
        const QString part = target + QStringLiteral(".part");
        QFile out(part);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            out.remove();
            return xbase::Error{xbase::Err::WriteFailed,
                                ("The picture cannot be written to " + target).toStdString()};
        }
        out.close();
        if (!QFile::rename(part, target)) {
            QFile::remove(part);
            return xbase::Error{xbase::Err::WriteFailed,
                                ("The picture cannot be written to " + target).toStdString()};
        }
        return target;
    }
    return xbase::Error{xbase::Err::WriteFailed, ("No free name for the picture in " + folder).toStdString()};
}

}  // namespace

xbase::Result<QString> copyInto(const QString &path, const QString &folder)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return xbase::Error{xbase::Err::ReadFailed,
                            ("The picture " + path + " cannot be read").toStdString()};
    return storeInto(folder, QFileInfo(path).fileName(), source.readAll());
}

xbase::Result<QString> reducedCopy(const QString &path, const QString &folder, const QString &originals,
                                   QSize box)
{
    // The original first: nothing is reduced that is not kept whole.
    auto kept = copyInto(path, originals);
    if (!kept) return kept.error();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).boundedTo(full));
    QImage image = reader.read();
    if (image.isNull())
        return xbase::Error{
            xbase::Err::ReadFailed,
            ("The picture " + path + " cannot be read: " + reader.errorString()).toStdString()};
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return xbase::Error{xbase::Err::WriteFailed,
                            ("The reduced copy of " + path + " cannot be made").toStdString()};
    return storeInto(folder, QFileInfo(path).completeBaseName() + QStringLiteral(".jpg"), bytes);
}

std::optional<QString> checkChosen(const std::optional<QString> &chosen, Limit limit, platform::Ui &ui,
                                   const PictureHome *home)
{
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
    const Limit asked = limit == Limit::None && canReduce && home->reduceAlways ? Limit::Width2048 : limit;
    if (asked != Limit::None) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        const QSize box = asked == Limit::Width1024 ? QSize(1024, 768) : QSize(2048, 1536);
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

bool isPictureFile(const QString &path)
{
    static const QStringList kExt = {"png",  "gif",  "jpg", "bmp",  "tif", "tiff",
                                     "jpeg", "jfif", "dib", "exif", "jpe", "emf"};
    return kExt.contains(QFileInfo(path).suffix().toLower());
}

std::optional<QString> firstDroppedPicture(const QStringList &paths)
{
    // The name decides whether a drop is taken; the content is checked when it is stored.
    if (paths.isEmpty() || !isPictureFile(paths.first())) return std::nullopt;
    return paths.first();
}

QString startFolder(const QString &imgLoc)
{
    const QString t = imgLoc.trimmed();
    if (!t.isEmpty() && QFileInfo(t).isDir()) return t;
    return QDir::homePath();
}

namespace {

std::string slotField(int slot, bool caption)
{
    return "image" + std::to_string(slot) + (caption ? "c" : "");
}

}  // namespace

Status setObjectImage(Table &object, int slot, const QString &path)
{
    if (object.eof() || slot < 1 || slot > 6) return {};
    return store::RecordWriter(object).text(slotField(slot, false), path.trimmed()).replace();
}

Status clearObjectImage(Table &object, int slot)
{
    return setObjectImage(object, slot, QString());
}

Status setCaption(Table &object, int slot, const QString &caption)
{
    if (object.eof() || slot < 1 || slot > 6) return {};
    return store::RecordWriter(object).text(slotField(slot, true), caption).replace();
}

Status swapImages(Table &object, int a, int b)
{
    if (object.eof() || a < 1 || a > 6 || b < 1 || b > 6) return {};
    store::RecordReader r(object);
    const QString pa = r.text(slotField(a, false)).value_or({}),
                  pb = r.text(slotField(b, false)).value_or({});
    const QString ca = r.text(slotField(a, true)).value_or({}), cb = r.text(slotField(b, true)).value_or({});
    return store::RecordWriter(object)
        .text(slotField(a, false), pb)
        .text(slotField(b, false), pa)
        .text(slotField(a, true), cb)
        .text(slotField(b, true), ca)
        .replace();
}

Result<std::uint32_t> addImage(Table &images, const QString &appId, const QString &path)
{
    // The next picture number of the table.
    qint64 next = 1;
    for (std::uint32_t r = 1; r <= images.recordCount(); ++r) {
        XB_TRY(images.go(r));
        auto v = images.get("id");
        if (v && !v->isNull()) next = std::max(next, static_cast<qint64>(v->num()) + 1);
    }
    store::RecordWriter w(images);
    w.number("id", double(next))
        .text("app_id", appId)
        .text("image_loc", path.trimmed())
        .null("obj_link")
        .null("obj_linksn");
    XB_TRY(w.append());
    return images.recno();
}

Status linkImage(Table &images, std::uint32_t recno, qint64 id, qint64 serialno, const QString &idOwn,
                 bool ownNumbering)
{
    XB_TRY(images.go(recno));
    store::RecordWriter w(images);
    w.number("obj_link", double(id)).number("obj_linksn", double(serialno));
    if (ownNumbering) w.text("obj_link_o", idOwn);
    return w.replace();
}

Status clearLink(Table &images, std::uint32_t recno)
{
    XB_TRY(images.go(recno));
    return store::RecordWriter(images)
        .null("obj_link")
        .null("obj_linksn")
        .text("obj_link_o", QString())
        .replace();
}

QString linkText(Table &images, bool ownNumbering)
{
    if (images.eof()) return {};
    store::RecordReader r(images);
    if (ownNumbering) {
        const QString own = r.text("obj_link_o").value_or({}).trimmed();
        return own.isEmpty() ? QStringLiteral("Not Linked") : own;
    }
    if (r.isNull("obj_link").value_or(true) || r.isNull("obj_linksn").value_or(true))
        return QStringLiteral("Not Linked");
    return QString::number(r.integer("obj_link").value_or(0));
}

QStringList picturesInFolder(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    const QStringList all = dir.entryList(QDir::Files, QDir::Name);
    // Four lists in this order; the names match in any case.
    // A file whose name says picture but whose content is none is left out.
    for (const char *ext : {".jpg", ".jpeg", ".bmp", ".png"})
        for (const QString &f : all)
            if (f.toLower().endsWith(QLatin1String(ext)) && readablePicture(dir.filePath(f)))
                out << dir.filePath(f);
    return out;
}

Result<std::vector<PictureLink>> pictureLinks(const std::filesystem::path &folder)
{
    using Kind = PictureLink::Kind;
    std::vector<PictureLink> out;
    const struct {
        const char *table, *field;
        Kind kind;
    } kTables[] = {{"object", nullptr, Kind::Object},
                   {"comparable", "image", Kind::Comparable},
                   {"appraisalimages", "image_loc", Kind::More},
                   {"addendumimages", "image_loc", Kind::Addendum}};
    for (const auto &k : kTables) {
        const std::filesystem::path path = store::tablePath(folder, k.table);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        auto t = Table::open(path, xbase::OpenMode::ReadOnly);
        if (!t) continue;
        XB_TRY(store::eachLiveRecord(**t, [&](Table &row) {
            store::RecordReader r(row);
            auto add = [&](const QString &stored) {
                const QString p = stored.trimmed();
                if (p.isEmpty()) return;
                PictureLink l;
                l.kind = k.kind;
                l.id = r.integer("id").value_or(0);
                if (k.kind == Kind::Object) l.idOwn = r.text("id_own").value_or({}).trimmed();
                l.path = p;
                out.push_back(std::move(l));
            };
            if (k.field)
                add(r.text(k.field).value_or({}));
            else
                for (int i = 1; i <= 6; ++i) add(r.text("image" + std::to_string(i)).value_or({}));
            return Status{};
        }));
    }
    return out;
}

QString shortList(const QStringList &names)
{
    constexpr int kShown = 12;
    QString list = names.mid(0, kShown).join(QLatin1Char('\n'));
    if (names.size() > kShown) list += QStringLiteral("\n... and %1 more").arg(names.size() - kShown);
    return list;
}

Result<int> bulkLoad(Table &images, const QString &folder, const QString &appId, platform::Ui &ui)
{
    const QStringList files = picturesInFolder(folder);
    if (files.isEmpty()) {
        ui.notice(QStringLiteral("No images found in this folder...Try another...."), 3);
        return 0;
    }
    if (!ui.ask(QStringLiteral("There are %1 image files in this folder to load. Do you want to continue?")
                    .arg(files.size()),
                QStringLiteral("Number of images"))) {
        ui.notice(QStringLiteral("Images not loaded"), 2);
        return 0;
    }
    int loaded = 0;
    for (const QString &f : files) {
        if (f.size() > kMaxPathLength) continue;  // such a path cannot be stored
        auto added = addImage(images, appId, f);
        if (!added) return added.error();
        ++loaded;
    }
    ui.message({QStringLiteral("%1 Images loaded into More Images screen....").arg(loaded),
                QStringLiteral("Images loaded"), platform::Icon::Information, platform::Buttons::Ok, 0, 3});
    return loaded;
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
        if (t & QImageIOHandler::TransformationRotate90) full.transpose();
        QSize scaled = full.scaled(box, Qt::KeepAspectRatio);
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
    const QString key = fi.absoluteFilePath() + QLatin1Char('|') + QString::number(box.width()) +
                        QLatin1Char('x') + QString::number(box.height());
    const qint64 stamp = fi.lastModified().toMSecsSinceEpoch();
    auto it = entries_.find(key);
    if (it != entries_.end() && it->stamp == stamp && it->size == fi.size()) {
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
    entries_.insert(key, Entry{img, stamp, fi.size(), ++clock_});
    return img;
}

ThumbnailCache &thumbnails()
{
    static ThumbnailCache cache;
    return cache;
}

ImageCheck checkImage(const QString &path, int previous)
{
    if (path.trimmed().isEmpty()) return {0, false};
    const QFileInfo f(path.trimmed());
    if (!f.exists()) return {previous, true};
    return {f.size() > kLargeImageBytes ? 1 : 0, false};
}

Limit objectLimit(appraisals::OpenAppraisal &open)
{
    return store::firstRecordFlag(open.table("company"), "img_prmpt") ? Limit::Width2048 : Limit::None;
}

QString pictureFolder(appraisals::OpenAppraisal &open)
{
    return startFolder(store::firstRecordText(open.table("preferences"), "img_loc"));
}

PictureHome pictureHome(appraisals::OpenAppraisal &open)
{
    PictureHome h;
    const QString stored = store::firstRecordText(open.table("preferences"), "img_loc").trimmed();
    h.folder =
        !stored.isEmpty() && QFileInfo(stored).isDir()
            ? stored
            : QString::fromStdString((store::appraisalFolder(open.root, open.global) / "pictures").string());
    h.offerCopy = store::firstRecordFlag(open.table("company"), "pic_copy");
    h.originals =
        QString::fromStdString((store::appraisalFolder(open.root, open.global) / "originals").string());
    h.reduceAlways = store::firstRecordFlag(open.table("company"), "pic_reduce");
    return h;
}

std::optional<QString> pictureForAppraisal(appraisals::OpenAppraisal &open,
                                           const std::optional<QString> &chosen, Limit limit,
                                           platform::Ui &ui)
{
    const PictureHome home = pictureHome(open);
    auto path = checkChosen(chosen, limit, ui, &home);
    if (!path || !inFolder(*path, home.folder)) return path;
    Table *prefs = open.table("preferences");
    if (store::firstRecordText(prefs, "img_loc").trimmed() != home.folder && store::onFirstRecord(prefs))
        if (auto st = store::RecordWriter(*prefs).text("img_loc", home.folder).replace(); !st)
            ui.failure(st.error(), QStringLiteral("Pictures"));
    return path;
}

}  // namespace images
