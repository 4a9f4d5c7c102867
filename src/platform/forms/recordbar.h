// The record button bar of the forms that edit one table's records a row at
// a time (time entries, expenses and their lists, prospects): named buttons,
// each with the part it plays, enabled as browsing or editing allows. One
// set of rules for every such form, where each had its own copy.
#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace platform {

class RecordBar {
public:
    enum class Role {
        OnRecord,  // acts on the record shown (moving, editing, deleting, printing…): browsing, with records
        WhileBrowsing,  // needs no record (a new one, a search, closing): browsing only
        Save,           // writes the record being added or edited: editing only
        AddOrSave,      // "Add" that reads "Save" while editing: always
        EditOrRevert,   // "Edit" that reads "Revert" while editing: editing, or browsing with records
    };
    explicit RecordBar(QWidget *owner) : owner_(owner) {}

    QPushButton *add(QHBoxLayout *row, const QString &name, const QString &text, Role role,
                     const QString &tip = {});
    // First, Previous, Next and Last, each moving by `move` (-2 first, -1 previous, 1 next, 2 last).
    void addNavigation(QHBoxLayout *row, const std::function<void(int)> &move,
                       const std::vector<QString> &tips = {});
    QPushButton *button(const QString &name) const;
    const std::vector<std::pair<QString, QPushButton *>> &buttons() const { return buttons_; }
    // Every button as the state allows; any: there are records to act on.
    void setEditing(bool editing, bool any);

    // The row a move goes to among count rows: Next past the last is the first,
    // Previous before the first the last; -1 when there are none.
    static int moveIndex(int index, int count, int how);

private:
    struct Entry {
        QPushButton *button;
        Role role;
        QString text;
    };
    QWidget *owner_;
    std::vector<std::pair<QString, QPushButton *>> buttons_;
    std::vector<Entry> entries_;
};

}  // namespace platform
