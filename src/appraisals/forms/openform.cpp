/*
 * Builds the dialog from one read of the register: a combo box of the shown appraisals by name and
 * a list of the latest ones, both carrying the appraisal name as item data. A selection in either
 * writes that name to chosen_ at once, so the last one touched wins, and the caller reads chosen()
 * once the dialog has closed.
 */
#include "appraisals/forms/openform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "appraisals/list.h"

namespace appraisals {

OpenForm::OpenForm(const std::filesystem::path &root, const QString &current, QWidget *parent)
    : QDialog(parent), chosen_(current)
{
    setWindowTitle(QStringLiteral("Select appraisal to open"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Appraisal"), this));
    box_ = new QComboBox(this);
    layout->addWidget(box_);
    layout->addWidget(new QLabel(QStringLiteral("Ten Most Recently Opened Appraisals"), this));
    recent_ = new QListWidget(this);
    layout->addWidget(recent_);
    layout->addWidget(new QLabel(QStringLiteral("Double click to open"), this));

    std::vector<RegisterRow> all;
    // An unreadable register leaves both lists empty, which disables Open below.
    if (auto reg = readRegister(root)) all = *reg;
    for (const auto &row : shownByName(all)) {
        // Two columns: the name, then its description.
        box_->addItem(QStringLiteral("%1\t%2").arg(row.name.leftJustified(30), row.description), row.name);
        if (row.name.compare(current, Qt::CaseInsensitive) == 0) box_->setCurrentIndex(box_->count() - 1);
    }
    for (const auto &row : tenMostRecent(all)) {
        auto *item = new QListWidgetItem(
            row.description.isEmpty() ? row.name : row.name + QStringLiteral(" - ") + row.description);
        // The visible text may hold the description too, so the bare name travels as data.
        item->setData(Qt::UserRole, row.name);
        recent_->addItem(item);
    }

    auto *buttons = new QHBoxLayout;
    open_ = new QPushButton(QStringLiteral("Open"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    open_->setDefault(true);
    open_->setEnabled(box_->count() > 0);
    buttons->addStretch();
    buttons->addWidget(open_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Connected only after the box is filled, so that filling it does not overwrite the current
    // name in chosen_.
    connect(box_, &QComboBox::currentIndexChanged, this,
            [this](int) { chosen_ = box_->currentData().toString(); });
    connect(recent_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chosen_ = item->data(Qt::UserRole).toString(); });
    connect(recent_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        chosen_ = item->data(Qt::UserRole).toString();
        accept();
    });
    connect(open_, &QPushButton::clicked, this, [this] {
        // With no current appraisal the box already shows its first row but has reported no
        // change, so chosen_ is still empty and is read from the box.
        if (box_->currentIndex() >= 0 && chosen_.isEmpty()) chosen_ = box_->currentData().toString();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this, current] {
        // A click may have changed chosen_ already, so the current name is put back.
        chosen_ = current;
        reject();
    });
    resize(480, 400);
}

}  // namespace appraisals
