// The Groupings page: the chapter, category and subcategory lists with their
// "show" ticks, and the switches deciding which levels the appraisal uses.
#pragma once

#include <QWidget>
#include <optional>

#include "objects/objects.h"
#include "platform/ui.h"

class QCheckBox;
class QTableWidget;

namespace appraisals {
class OpenAppraisal;
}

namespace objects {

class GroupingsPage : public QWidget {
    Q_OBJECT
public:
    GroupingsPage(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    QTableWidget *table(Level l) const { return tables_[int(l)]; }
    QCheckBox *useSwitch(Level l) const { return switches_[int(l)]; }
    void reload();
    // A new row waits for its Save; leaving the page saves it too.
    void saveAll();

signals:
    void changed();  // lists or switches changed: the object page re-reads them

private:
    QWidget *column(Level l, const QString &title);
    void fill(Level l);
    // The one-field editor of a row's description; nothing when cancelled.
    std::optional<QString> editDescription(Level l, const QString &now);
    void save(Level l);
    void failed(const xbase::Error &e);

    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QTableWidget *tables_[3] = {};
    QCheckBox *switches_[3] = {};
    bool loading_ = false;
};

}  // namespace objects
