// A date box: typed as MM/DD/YYYY (the separators may be left out: "10022026"
// becomes 10/02/2026 and the focus moves on), or picked from a calendar that
// opens at the box's date or today. It may be empty, and an empty box is an
// empty date, never a date of 1900. Text that is no date is said, not stored.
#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace platform {

class DateBox : public QWidget {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);
    // An invalid QDate: empty.
    QDate date() const { return date_; }
    void setDate(const QDate &date);
    // Whether the box may be left empty (true by default); a box that may not
    // keeps its last date when cleared.
    void setAllowEmpty(bool allow) { allowEmpty_ = allow; }
    QLineEdit *lineEdit() const { return edit_; }
    // Opens the calendar (also Alt+Down and F4 in the box).
    void showCalendar();

signals:
    void dateChanged(const QDate &date);
    // The user left the box or pressed Enter (after a typed date is taken).
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The typed text taken: true when it is a date (or empty where allowed).
    bool take();
    void choose(const QDate &date);
    QLineEdit *edit_;
    QToolButton *button_;
    QDate date_;
    QString shown_;  // the text of the date taken last
    bool allowEmpty_ = true;
};

}  // namespace platform
