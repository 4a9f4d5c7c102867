// The picture panes: a picture slot (preview, drop target), the object's six
// pictures, and the appraisal's "more" and addendum pictures.
#pragma once

#include <QDate>
#include <QLabel>
#include <QWidget>
#include <functional>

#include "images/pictures.h"
#include "platform/ui.h"
#include "reportengine/document.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace images {

// One picture: its preview, or a drop-here placeholder, or the missing notice.
class PictureSlot : public QLabel {
    Q_OBJECT
public:
    explicit PictureSlot(QSize size, QWidget *parent = nullptr);
    void showPicture(const QString &path, const QString &caption);
    QString path() const { return path_; }
    bool missing() const { return missing_; }
    void setDropsAllowed(bool on) { setAcceptDrops(on); }
    // What a slot whose file is gone says (the button it names differs by page).
    void setMissingText(const QString &text) { missingText_ = text; }
    // Files dropped on the slot (the drop event's local files): true when one was taken.
    bool dropFiles(const QStringList &files);

signals:
    void dropped(const QString &path);
    void clicked();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QSize box_;
    QString path_;
    QString missingText_ = kMissing;
    bool missing_ = false;
};

// The six pictures of the current object, three to a page.
class ObjectImagesPage : public QWidget {
    Q_OBJECT
public:
    // Paged: three at a time (the Objects page); AllSix: all six, smaller, with
    // the captions edited in place (Image Mgr).
    enum class Arrangement { Paged, AllSix };
    ObjectImagesPage(appraisals::OpenAppraisal &open, platform::Ui &ui, const QString &appraiser,
                     QWidget *parent = nullptr, Arrangement arrangement = Arrangement::Paged);
    void load();  // the current object's pictures
    void setEditable(bool on);
    PictureSlot *slot(int n) const { return slots_[n - 1]; }
    // The actions of slot n, for the buttons and for tests.
    void attach(int n);
    void attachPath(int n, const QString &path);  // a chosen or dropped file, after the checks
    void remove(int n);
    void swap(int a, int b);
    void editCaption(int n);
    void spellCaption(int n);  // the caption's spelling, checked and stored
    void edit(int n);          // in the user's picture program
    void rotate(int n);        // a quarter clockwise
    void viewLinks();
    void view(int n);  // the enlarged viewer

signals:
    void changed();  // a path or caption changed: the other panes refresh

private:
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QString appraiser_;
    Arrangement arrangement_;
    QStackedWidget *pages_ = nullptr;
    PictureSlot *slots_[6] = {};
    QLabel *captions_[6] = {};
    QLineEdit *captionEdits_[6] = {};
    QLabel *large_[6] = {};
    std::vector<QPushButton *> buttons_;
};

// The appraisal's "more" pictures (appraisalimages) or addendum pictures
// (addendumimages): a list, the picture, its caption and its link to an object.
class MoreImagesPage : public QWidget {
    Q_OBJECT
public:
    MoreImagesPage(appraisals::OpenAppraisal &open, const char *table, platform::Ui &ui,
                   const QString &appraiser, QWidget *parent = nullptr);
    void reload(std::uint32_t select = 0);
    QTableWidget *list() const { return list_; }
    void addNew();
    void bulkLoad();
    void linkToObject();
    void clearLinkOfCurrent();
    void deleteCurrent();
    // The more-images report of a report date, which the reports make: the
    // page's composer gives it, and its button shows once it is there.
    using Report = std::function<xbase::Result<reports::Document>(const QDate &)>;
    void setReport(Report report);

private:
    xbase::Table *table() const;
    std::uint32_t currentRecno() const;
    void showCurrent();
    Report report_;
    QPushButton *reportButton_ = nullptr;
    appraisals::OpenAppraisal &open_;
    std::string tableName_;
    bool addendum_;
    platform::Ui &ui_;
    QString appraiser_;
    QTableWidget *list_;
    PictureSlot *picture_;
    QPlainTextEdit *caption_;
    QLabel *link_;
};

}  // namespace images
