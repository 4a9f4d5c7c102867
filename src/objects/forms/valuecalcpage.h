// The Objects page's "Value Calc" tab: whether the object's value is the sum
// of its value calculation lines, and the lines (description, type, value).
#pragma once

#include <QWidget>

#include "xbase/error.h"

class QCheckBox;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Ui;
}

namespace objects {

class ObjectEditor;

class ValueCalcPage : public QWidget {
    Q_OBJECT
public:
    ValueCalcPage(appraisals::OpenAppraisal &open, ObjectEditor &editor, platform::Ui &ui,
                  QWidget *parent = nullptr);
    // The current object's value calculation lines.
    void fill();
    // Whether the current object's value is calculated from them.
    void showUse(bool on);
    // The boxes as the object's state allows: canEdit (the object may change),
    // have (there is an object), useVal (its value is calculated).
    void setEditable(bool canEdit, bool have, bool useVal);
    QTableWidget *lines() const { return lines_; }

signals:
    void changed();  // the lines or the switch changed: the Objects page runs its refresh

private:
    void failed(const xbase::Error &e);

    appraisals::OpenAppraisal &open_;
    ObjectEditor &editor_;
    platform::Ui &ui_;
    bool loading_ = false;
    QCheckBox *use_ = nullptr;
    QTableWidget *lines_ = nullptr;
};

}  // namespace objects
