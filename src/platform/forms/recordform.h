// A record editor over one table: fields bound to controls, the navigation
// buttons, Add New / Edit / Save / Delete with the confirmation, and Browse.
// The library editors are this form with their fields, texts and extras;
// any form that edits the records of one table may be.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/ui.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xbase {
class Table;
}
namespace store {
class RecordWriter;
}

namespace platform {

class RecordForm : public QDialog {
    Q_OBJECT
public:
    struct Field {
        enum class Kind { Line, Text, Choice, Stamp, Check };
        const char *name;
        QString label;
        Kind kind = Kind::Line;
        int maxLength = 0;
    };
    struct Texts {
        QString title, note;
        bool wrap = true;                 // Next on the last goes to the first (else the notices)
        QString firstNotice, lastNotice;  // when not wrapping
        QString deleteQuestion, deleteTitle, deletedNotice;
        QString browseTitle;
        std::vector<std::pair<const char *, QString>> browseColumns;  // field, header
        QStringList navCaptions = {QStringLiteral("First"), QStringLiteral("Previous"),
                                   QStringLiteral("Next"), QStringLiteral("Last")};
    };
    RecordForm(xbase::Table &table, const char *order, std::vector<Field> fields, Texts texts,
               platform::Ui &ui, QWidget *parent = nullptr);
    ~RecordForm() override;

    // The actions of the buttons (and of tests).
    void first();
    void previous();
    void next();
    void last();
    void addNew();
    void edit();
    bool save();
    void remove();
    void browse();
    // Called with the browse list once it is laid out, before it is shown (tests work it from here).
    std::function<void(QDialog &)> browseShown;
    // The browse list's column widths in pixels (the last stretches), and a long
    // text shown, and edited, under it for the row selected.
    void setBrowseLayout(std::vector<int> widths, const char *textField = nullptr,
                         const QString &textCaption = {})
    {
        browseWidths_ = std::move(widths);
        browseText_ = textField;
        browseTextCaption_ = textCaption;
    }
    bool editing() const { return editing_; }
    void setChoices(const char *field, const QStringList &choices);
    QWidget *control(const char *field) const;
    QPushButton *button(const QString &caption) const;
    xbase::Table &table() const { return t_; }
    void showCurrent();  // reads the current record into the controls

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    // Hooks: a record was shown; a record is about to be written; a new record was appended.
    virtual void shown() {}
    virtual void writing(store::RecordWriter &) {}
    virtual void appended() {}
    virtual void stateChanged(bool /*editing*/) {}
    virtual void moved() {}  // the user went to another record
    // Where subclasses put their own controls and buttons.
    QVBoxLayout *side() const { return side_; }
    QHBoxLayout *extraButtons() const { return extra_; }
    QGridLayout *fieldsGrid() const { return grid_; }
    // A button disabled while adding or editing.
    QPushButton *addBrowseButton(const QString &caption, std::function<void()> action);
    void setEditing(bool on);
    // A filter the form's navigation, Edit and Delete follow (nothing to act on
    // when it shows nothing); empty takes it off. Taken off when the form goes.
    void setRecordFilter(std::function<bool(xbase::Table &)> filter);
    platform::Ui &ui_;

private:
    std::vector<int> browseWidths_;
    const char *browseText_ = nullptr;
    QString browseTextCaption_;
    void move(int how);
    bool onShownRecord();
    xbase::Table &t_;
    std::string order_;
    std::vector<Field> fields_;
    Texts texts_;
    std::vector<QWidget *> controls_;
    std::vector<QPushButton *> browseButtons_;
    QPushButton *save_;
    QPushButton *editButton_ = nullptr, *deleteButton_ = nullptr;
    bool editing_ = false;
    bool filtered_ = false;
    QGridLayout *grid_;
    QVBoxLayout *side_;
    QHBoxLayout *extra_;
};

}  // namespace platform
