/*
 * Edits picture files, points an appraisal's picture fields at another folder, copies pictures and
 * whole folders, counts attached pictures and hands files to the desktop. An edit reads with
 * readWhole, changes the picture in memory and gives it to writeSafely, the one place where a
 * picture file is replaced. Relinking and copying walk the live records and rewrite a path field
 * only once the file it will name was found or copied. A missing picture is counted or listed and
 * the walk goes on; a failed record write ends it, and nothing here rolls earlier changes back.
 */
#include "images/tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QSet>
#include <QTransform>

#include "appraisals/open.h"
#include "images/images.h"
#include "platform/desktop.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace images {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

std::function<bool(const QString &)> &writeHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

Error pictureError(Err code, const QString &text)
{
    return Error{code, text.toStdString()};
}

// Looks for the file before decoding, so a missing picture gives FileNotFound and an undecodable
// one ReadFailed. The three edits start here and stop on its error before anything is written.
Result<QImage> readWhole(const QString &path)
{
    if (!pictureExists(path))
        return pictureError(Err::FileNotFound, QStringLiteral("Cannot find the picture %1").arg(path));
    QImageReader reader(path.trimmed());
    // Turns the pixels as the EXIF orientation says, so crop areas and sizes refer to the picture
    // as it is seen: 4000x3000 stored with a quarter-turn mark comes back as 3000x4000.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return pictureError(
            Err::ReadFailed,
            QStringLiteral("The picture %1 cannot be read: %2").arg(path.trimmed(), reader.errorString()));
    return image;
}

// The encoding a picture file of this name is written in: its own, when the
// program can write it; PNG otherwise.
QByteArray ownFormat(const QString &path)
{
    // Qt tells the format from the file's content, which can differ from its name: rotatePicture
    // leaves PNG data in a file still called .jpg. The suffix is used only when the content tells
    // nothing.
    QByteArray format = QImageReader::imageFormat(path);
    if (format.isEmpty()) format = QFileInfo(path).suffix().toLower().toLatin1();
    // writeSafely compares with "jpeg" to set the quality, so the short spelling is folded into
    // it.
    if (format == "jpg") format = "jpeg";
    // Formats Qt reads but cannot write, such as GIF, become PNG data under the old name.
    if (!QImageWriter::supportedImageFormats().contains(format)) format = "png";
    return format;
}

// The new picture written beside the old one and renamed over it only when
// the whole write succeeded (QSaveFile: a temporary file, then rename).
Status writeSafely(const QString &path, const QImage &image, const QByteArray &format)
{
    const QString target = path.trimmed();
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return pictureError(
            Err::WriteFailed,
            QStringLiteral("The picture %1 cannot be written: %2").arg(target, file.errorString()));
    QImageWriter writer(&file, format);
    // Each JPEG write loses some detail, so edits use 92 of 100; other encodings keep the writer's
    // default.
    if (format == "jpeg") writer.setQuality(92);
    if (!writer.write(image)) {
        file.cancelWriting();
        return pictureError(
            Err::WriteFailed,
            QStringLiteral("The picture %1 cannot be written: %2").arg(target, writer.errorString()));
    }
    // Runs when the encoding is complete and the old picture still stands. QSaveFile::fileName
    // gives the final name, so the hook receives the picture's own path.
    if (writeHook() && !writeHook()(file.fileName())) {
        // After cancelWriting, commit returns false and renames nothing.
        file.cancelWriting();
        (void)file.commit();  // removes the temporary file
        return pictureError(
            Err::WriteFailed,
            QStringLiteral("The picture %1 was not changed: the write was interrupted").arg(target));
    }
    if (!file.commit())
        return pictureError(
            Err::WriteFailed,
            QStringLiteral("The picture %1 cannot be written: %2").arg(target, file.errorString()));
    return {};
}

}  // namespace

// Stays set for the whole process until the next call; an empty function turns it off, since
// writeSafely tests it before calling.
void setPictureWriteHook(std::function<bool(const QString &)> hook)
{
    writeHook() = std::move(hook);
}

// PNG keeps the pixels exactly, so four turns bring back the same picture, where JPEG writes would
// each lose detail. Qt's y axis points down, which makes a positive angle clockwise.
Status rotatePicture(const QString &path)
{
    auto image = readWhole(path);
    if (!image) return image.error();
    return writeSafely(path, image->transformed(QTransform().rotate(90)), "png");
}

Status cropPicture(const QString &path, QRect area)
{
    auto image = readWhole(path);
    if (!image) return image.error();
    // The area may be dragged in any direction and reach past the edge: normalized orders its
    // corners and the intersection cuts it to the picture. On a 1000x800 picture, an area of
    // 300x200 at 900,0 keeps 100x200. One fully outside leaves nothing and is refused below.
    const QRect inside = area.normalized() & image->rect();
    if (inside.width() < 2 || inside.height() < 2)
        return pictureError(Err::InvalidArgument,
                            QStringLiteral("Select the part of the picture to keep first"));
    return writeSafely(path, image->copy(inside), ownFormat(path));
}

Status resizePicture(const QString &path, QSize box)
{
    auto image = readWhole(path);
    if (!image) return image.error();
    if (box.width() < 1 || box.height() < 1)
        return pictureError(Err::InvalidArgument, QStringLiteral("The new size is empty"));
    // Both sides must fit for the file to be left unwritten, which counts as success. Otherwise
    // the tighter side sets the scale: 4000x3000 in a box of 1000x1000 becomes 1000x750.
    if (image->width() <= box.width() && image->height() <= box.height()) return {};
    return writeSafely(path, image->scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                       ownFormat(path));
}

// ---- relinking

namespace {

// The files of a folder by name, and by name in lower case for the names only
// a case-blind match finds.
struct FolderNames {
    // Lists the folder once, so looking up many records reads no directory again; files added
    // later are not seen and subfolders are not searched.
    explicit FolderNames(const QString &folder) : dir(folder)
    {
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            exact.insert(name);
            // Names that differ only in case share one key, and the last one listed stays. With
            // Vase.jpg and VASE.JPG in the folder, a stored vase.JPG finds just one of them.
            lower.insert(name.toLower(), name);
        }
    }
    // The path in the folder for a stored path, or empty.
    QString find(const QString &stored) const
    {
        const QString name = fileNamePart(stored);
        if (name.isEmpty()) return {};
        if (exact.contains(name)) return dir.filePath(name);
        auto it = lower.constFind(name.toLower());
        return it == lower.cend() ? QString() : dir.filePath(*it);
    }
    QDir dir;
    QSet<QString> exact;
    QHash<QString, QString> lower;
};

QString idText(Table &t)
{
    store::RecordReader r(t);
    if (auto n = r.integer("id")) return QString::number(*n);
    return r.text("id").value_or({}).trimmed();
}

}  // namespace

// Changes path fields only; no file is moved or copied. A table that is not open is passed over. A
// second run with the same folder changes nothing, because a path already pointing there is found
// as itself.
Result<RelinkResult> relinkImages(appraisals::OpenAppraisal &open, const QString &folder, platform::Ui &ui)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return pictureError(Err::FileNotFound, QStringLiteral("The folder %1 does not exist").arg(folder));
    const FolderNames names(folder);
    RelinkResult result;
    // Works on the record the walk stands on. An empty field and a name not found both return
    // success so that the walk goes on; only a failed write ends it.
    auto relink = [&](Table &t, const std::string &field, const QString &loc,
                      const QString &message) -> Status {
        const QString stored = store::RecordReader(t).text(field).value_or({}).trimmed();
        if (stored.isEmpty()) return {};
        const QString found = names.find(stored);
        if (found.isEmpty()) {
            result.notFound.push_back({idText(t).left(10), loc, fileNamePart(stored).left(75), message});
            return {};
        }
        if (found == stored) return {};
        XB_TRY(store::RecordWriter(t).text(field, found).replace());
        ++result.relinked;
        return {};
    };
    if (Table *object = open.table("object")) {
        ui.notice(QStringLiteral("Starting object images....."), 1);
        XB_TRY(store::eachLiveRecord(*object, [&](Table &t) -> Status {
            for (int slot = 1; slot <= 6; ++slot)
                XB_TRY(relink(t, "image" + std::to_string(slot), QString::number(slot),
                              QStringLiteral(" Object image file not found in new folder")));
            return {};
        }));
        ui.notice(QStringLiteral("Relinking of object images complete....."), 1);
    }
    if (Table *comparable = open.table("comparable")) {
        ui.notice(QStringLiteral("Starting comparable images....."), 1);
        XB_TRY(store::eachLiveRecord(*comparable, [&](Table &t) {
            return relink(t, "image", QStringLiteral("NA"),
                          QStringLiteral("Comparable image file not found in new folder"));
        }));
        ui.notice(QStringLiteral("Relinking of comparable images complete....."), 1);
    }
    for (const auto &[table, word] :
         {std::pair{"appraisalimages", "More"}, std::pair{"addendumimages", "Addendum"}}) {
        Table *t = open.table(table);
        if (!t) continue;
        const QString w = QString::fromLatin1(word);
        ui.notice(QStringLiteral("Starting %1 images.....").arg(w.toLower()), 1);
        XB_TRY(store::eachLiveRecord(*t, [&](Table &row) {
            return relink(row, "image_loc", QStringLiteral("NA"),
                          w + QStringLiteral(" image file not found in new folder"));
        }));
        ui.notice(QStringLiteral("Relinking of %1 images complete.....").arg(w.toLower()), 1);
    }
    return result;
}

// ---- copying object pictures

Result<CopyImagesResult> copyImages(appraisals::OpenAppraisal &open, const QString &target, platform::Ui &ui)
{
    const QString to = withoutTrailingSeparator(target);
    if (to.isEmpty() || !QFileInfo(to).isDir())
        return pictureError(Err::FileNotFound, QStringLiteral("The folder %1 does not exist").arg(target));
    Table *object = open.table("object");
    if (!object)
        return pictureError(Err::FileNotFound, QStringLiteral("The appraisal's objects are not open"));
    CopyImagesResult result;
    const QDir dir(to);
    XB_TRY(store::eachLiveRecord(*object, [&](Table &t) -> Status {
        for (int slot = 1; slot <= 6; ++slot) {
            const std::string field = "image" + std::to_string(slot);
            const QString stored = store::RecordReader(t).text(field).value_or({}).trimmed();
            if (stored.isEmpty()) continue;
            if (!pictureExists(stored)) {
                ui.notice(QStringLiteral("Image file missing from object"), 1);
                ++result.missing;
                continue;
            }
            // Copies are named by file name alone. If two objects hold a/1.jpg and b/1.jpg, the
            // first is copied and the second finds 1.jpg taken, counts as existing and keeps its
            // old path.
            const QString copy = dir.filePath(QFileInfo(stored).fileName());
            if (QFileInfo::exists(copy)) {
                ui.notice(QStringLiteral("The file already exists in the target folder...."), 1);
                ++result.existing;
                continue;
            }
            // A refused copy is counted and the next slot tried. The field changes only after the
            // copy is there, or it could name a file that does not exist.
            if (!QFile::copy(stored, copy) || !QFileInfo(copy).isFile()) {
                ++result.failed;
                continue;
            }
            XB_TRY(store::RecordWriter(t).text(field, copy).replace());
            ++result.copied;
        }
        return {};
    }));
    return result;
}

// ---- copying a folder

QString withoutTrailingSeparator(const QString &folder)
{
    // Strips both kinds of separator, repeated ones too, but never the last character: "/a/b//"
    // becomes "/a/b" and "/" stays the root.
    QString f = folder.trimmed();
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\')))) f.chop(1);
    return f;
}

// Copies into a folder of the source's name under the target, merging with one already there. The
// first failure stops it and leaves what was copied; as existing files are kept, a second run goes
// on with the rest.
Result<CopyFolderResult> copyFolder(const QString &sourceFolder, const QString &targetFolder)
{
    const QString source = withoutTrailingSeparator(sourceFolder);
    const QString target = withoutTrailingSeparator(targetFolder);
    const QFileInfo si(source), ti(target);
    if (source.isEmpty() || !si.isDir())
        return pictureError(Err::FileNotFound,
                            QStringLiteral("The source folder %1 does not exist").arg(source));
    if (target.isEmpty() || !ti.isDir())
        return pictureError(Err::FileNotFound,
                            QStringLiteral("The target folder %1 does not exist").arg(target));
    // Canonical paths have links and ".." resolved, so a target reached through a link into the
    // source is still recognised. The added slash keeps whole names apart: /data/pics2 is not
    // inside /data/pics.
    const QString s = si.canonicalFilePath(), t = ti.canonicalFilePath();
    if (t == s || t.startsWith(s + QLatin1Char('/')))
        return pictureError(
            Err::InvalidArgument,
            QStringLiteral("The target folder %1 is inside the source folder %2: a folder cannot be copied "
                           "into itself. Choose a target folder outside it.")
                .arg(target, source));
    // A file system root has no name of its own, so its copy is called "copy".
    const QString name = si.fileName().isEmpty() ? QStringLiteral("copy") : si.fileName();
    const QDir top(QDir(t).filePath(name));
    if (!top.exists() && !QDir().mkpath(top.path()))
        return pictureError(Err::WriteFailed, QStringLiteral("The folder %1 cannot be made").arg(top.path()));
    CopyFolderResult result;
    ++result.folders;
    // Hidden and System make the walk return hidden files, broken links and devices too, so they
    // are copied or counted as skipped. A folder comes before its contents, so its copy exists
    // when the files are written.
    QDirIterator it(s, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir from(s);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = from.relativeFilePath(path);
        const QString dest = top.filePath(rel);
        // isDir and isFile look through a link at what it points to, so the link test has to come
        // first.
        if (info.isSymLink() || (!info.isDir() && !info.isFile())) {
            ++result.skipped;
            continue;
        }
        if (info.isDir()) {
            if (!QDir().mkpath(dest))
                return pictureError(Err::WriteFailed,
                                    QStringLiteral("The folder %1 cannot be made").arg(dest));
            ++result.folders;
            continue;
        }
        if (QFileInfo::exists(dest)) {
            ++result.kept;
            continue;
        }
        if (!QFile::copy(path, dest))
            return pictureError(Err::WriteFailed,
                                QStringLiteral("%1 cannot be copied to %2 (%3 files were copied)")
                                    .arg(path, dest)
                                    .arg(result.files));
        ++result.files;
    }
    return result;
}

// ---- counting

int countAllImages(appraisals::OpenAppraisal &open)
{
    // Counts slots 1 to 3 of an object and one path per more or addendum record. A walk that fails
    // leaves the count reached so far, as its status is dropped.
    int n = 0;
    if (Table *object = open.table("object"))
        (void)store::eachLiveRecord(*object, [&](Table &t) -> Status {
            store::RecordReader r(t);
            for (const char *f : {"image1", "image2", "image3"})
                if (!r.text(f).value_or({}).trimmed().isEmpty()) ++n;
            return {};
        });
    for (const char *name : {"appraisalimages", "addendumimages"})
        if (Table *t = open.table(name))
            (void)store::eachLiveRecord(*t, [&](Table &row) -> Status {
                if (!store::RecordReader(row).text("image_loc").value_or({}).trimmed().isEmpty()) ++n;
                return {};
            });
    return n;
}

// ---- the desktop

bool isMediaFile(const QString &path)
{
    // mediaFilters spells out the same extensions as a filter text; change both together.
    static const QStringList kExt = {"wmv", "avi", "mov", "wav", "mid",  "wma", "mpg",
                                     "mp3", "mp4", "m4a", "ogg", "webm", "flac"};
    return kExt.contains(QFileInfo(path).suffix().toLower());
}

QStringList mediaFilters()
{
    return {QStringLiteral(
        "Media files (*.wmv *.avi *.mov *.wav *.mid *.wma *.mpg *.mp3 *.mp4 *.m4a *.ogg *.webm *.flac)")};
}

// Two tests must pass: the extension has to be on one of the lists, and the content must not be
// that of a program. A shell script renamed notes.txt passes the first and fails the second.
bool isOpenableFile(const QString &path)
{
    static const QStringList kDocuments = {"pdf",  "doc", "docx", "odt",  "rtf",  "txt", "xls", "xlsx",
                                           "ods",  "csv", "ppt",  "pptx", "odp",  "wpd", "wps", "htm",
                                           "html", "xml", "eml",  "msg",  "webp", "tga"};
    const QFileInfo info(path.trimmed());
    const QString ext = info.suffix().toLower();
    if (!isPictureFile(path) && !isMediaFile(path) && !kDocuments.contains(ext)) return false;
    // A program or script dressed as a document is still a program.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const char *bad :
         {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
          "application/x-shellscript", "application/x-desktop", "application/x-ms-dos-executable",
          "application/vnd.microsoft.portable-executable", "text/x-python", "application/x-perl"})
        if (type.inherits(QString::fromLatin1(bad))) return false;
    return true;
}

// Checks in this order that the file exists, that its kind may be opened and that the desktop took
// it. Each refusal shows its own message, so the caller need not add one.
bool openWithDesktop(const QString &path, platform::Ui &ui)
{
    const QString p = path.trimmed();
    if (!QFileInfo(p).isFile()) {
        ui.message({QStringLiteral("Cannot find the file %1").arg(p), QStringLiteral("Cannot find file"),
                    platform::Icon::Exclamation, platform::Buttons::Ok, 0, 3});
        return false;
    }
    if (!isOpenableFile(p)) {
        ui.message(
            {QStringLiteral(
                 "%1 was not opened: only pictures, documents and media files are opened from Curavel, "
                 "never programs or scripts.")
                 .arg(p),
             QStringLiteral("File not opened"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return false;
    }
    if (!platform::openFile(p)) {
        ui.message({QStringLiteral("No program on this computer opens %1").arg(p),
                    QStringLiteral("File not opened"), platform::Icon::Exclamation, platform::Buttons::Ok, 0,
                    0});
        return false;
    }
    return true;
}

}  // namespace images
