// Picture management: edits written safely, relinking and copying an
// appraisal's pictures, copying a folder, counting pictures, and handing a
// file to the desktop.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}

namespace images {

// ---- edits of a picture file. Each writes a new file beside the picture and
// renames it into place only when the whole write succeeded: a failure leaves
// the original as it was, byte for byte. The picture is read as it is shown
// (its EXIF orientation applied).

// A quarter turn clockwise, saved PNG-encoded under the same name and extension.
xbase::Status rotatePicture(const QString &path);
// The part of the picture inside the area (picture pixels), in the file's own format.
xbase::Status cropPicture(const QString &path, QRect area);
// Scaled down to fit the box (never up), in the file's own format.
xbase::Status resizePicture(const QString &path, QSize box);

// Tests simulate a failure after the new file is written and before the
// rename: the hook returns false to make the write fail. Empty: no hook.
void setPictureWriteHook(std::function<bool(const QString &tempPath)> hook);

// Messages of the edit buttons (slot empty, file missing).
inline const QString kNoImageToRotate = QStringLiteral("No image file attached to rotate");
inline const QString kRotateNotFound = QStringLiteral("Image file to rotate not found");
inline const QString kNoImageToEdit = QStringLiteral("No image to edit.....");
inline const QString kEditNotFound =
    QStringLiteral("Cannot find this image file on your computer, re-add the image...");

// ---- relinking an appraisal's pictures to the folder they were moved to.
// Object, comparable, more and addendum pictures: a path whose file name is in
// the new folder becomes that folder + the name (the name as the folder spells
// it when only the case differs: pictures moved over from Windows); every
// other path is kept and reported.
struct FolderChange {
    QString id;        // the object's id, or the picture record's id
    QString loc;       // the object's slot "1".."6", or "NA"
    QString filename;  // the stored path's file name
    QString message;   // " Object image file not found in new folder", ...
};
struct RelinkResult {
    int relinked = 0;
    std::vector<FolderChange> notFound;
};
xbase::Result<RelinkResult> relinkImages(appraisals::OpenAppraisal &open, const QString &folder,
                                         platform::Ui &ui);

// ---- copying the object pictures of an appraisal into a new folder and
// pointing the objects at the copies. A missing file, or a name the target
// already holds, leaves that slot as it was.
struct CopyImagesResult {
    int copied = 0;
    int missing = 0;
    int existing = 0;
    int failed = 0;  // a copy the file system refused (the slot kept its path)
};
xbase::Result<CopyImagesResult> copyImages(appraisals::OpenAppraisal &open, const QString &target,
                                           platform::Ui &ui);

// ---- copying a whole folder into another: the source folder, with everything
// below it, becomes a folder of the target. A target inside the source (or the
// source itself) is refused: the copy would copy itself. Files the target
// already holds are kept, never overwritten; links are not followed.
struct CopyFolderResult {
    int files = 0;
    int folders = 0;
    int kept = 0;     // already in the target, left as they were
    int skipped = 0;  // links and special files
};
xbase::Result<CopyFolderResult> copyFolder(const QString &source, const QString &target);
// A chosen folder without its trailing separator.
QString withoutTrailingSeparator(const QString &folder);

// ---- the number of attached pictures: objects with image 1, 2 and 3, plus the
// more and addendum pictures with a path.
int countAllImages(appraisals::OpenAppraisal &open);

// ---- handing a file to the desktop. Only pictures, documents and media files
// are opened; a program or script, by name or by content, is refused.
bool isOpenableFile(const QString &path);
// True when the desktop took it; otherwise a message says why.
bool openWithDesktop(const QString &path, platform::Ui &ui);

// ---- media files of objects (`video`)
bool isMediaFile(const QString &path);
QStringList mediaFilters();

}  // namespace images
