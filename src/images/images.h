// Pictures of an appraisal. The program keeps the full path of each picture and
// checks the file each time it shows one. A picture attached from outside the
// appraisal's picture folder may be copied in (the user is asked when the
// company's setting says so), so that it goes wherever the appraisal goes.
// Paths written by Windows installations ("C:\...") are kept as they are and
// show as missing until relinked.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace appraisals {
class OpenAppraisal;
}

namespace images {

inline constexpr int kMaxPathLength = 254;
inline const QString kPathTooLong =
    QStringLiteral("The path and file name for this image is greater that 254 characters. Cannot attach");
inline const QString kCancelled = QStringLiteral("Image Add Cancelled....");
inline const QString kMissing = QStringLiteral(
    "There is an image linked but the image file cannot be found on your system.  Click on the View Links "
    "button below "
    "to correct.");

// Image Mgr says it with the name of its Add button.
inline const QString kMissingAddPicture = QStringLiteral(
    "There is an image linked but the image file cannot be found on your system.  Click on the Add Picture "
    "button below to "
    "correct.");

// The file name part of a stored path, whichever separator it uses.
QString fileNamePart(const QString &path);
// True when the stored path names an existing file here.
bool pictureExists(const QString &path);

// The size question: none, above 1024 wide (appraiser pictures), above 2048 wide.
enum class Limit { None, Width1024, Width2048 };

// Where an appraisal keeps its pictures, and whether a picture attached from
// elsewhere is offered a copy there.
struct PictureHome {
    QString folder;
    bool offerCopy = false;
    // Where the originals of reduced copies are kept (the appraisal's
    // originals folder); empty: no reduced copy is offered.
    QString originals;
    bool reduceAlways = false;  // an oversized picture is reduced without asking
};

// Whether the file is a picture the program can show, by its content whatever
// its name says: a JPEG, PNG, TIFF, BMP, GIF or WebP picture whose header gives
// its size, or an enhanced metafile.
bool readablePicture(const QString &path);
// The size a picture's header gives (before any EXIF turn); nothing when the
// file is none of those pictures (an enhanced metafile has no size here).
std::optional<QSize> pictureSize(const QString &path);
// The file copied into the folder (made when missing) under its own name, or
// name-2, name-3… when another file has it; a file there with the same bytes
// is used as it is. The copy's path.
xbase::Result<QString> copyInto(const QString &path, const QString &folder);
// The bytes stored the same way under fileName (written beside and renamed: a
// half-written picture never carries the name). The stored file's path.
xbase::Result<QString> storeInto(const QString &folder, const QString &fileName, const QByteArray &bytes);
// Whether a stored path lies in the folder (the folder itself, not below it).
bool inFolder(const QString &path, const QString &folder);
// The size question's text for a picture of this size (canReduce: it offers
// the reduced copy too).
QString sizeQuestion(QSize size, Limit limit, bool canReduce = false);
// Picture files that may be dropped on a preview (extension, any case).
bool isPictureFile(const QString &path);
// The first of the dropped files, when it is a picture; other drops do nothing.
std::optional<QString> firstDroppedPicture(const QStringList &paths);

// The folder the picture dialog opens first: the appraisal's picture folder, or
// the home folder when it is empty or gone.
QString startFolder(const QString &imgLoc);

// ---- object slots 1..6 (image1..image6 and their captions image1c..image6c)
xbase::Status setObjectImage(xbase::Table &object, int slot, const QString &path);
xbase::Status clearObjectImage(xbase::Table &object, int slot);  // the caption stays
xbase::Status setCaption(xbase::Table &object, int slot, const QString &caption);
xbase::Status swapImages(xbase::Table &object, int a, int b);  // paths and captions

// ---- appraisal-level ("more") and addendum pictures: appraisalimages / addendumimages
xbase::Result<std::uint32_t> addImage(xbase::Table &images, const QString &appId, const QString &path);
// Links the picture to an object: its id, its serial number, and with own numbering its own id.
xbase::Status linkImage(xbase::Table &images, std::uint32_t recno, qint64 id, qint64 serialno,
                        const QString &idOwn, bool ownNumbering);
xbase::Status clearLink(xbase::Table &images, std::uint32_t recno);  // "Not Linked"
// The link shown in the list: the own id or the id, "Not Linked" when none.
QString linkText(xbase::Table &images, bool ownNumbering);
// Every picture of a folder (*.jpg, *.jpeg, *.bmp, *.png in that order, any
// case, not below), after the question; the number loaded.
xbase::Result<int> bulkLoad(xbase::Table &images, const QString &folder, const QString &appId,
                            platform::Ui &ui);
QStringList picturesInFolder(const QString &folder);

// Every picture an appraisal's tables link: the six object slots, then the
// comparables', the more and the addendum pictures; live records in record
// order; a table that is not there or does not open is passed over.
struct PictureLink {
    enum class Kind { Object, Comparable, More, Addendum } kind = Kind::Object;
    qint64 id = 0;  // the record's id
    QString idOwn;  // the object's own number (objects only)
    QString path;   // as stored, trimmed; never empty
};
xbase::Result<std::vector<PictureLink>> pictureLinks(const std::filesystem::path &appraisalFolder);

// Names listed in a message: twelve at most, one a line, then how many more.
QString shortList(const QStringList &names);

// One image of the current object: the large-image flag (over 500,000 bytes)
// and whether its file is missing (the flag then stays as it was).
struct ImageCheck {
    int large = 0;
    bool missing = false;
};
inline constexpr qint64 kLargeImageBytes = 500000;
ImageCheck checkImage(const QString &path, int previous);
inline const QString kImageMissing = QStringLiteral(
    "There is an image linked but the image file cannot be found on your system. Open the Images tab and "
    "click the "
    "View Links button to correct.");

// The size limit of pictures attached to objects and comparables, and the
// folder the picture dialog starts in.
Limit objectLimit(appraisals::OpenAppraisal &open);
QString pictureFolder(appraisals::OpenAppraisal &open);
// The appraisal's picture folder (its own "pictures" folder when the one set up
// is not there) and whether pictures from elsewhere are offered a copy there.
PictureHome pictureHome(appraisals::OpenAppraisal &open);
}  // namespace images
