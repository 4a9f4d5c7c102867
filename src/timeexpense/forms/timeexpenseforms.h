// The time and expense windows: "Time Entry" (also made from the timer),
// "Timer", "Expense Entry", the category and type lists, the browse grids and
// the two report dialogs.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/forms/recordbar.h"
#include "platform/ui.h"
#include "shell/appraisalhooks.h"
#include "timeexpense/timeexpense.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace shell {
class CommandRegistry;
}
namespace xbase {
class Table;
}

namespace platform {
class DateBox;
}

namespace timeexpense {

struct TimeExpenseHooks : shell::AppraisalHooks {
    std::function<store::Money()> clientRate;  // the hourly rate of the open appraisal's client
};

// "Time Entry": a record editor over the time table. Nothing is written until
// "Save"; closing the window while adding drops the new entry.
class TimeEntryForm : public QDialog {
    Q_OBJECT
public:
    struct FromTimer {
        Hours duration;
        QDate day;  // the day the timer was started
    };
    TimeEntryForm(xbase::Table &time, const TimeExpenseHooks &hooks, std::optional<FromTimer> timer = {},
                  QWidget *parent = nullptr);

    QPushButton *button(const QString &name) const;
    QComboBox *appraisalBox() const { return appraisal_; }
    QLineEdit *descriptionBox() const { return desc_; }
    QLineEdit *hoursBox() const { return hours_; }
    QLineEdit *rateBox() const { return rate_; }
    QLabel *extendedLabel() const { return extended_; }
    bool editing() const { return state_ != State::Browse; }
    const TimeEntry &entry() const { return entry_; }

    void addNew();
    bool save();
    void edit();
    void remove();
    void move(int how);  // -2 first, -1 previous, 1 next, 2 last

    void reject() override;

private:
    enum class State { Browse, Adding, Editing };
    void reload(std::uint32_t keep = 0);
    void showAt(int index);
    void commitWidgets();
    void setState(State s);
    void updateExtended();

    xbase::Table &time_;
    TimeExpenseHooks hooks_;
    std::optional<FromTimer> timer_;
    std::vector<TimeEntry> rows_;
    int index_ = -1;
    TimeEntry entry_;
    State state_ = State::Browse;
    QLabel *id_ = nullptr;
    QComboBox *appraisal_ = nullptr;
    platform::DateBox *date_ = nullptr;
    QLineEdit *desc_ = nullptr, *hours_ = nullptr, *rate_ = nullptr;
    QLabel *extended_ = nullptr;
    QCheckBox *billable_ = nullptr;
    platform::RecordBar bar_{this};
};

// "Timer": a stopwatch beside the workspace. Closing it (or the program) while
// it runs offers to record the time first.
class TimerWindow : public QDialog {
    Q_OBJECT
public:
    // The time table is opened only while an entry is made: the timer may stay
    // open for hours without holding it.
    using TableOpener = std::function<std::unique_ptr<xbase::Table>()>;
    TimerWindow(TableOpener openTime, const TimeExpenseHooks &hooks, QWidget *parent = nullptr);
    Stopwatch &stopwatch() { return watch_; }
    QPushButton *startButton() const { return start_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *createButton() const { return create_; }
    QLabel *reading() const { return reading_; }
    // "Create Time Entry": the entry form with the timer's hours; true when saved.
    bool createEntry();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void tick();
    TableOpener openTime_;
    TimeExpenseHooks hooks_;
    Stopwatch watch_;
    QLabel *reading_ = nullptr;
    QPushButton *start_ = nullptr, *reset_ = nullptr, *create_ = nullptr;
    QTimer *ticker_ = nullptr;
};

// "Expense Entry": a record editor over the expense table with Save and Revert
// while adding or editing; nothing is written until "Save".
class ExpenseForm : public QDialog {
    Q_OBJECT
public:
    ExpenseForm(xbase::Table &expense, xbase::Table &categories, xbase::Table &types,
                const TimeExpenseHooks &hooks, QWidget *parent = nullptr);
    QPushButton *button(const QString &name) const;
    QLineEdit *amountBox() const { return amount_; }
    QComboBox *categoryBox() const { return category_; }
    QPlainTextEdit *descriptionBox() const { return description_; }
    const Expense &expense() const { return entry_; }
    bool editing() const { return editing_; }
    void addNew();
    bool save();
    void revert();
    void remove();
    void move(int how);
    // The single-expense sheet of the expense shown.
    void print();
    void reject() override;

private:
    void reload(std::uint32_t keep = 0);
    void showAt(int index);
    void commitWidgets();
    void setEditing(bool on);

    xbase::Table &expense_, &categories_, &types_;
    TimeExpenseHooks hooks_;
    std::vector<Expense> rows_;
    int index_ = -1;
    Expense entry_;
    bool editing_ = false;
    QLabel *id_ = nullptr;
    QLineEdit *employee_ = nullptr, *purpose_ = nullptr, *amount_ = nullptr, *advance_ = nullptr,
              *method_ = nullptr;
    QComboBox *appraisal_ = nullptr, *category_ = nullptr, *type_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    platform::DateBox *purchased_ = nullptr, *submitted_ = nullptr;
    platform::RecordBar bar_{this};
};

// "Expense Category Maintenance" / "Expense Type Maintenance".
class ExpenseListForm : public QDialog {
    Q_OBJECT
public:
    ExpenseListForm(xbase::Table &list, ExpenseList which, platform::Ui &ui, QWidget *parent = nullptr);
    QLineEdit *codeBox() const { return code_; }
    QLineEdit *descBox() const { return desc_; }
    QPushButton *button(const QString &name) const;
    void addNew();
    bool save();
    void remove();

private:
    void reload(std::uint32_t keep = 0);
    void showAt(int index);
    void setEditing(bool on);
    xbase::Table &list_;
    ExpenseList which_;
    platform::Ui &ui_;
    std::vector<ListEntry> rows_;
    int index_ = -1;
    ListEntry entry_;
    bool editing_ = false;
    QLineEdit *code_ = nullptr, *desc_ = nullptr;
    platform::RecordBar bar_{this};
};

// "Time Entry Report-Enter Date Range" and "Expense Report-Enter Date Range".
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    DateRangeDialog(bool timeReport, const QDate &today, QWidget *parent = nullptr);
    platform::DateBox *startBox() const { return start_; }
    platform::DateBox *endBox() const { return end_; }
    QCheckBox *nonBillableBox() const { return nonBillable_; }

private:
    platform::DateBox *start_ = nullptr, *end_ = nullptr;
    QCheckBox *nonBillable_ = nullptr;
};

// time, timer, expense, expcat, exptype, selecttimereport, selectexpensereport.
void addTimeExpenseCommands(shell::CommandRegistry &commands, const TimeExpenseHooks &hooks);

}  // namespace timeexpense
