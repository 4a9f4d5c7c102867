// The Attachments page: files kept inside the appraisal.
#pragma once

#include <optional>

#include <QWidget>
#include <vector>

#include "images/attachments.h"
#include "platform/ui.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace images {

class AttachPage : public QWidget {
    Q_OBJECT
public:
    AttachPage(xbase::Table *attach, platform::Ui &ui, QString startFolder, QWidget *parent = nullptr);
    // The attachments of one object (the object page's sub-page): only its
    // rows, new ones given its serial number; none before an object exists.
    void setOwner(std::optional<qint64> serialno);
    void setObjectTexts();  // the object page's notes and messages
    QTableWidget *grid() const { return grid_; }
    void addNew();
    void reload(std::uint32_t select = 0);

private:
    void go(int row);
    void setEditing(bool editing);
    void failed(const xbase::Error &e);

    xbase::Table *attach_;
    platform::Ui &ui_;
    QString startFolder_;
    std::vector<Attachment> rows_;
    int row_ = -1;
    QTableWidget *grid_;
    QLineEdit *description_;
    QPushButton *save_;
    std::vector<QPushButton *> others_;
    std::optional<qint64> owner_;
    bool ownerMode_ = false;
    QLabel *notes_ = nullptr;
};

}  // namespace images
