// The picture tools: the object picture viewer, picture links, the Image Mgr
// page, and the menu's relink, copy and index-sheet forms.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "platform/ui.h"
#include "shell/appraisalhooks.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRubberBand;
class QScrollArea;
class QSpinBox;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace shell {
class CommandRegistry;
}

namespace images {

class ObjectImagesPage;

// The actions of an object picture slot, shared by the Objects page and Image Mgr.
// Opens the picture in the user's picture program.
void editSlotPicture(appraisals::OpenAppraisal &open, int slot, platform::Ui &ui);
// A quarter turn clockwise; true when the picture changed.
bool rotateSlotPicture(appraisals::OpenAppraisal &open, int slot, platform::Ui &ui);
// "View Images for Object ..." caption for the current object.
QString viewerCaption(appraisals::OpenAppraisal &open);

// The current object's six pictures, larger: previous and next (1..6, round),
// zoom, turn, crop and resize. One viewer at a time.
class ObjectPictureViewer : public QDialog {
    Q_OBJECT
public:
    // Opens the viewer on slot n (or brings the open one forward on it).
    static ObjectPictureViewer *showFor(appraisals::OpenAppraisal &open, platform::Ui &ui, int slot,
                                        QWidget *parent);
    static ObjectPictureViewer *current();
    ObjectPictureViewer(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    void showSlot(int slot);
    int slot() const { return slot_; }
    QString label() const;
    void next();
    void previous();
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    double zoom() const { return zoom_; }
    // The crop selection in picture pixels (for the buttons and for tests).
    void setSelection(QRect pictureArea);
    QRect selection() const { return selection_; }

signals:
    void pictureChanged();  // turned, cropped or resized: previews reload

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void render();
    void rotate();
    void crop();
    void resizePicture();
    QString path() const;
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    int slot_ = 1;
    double zoom_ = 0;  // 0: fit to the window
    QSize full_;       // the picture's own size, as shown (EXIF applied)
    QRect selection_;
    QPoint dragFrom_;
    QLabel *number_;
    QLabel *picture_;
    QLabel *caption_;
    QScrollArea *scroll_;
    QRubberBand *band_;
    QPushButton *cropButton_;
};

// "Image Links": each picture path of the current object with "File OK" or
// "File Not Found"; a "File Not Found" button attaches the picture again.
class ImageLinksForm : public QDialog {
    Q_OBJECT
public:
    ImageLinksForm(appraisals::OpenAppraisal &open, std::function<void(int)> attach,
                   QWidget *parent = nullptr);
    QPushButton *status(int slot) const { return status_[slot - 1]; }
    void refresh();

private:
    appraisals::OpenAppraisal &open_;
    std::function<void(int)> attach_;
    QLineEdit *paths_[6] = {};
    QPushButton *status_[6] = {};
};

// The workspace's "Image Mgr" page: the objects, and the highlighted object's six pictures.
class ImageManagerPage : public QWidget {
    Q_OBJECT
public:
    ImageManagerPage(appraisals::OpenAppraisal &open, platform::Ui &ui, const QString &appraiser,
                     QWidget *parent = nullptr);
    void reload();
    QTableWidget *list() const { return list_; }
    ObjectImagesPage *pictures() const { return pictures_; }

signals:
    void changed();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void moveTo(int row);
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTableWidget *list_;
    ObjectImagesPage *pictures_;
};

// "Browse Appraisal Images": the more pictures in a grid with their preview;
// the caption is edited in the grid.
class BrowseImagesForm : public QDialog {
    Q_OBJECT
public:
    BrowseImagesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    void step(int how);  // -2 top, -1 previous, 1 next (round to the first), 2 bottom

private:
    void showCurrent();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTableWidget *grid_;
    class PictureSlot *preview_;
};

// The menu's forms.
class RelinkImagesForm : public QDialog {
    Q_OBJECT
public:
    RelinkImagesForm(appraisals::OpenAppraisal &open, const std::filesystem::path &root, platform::Ui &ui,
                     QWidget *parent = nullptr);
    void setFolder(const QString &folder);
    void go();

private:
    appraisals::OpenAppraisal &open_;
    std::filesystem::path root_;
    platform::Ui &ui_;
    QLineEdit *folder_;
};

class CopyImagesForm : public QDialog {
    Q_OBJECT
public:
    CopyImagesForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    void setFolder(const QString &folder);
    void copy();

private:
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QLineEdit *folder_;
};

class CopyFolderForm : public QDialog {
    Q_OBJECT
public:
    CopyFolderForm(platform::Ui &ui, const QString &start, QWidget *parent = nullptr);
    void setFolders(const QString &source, const QString &target);
    void copy();

private:
    platform::Ui &ui_;
    QLineEdit *source_;
    QLineEdit *target_;
};

class IndexSheetsForm : public QDialog {
    Q_OBJECT
public:
    IndexSheetsForm(const std::filesystem::path &root, const QString &appraiser, platform::Ui &ui,
                    QWidget *parent = nullptr);
    QSpinBox *start() const { return start_; }
    QSpinBox *count() const { return count_; }
    QLineEdit *name() const { return name_; }
    void print();

private:
    std::filesystem::path root_;
    platform::Ui &ui_;
    QSpinBox *start_;
    QLineEdit *name_;
    QSpinBox *count_;
};

// The menu commands copyimages, changeimagespath, copyfiles, picture_index_sheets.
// The program's appraisal hooks (root, ui, parent, clock, the current
// appraisal) and this subsystem's own.
struct ImageHooks : shell::AppraisalHooks {
    std::function<void()> changed;  // the pages re-read the pictures
};
void addImageCommands(shell::CommandRegistry &commands, const ImageHooks &hooks);

}  // namespace images
