/*
 * The rules for an appraisal's pictures: which files count as pictures, where copies go and how
 * the tables refer to them. Size and readability come from the file's header, so no picture is
 * decoded here. The tables hold a path and not the picture, so a file can be gone while its link
 * remains; pictureLinks gathers the stored paths and checkImage tests one. Object pictures sit in
 * six numbered fields of the object row, further pictures in a table with a row each. The
 * functions that write fields act on the table's current record or move to the one they are given.
 */
#include "images/images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Takes both kinds of separator, since stored paths may come from Windows: "C:\pics\a.jpg" gives
// "a.jpg". Without a separator both searches give -1, and adding 1 takes the whole name.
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
    // A folder at that path does not count; the content is not looked at.
    return QFileInfo(t).isFile();
}

// Builds the text alone and compares nothing: the caller has already found the picture too large.
// A limit other than Width1024 gets the 2048 wording.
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

namespace {

// These four readers put a number together byte by byte, so alignment and the machine's byte order
// do not matter. They check no length; the caller must have the 2 or 4 bytes. Bytes 04 00 are 1024
// for be16 and 4 for le16.
unsigned be16(const uchar *p)
{
    return unsigned(p[0]) << 8 | p[1];
}
unsigned le16(const uchar *p)
{
    return unsigned(p[1]) << 8 | p[0];
}
quint32 be32(const uchar *p)
{
    return quint32(be16(p)) << 16 | be16(p + 2);
}
quint32 le32(const uchar *p)
{
    return quint32(le16(p + 2)) << 16 | le16(p);
}

// Takes sides from 1 to 1048576 and gives an invalid size for others. The qint64 parameters let
// the range be tested before the numbers are narrowed to int.
QSize sized(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > 1 << 20 || height > 1 << 20) return {};
    return QSize(int(width), int(height));
}

// A JPEG's size from its frame header: the markers are walked from the start
// of the file (the Exif block and the other application data skipped by their
// lengths) to the first start of frame.
QSize jpegSize(QFile &f)
{
    uchar m[2];
    // Past the two bytes that open the file, which sizeFromHead has already matched.
    if (!f.seek(2)) return {};
    for (;;) {
        // Each turn reads at least two bytes further on and a read past the end fails, so the loop
        // ends on a damaged file too.
        if (f.read(reinterpret_cast<char *>(m), 2) != 2 || m[0] != 0xFF) return {};
        while (m[1] == 0xFF)  // fill bytes before a marker
            if (!f.getChar(reinterpret_cast<char *>(&m[1]))) return {};
        const uchar marker = m[1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length follows
        if (marker == 0xD9 || marker == 0xDA) return {};  // the image data came first: no frame header
        uchar len[2];
        // The length counts its own two bytes, so less than 2 is invalid and would make the skip
        // below go backwards.
        if (f.read(reinterpret_cast<char *>(len), 2) != 2 || be16(len) < 2) return {};
        // C4, C8 and CC lie within the range of the frame markers but do not start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // One byte of sample precision, then height, then width: 08 03 00 04 00 is 768 high
            // and 1024 wide.
            uchar sof[5];
            if (f.read(reinterpret_cast<char *>(sof), 5) != 5) return {};
            return sized(be16(sof + 3), be16(sof + 1));
        }
        // The two length bytes are already read: a length of 16 leaves 14 to skip.
        if (!f.seek(f.pos() + be16(len) - 2)) return {};
    }
}

// A TIFF's size from the width and length fields of its first directory.
QSize tiffSize(QFile &f, bool little)
{
    // The file's first two letters set the byte order, and every number below must go through
    // these two readers.
    auto u16 = [little](const uchar *p) { return little ? le16(p) : be16(p); };
    auto u32 = [little](const uchar *p) { return little ? le32(p) : be32(p); };
    uchar head[8];
    // Bytes 4 to 7 hold the position of the first directory, counted from the start of the file.
    if (!f.seek(0) || f.read(reinterpret_cast<char *>(head), 8) != 8 || !f.seek(u32(head + 4))) return {};
    uchar n[2];
    if (f.read(reinterpret_cast<char *>(n), 2) != 2) return {};
    qint64 width = 0, height = 0;
    // Limited to 1000 entries of 12 bytes, so a wrong count cannot cause a long read.
    for (unsigned i = 0, count = std::min(u16(n), 1000u); i < count; ++i) {
        uchar e[12];
        if (f.read(reinterpret_cast<char *>(e), 12) != 12) return {};
        const unsigned tag = u16(e), type = u16(e + 2);
        // Type 3 is a 16-bit value and type 4 a 32-bit one, both held in the entry itself. Another
        // type counts as 0, which sized() then refuses.
        const qint64 value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        if (tag == 256) width = value;
        if (tag == 257) height = value;
    }
    return sized(width, height);
}

// The file opened and its first bytes read: enough for every header below
// and for an enhanced metafile's mark.
std::optional<QByteArray> headOf(QFile &f)
{
    // The file stays open on success, because sizeFromHead may have to read on from it.
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.read(44);
}

// The size the header gives, or an invalid size for no picture of these kinds.
QSize sizeFromHead(QFile &f, const QByteArray &head)
{
    // The head can be shorter than 44 bytes, so each branch below tests n before it reaches for a
    // byte.
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const qsizetype n = head.size();
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) return jpegSize(f);
    // The width ends at byte 19 and the height at byte 23, hence the 24 bytes.
    if (n >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR")
        return sized(be32(h + 16), be32(h + 20));
    if (n >= 10 && (head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return sized(le16(h + 6), le16(h + 8));
    // A header length of 12 marks the old form with 16-bit sides. Otherwise they are signed
    // 32-bit, and a negative height means rows stored from the top down: -600 gives 600. Widening
    // to qint64 first keeps the lowest int from overflowing in abs.
    if (n >= 26 && head.startsWith("BM"))
        return le32(h + 14) == 12 ? sized(le16(h + 18), le16(h + 20))
                                  : sized(qint32(le32(h + 18)), std::abs(qint64(qint32(le32(h + 22)))));
    // The length 4 is given because the mark contains a zero byte, which would otherwise end the
    // string early.
    if (n >= 8 && (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))))
        return tiffSize(f, h[0] == 'I');
    if (n >= 32 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
        const QByteArray chunk = head.mid(12, 4);
        // The lower 14 bits are the size; the two bits above them hold a scaling hint.
        if (chunk == "VP8 " && h[23] == 0x9D && h[24] == 0x01 && h[25] == 0x2A)
            return sized(le16(h + 26) & 0x3FFF, le16(h + 28) & 0x3FFF);
        // Two 14-bit numbers packed one after the other, each stored as the side less one.
        if (chunk == "VP8L" && h[20] == 0x2F)
            return sized((le16(h + 21) & 0x3FFF) + 1, ((le32(h + 21) >> 14) & 0x3FFF) + 1);
        // Three bytes a side, also less one: FF 03 00 gives 1024. The mask drops the fourth byte
        // that le32 reads.
        if (chunk == "VP8X") return sized((le32(h + 24) & 0xFFFFFF) + 1, (le32(h + 27) & 0xFFFFFF) + 1);
    }
    return {};
}

}  // namespace

// Gives the sides as stored, with no Exif turn applied. nullopt covers a missing file, one that
// cannot be opened and a header that is not known.
std::optional<QSize> pictureSize(const QString &path)
{
    QFile f(path);
    const auto head = headOf(f);
    if (!head) return std::nullopt;
    const QSize size = sizeFromHead(f, *head);
    if (!size.isValid()) return std::nullopt;
    return size;
}

// Judges by the header and not by the name. An enhanced metafile passes here although pictureSize
// has no size for it.
bool readablePicture(const QString &path)
{
    QFile f(path);
    const auto head = headOf(f);
    if (!head) return false;
    // An enhanced metafile: record type 1, and " EMF" at byte 40.
    if (head->size() == 44 && head->left(4) == QByteArray("\x01\0\0\0", 4) && head->mid(40, 4) == " EMF")
        return true;
    return sizeFromHead(f, *head).isValid();
}

// True for a file directly in the folder, not for one in a subfolder. The cleaned paths are
// compared first, which works without the folder being on disk.
bool inFolder(const QString &path, const QString &folder)
{
    if (folder.trimmed().isEmpty()) return false;
    const QString dir = QFileInfo(path).absolutePath();
    const QString home = QFileInfo(folder.trimmed()).absoluteFilePath();
    if (QDir::cleanPath(dir) == QDir::cleanPath(home)) return true;
    // Resolves symbolic links, so one folder reached by two paths still matches. A missing folder
    // gives an empty string; without the test two missing ones would seem equal.
    const QString real = QFileInfo(dir).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(home).canonicalFilePath();
}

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
            // The same content under that name is used again instead of copied twice. The sizes
            // are compared first to save reading. A file that cannot be opened counts as a taken
            // name.
            if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
                existing.readAll() == bytes)
                return target;
            continue;
        }
        // Written under another name and renamed when complete, so a failed write leaves no half
        // picture under the final name.
        const QString part = target + QStringLiteral(".part");
        QFile out(part);
        // The flush belongs to the test: data still in the buffer can fail to reach a full disk.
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

// Reads the whole file into memory, as storeInto compares and writes the bytes in one piece. The
// source file is left as it was.
xbase::Result<QString> copyInto(const QString &path, const QString &folder)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return xbase::Error{xbase::Err::ReadFailed,
                            ("The picture " + path + " cannot be read").toStdString()};
    return storeInto(folder, QFileInfo(path).fileName(), source.readAll());
}

// Goes by the ending alone, in upper or lower case, so the file need not exist.
bool isPictureFile(const QString &path)
{
    static const QStringList kExt = {"png",  "gif",  "jpg", "bmp",  "tif", "tiff",
                                     "jpeg", "jfif", "dib", "exif", "jpe", "emf"};
    return kExt.contains(QFileInfo(path).suffix().toLower());
}

// Just the first path counts: a drop of notes.txt and a.jpg, in that order, is refused.
std::optional<QString> firstDroppedPicture(const QStringList &paths)
{
    // The name decides whether a drop is taken; the content is checked when it is stored.
    if (paths.isEmpty() || !isPictureFile(paths.first())) return std::nullopt;
    return paths.first();
}

// Gives a folder that exists, or else the home folder, so a file dialog has somewhere to open.
QString startFolder(const QString &imgLoc)
{
    const QString t = imgLoc.trimmed();
    if (!t.isEmpty() && QFileInfo(t).isDir()) return t;
    return QDir::homePath();
}

namespace {

// Slot 2 gives "image2" for the path and "image2c" for the caption.
std::string slotField(int slot, bool caption)
{
    return "image" + std::to_string(slot) + (caption ? "c" : "");
}

}  // namespace

// Past the last record or with a slot outside 1 to 6 nothing is written and no error is returned.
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

// The four values are read before anything is written, and one replace stores them together, so
// each caption moves with its picture. With a equal to b the row keeps its values.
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

// Moves the table, and returns the new row's record number and not its id; linkImage and clearLink
// take that record number.
Result<std::uint32_t> addImage(Table &images, const QString &appId, const QString &path)
{
    // The next picture number of the table.
    qint64 next = 1;
    // Looks for the highest id instead of counting rows, since ids can have gaps: 1, 2 and 7 give
    // 8. An empty table gives 1.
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

// The table stays on the given row. obj_link_o is written just with own numbering; otherwise its
// old text remains.
Status linkImage(Table &images, std::uint32_t recno, qint64 id, qint64 serialno, const QString &idOwn,
                 bool ownNumbering)
{
    XB_TRY(images.go(recno));
    store::RecordWriter w(images);
    w.number("obj_link", double(id)).number("obj_linksn", double(serialno));
    if (ownNumbering) w.text("obj_link_o", idOwn);
    return w.replace();
}

// Empties the fields of both numberings, so linkText says "Not Linked" whichever is in use.
Status clearLink(Table &images, std::uint32_t recno)
{
    XB_TRY(images.go(recno));
    return store::RecordWriter(images)
        .null("obj_link")
        .null("obj_linksn")
        .text("obj_link_o", QString())
        .replace();
}

// Reads the current row. With own numbering the text field alone decides; otherwise both number
// fields must be filled, and one that cannot be read counts as empty.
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

// Grouped by ending and then by name: a.png, b.jpg and c.JPG come out as b.jpg, c.JPG, a.png. No
// name ends in two of the four endings, so no file is listed twice. Subfolders are not entered.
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

// A table that is missing or cannot be opened is passed over, but an error while walking an open
// one ends the whole call. Paths are listed whether or not their files exist.
Result<std::vector<PictureLink>> pictureLinks(const std::filesystem::path &folder)
{
    using Kind = PictureLink::Kind;
    std::vector<PictureLink> out;
    // A null field name marks the object table, whose six numbered fields are read in the loop
    // below.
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

// Keeps a message box to a readable height: 15 names give the first 12 and "... and 3 more".
QString shortList(const QStringList &names)
{
    constexpr int kShown = 12;
    QString list = names.mid(0, kShown).join(QLatin1Char('\n'));
    if (names.size() > kShown) list += QStringLiteral("\n... and %1 more").arg(names.size() - kShown);
    return list;
}

// Returns the number of rows added, 0 when nothing is found or the user declines. It can be lower
// than the number in the question, because paths that are too long are left out. If adding fails,
// the rows added before it are not taken back here.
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

// The second value says that the file is missing; the first is then the caller's previous mark,
// handed back unchanged. A file of exactly kLargeImageBytes is not yet large.
ImageCheck checkImage(const QString &path, int previous)
{
    if (path.trimmed().isEmpty()) return {0, false};
    const QFileInfo f(path.trimmed());
    if (!f.exists()) return {previous, true};
    return {f.size() > kLargeImageBytes ? 1 : 0, false};
}

// The company's flag chooses between the 2048 limit and none; the 1024 limit does not come from
// here.
Limit objectLimit(appraisals::OpenAppraisal &open)
{
    return store::firstRecordFlag(open.table("company"), "img_prmpt") ? Limit::Width2048 : Limit::None;
}

QString pictureFolder(appraisals::OpenAppraisal &open)
{
    return startFolder(store::firstRecordText(open.table("preferences"), "img_loc"));
}

// Unlike pictureFolder, an unusable setting leads to the appraisal's own "pictures" folder and not
// to the home folder, since this is a place to store into. Nothing is created here; storeInto
// makes the folder when it is needed. The originals stay with the appraisal whatever the setting
// says.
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

}  // namespace images
