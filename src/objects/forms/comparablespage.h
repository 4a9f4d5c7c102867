// The Comparables sub-page of the Objects page: the current object's
// comparables in a grid, the picture of the selected one, its description
// editor, attached document and copying to another object.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QWidget>
#include <optional>

#include "platform/ui.h"
#include "xbase/error.h"

class QPushButton;
class QTableWidget;
class QLabel;
namespace appraisals {
class OpenAppraisal;
}
namespace images {
class PictureSlot;
}
namespace xbase {
class Table;
}

namespace objects {

// The object list a comparable is copied to (by id, or by own number with own
// numbering): the chosen object's serial number, or nothing when cancelled.
// `note`, when given, stands above the list.
std::optional<qint64> pickObject(xbase::Table &object, bool ownNumbering, const QString &title,
                                 const QString &note, QWidget *parent);

// A text box that refuses a paste taking the text past its limit.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    LimitedTextEdit(platform::Ui &ui, QWidget *parent = nullptr) : QPlainTextEdit(parent), ui_(ui) {}
    // The paste of `text`, as Ctrl+V would do it: false when refused (the message shown).
    bool pasteText(const QString &text);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    platform::Ui &ui_;
};

// "Edit Comparable Description".
class ComparableDescriptionDialog : public QDialog {
    Q_OBJECT
public:
    ComparableDescriptionDialog(const QString &text, platform::Ui &ui, QWidget *parent = nullptr);
    QString text() const { return edit_->toPlainText(); }
    LimitedTextEdit *editor() const { return edit_; }

private:
    LimitedTextEdit *edit_;
};

class ComparablesPage : public QWidget {
    Q_OBJECT
public:
    ComparablesPage(appraisals::OpenAppraisal &open, platform::Ui &ui, const QString &appraiser,
                    bool ownNumbering, QWidget *parent = nullptr);
    void load();         // the current object's comparables
    void reloadLater();  // load, once the event that changed a cell is over
    void setEditable(bool on);
    QTableWidget *grid() const { return grid_; }
    std::uint32_t currentRecord() const;

    void add();
    void removeCurrent();
    void copyToObject();
    void editDescription(int row);
    void attachDocument();
    void deleteDocument();
    void attachPicture(const QString &path);  // checked as a chosen picture is
    void deletePicture();

signals:
    void changed();  // comparables added or removed: the caption counts again

private:
    void showPicture();
    void write(int row, int column);
    void failed(const xbase::Error &e);
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QString appraiser_;
    bool ownNumbering_;
    bool editable_ = false;
    bool loading_ = false;
    bool reloadPending_ = false;  // a load waits for the grid's editor to close
    QTableWidget *grid_ = nullptr;
    images::PictureSlot *picture_ = nullptr;
    QLabel *document_ = nullptr;
    std::vector<QPushButton *> buttons_;
};

}  // namespace objects
