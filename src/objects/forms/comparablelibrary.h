// "All Comparables": the comparables of every appraisal, to find an earlier
// one and copy it to an object of the open appraisal.
#pragma once

#include <QDialog>
#include <filesystem>
#include <vector>

#include "objects/comparables.h"
#include "platform/ui.h"

class QLabel;
class QTableWidget;
namespace appraisals {
class OpenAppraisal;
}
namespace images {
class PictureSlot;
}

namespace objects {

class ComparableLibraryForm : public QDialog {
    Q_OBJECT
public:
    ComparableLibraryForm(std::vector<LibraryEntry> entries, appraisals::OpenAppraisal &open,
                          platform::Ui &ui, bool ownNumbering, QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }
    int current() const;
    void go(int row);
    void first();
    void previous();
    void next();
    void last();
    // "Search": the entries whose description holds the text; false (and the
    // notice) when none does.
    bool search(const QString &text);
    void copyToObject();

private:
    void show(int row);
    std::vector<LibraryEntry> entries_;
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    bool ownNumbering_;
    QTableWidget *grid_ = nullptr;
    images::PictureSlot *picture_ = nullptr;
    QLabel *description_ = nullptr;
};

}  // namespace objects
