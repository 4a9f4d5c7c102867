/*
 * Shows the value calculation lines of the editor's current object as grid rows and writes each
 * edit straight back to the objectval table. fill() rebuilds the rows from the records, and each
 * row keeps its record number in its first cell, which is how an edit or a deletion finds its
 * record again. After a change is tried, changed() is emitted whether or not it succeeded, so
 * listeners refresh either way. loading_ separates the page's own writes to the widgets from the
 * user's.
 */
#include "objects/forms/valuecalcpage.h"

#include "objects/forms/fieldbindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appraisals/create.h"
#include "appraisals/open.h"
#include "objects/objects.h"
#include "objects/values.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Table;

ValueCalcPage::ValueCalcPage(appraisals::OpenAppraisal &open, ObjectEditor &editor, platform::Ui &ui,
                             QWidget *parent)
    : QWidget(parent), open_(open), editor_(editor), ui_(ui)
{
    QWidget *page = this;
    auto *lay = new QVBoxLayout(page);
    use_ = new QCheckBox(
        QStringLiteral("Check this box to have the value calculated using the value calculation entries."),
        page);
    // clicked, unlike toggled, is emitted for the user's action only, so a setChecked() from
    // showUse() does not come back here as an edit.
    connect(use_, &QCheckBox::clicked, this, [this](bool on) {
        if (loading_) return;
        auto r = setUseValueCalc(open_, on, ui_);
        if (!r) failed(r.error());
        emit changed();
    });
    lay->addWidget(use_);
    lines_ = new QTableWidget(0, 3, page);
    lines_->setHorizontalHeaderLabels({QStringLiteral("Value Calculation Item Description"),
                                       QStringLiteral("Type"), QStringLiteral("Value")});
    lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lines_->setColumnWidth(1, 150);
    lines_->setColumnWidth(2, 130);
    lines_->verticalHeader()->hide();
    // One handler serves all three columns: whichever cell changed, the whole line is read from
    // the row and written.
    connect(lines_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (loading_) return;
        const auto recno = lines_->item(row, 0)->data(Qt::UserRole).toUInt();
        const QString desc = lines_->item(row, 0)->text();
        auto *typeBox = qobject_cast<QComboBox *>(lines_->cellWidget(row, 1));
        const QString type = typeBox ? typeBox->currentText() : QString();
        // Text that does not parse as money is written as a default Money.
        const auto amount = Money::parse(lines_->item(row, 2)->text()).value_or(Money());
        if (auto st = setValueLine(*open_.table("objectval"), recno, desc, type, amount, ui_); !st)
            failed(st.error());
        emit changed();
    });
    lay->addWidget(lines_, 1);
    auto *buttons = new QHBoxLayout;
    auto *addLine = new QPushButton(QStringLiteral("Add New Value Item"), page);
    auto *delLine = new QPushButton(QStringLiteral("Delete Item"), page);
    connect(addLine, &QPushButton::clicked, this, [this] {
        if (!use_->isChecked()) return;
        if (auto st = addValueLine(open_); !st) failed(st.error());
        emit changed();
    });
    connect(delLine, &QPushButton::clicked, this, [this] {
        const int row = lines_->currentRow();
        if (row < 0) return;
        auto r = deleteValueLine(open_, lines_->item(row, 0)->data(Qt::UserRole).toUInt(), ui_);
        if (!r) failed(r.error());
        emit changed();
    });
    buttons->addWidget(addLine);
    buttons->addWidget(delLine);
    buttons->addStretch();
    lay->addLayout(buttons);
}

void ValueCalcPage::fill()
{
    // setItem() emits cellChanged. Without the flag the handler would run on a half-built row,
    // whose amount item does not exist yet.
    loading_ = true;
    lines_->setRowCount(0);
    Table &t = editor_.table();
    Table *lines = open_.table("objectval");
    if (lines && !t.eof()) {
        const qint64 serial = editor_.currentSerial();
        for (std::uint32_t rec : recordsWith(*lines, "serialno", serial)) {
            if (!lines->go(rec)) continue;
            store::RecordReader r(*lines);
            const int row = lines_->rowCount();
            lines_->insertRow(row);
            auto *desc = new QTableWidgetItem(r.text("desc").value_or({}));
            desc->setData(Qt::UserRole, rec);
            lines_->setItem(row, 0, desc);
            auto *type = new QComboBox(lines_);
            type->addItems(appraisals::calcValueTypes());
            const QString v = r.text("type").value_or({}).trimmed();
            // A stored type outside the standard list is added to this row's box. Otherwise the
            // box would stay on its first entry, and the next edit of the row would write that
            // type over the stored one.
            if (type->findText(v) < 0) type->addItem(v);
            type->setCurrentText(v);
            // A box placed in a cell does not raise cellChanged, so it is emitted by hand. The
            // captured row stays right while filling because rows are only appended.
            connect(type, &QComboBox::currentTextChanged, this, [this, row] {
                if (!loading_ && lines_->item(row, 2)) emit lines_->cellChanged(row, 1);
            });
            lines_->setCellWidget(row, 1, type);
            auto *amount = new QTableWidgetItem(r.money("priceeach").value_or(Money()).toDisplay());
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            lines_->setItem(row, 2, amount);
        }
    }
    loading_ = false;
}

void ValueCalcPage::showUse(bool on)
{
    loading_ = true;
    use_->setChecked(on);
    loading_ = false;
}

// The check box does not depend on useVal, since it must stay usable to turn the calculation on.
void ValueCalcPage::setEditable(bool canEdit, bool have, bool useVal)
{
    lines_->setEnabled(useVal && canEdit);
    use_->setEnabled(canEdit && have);
}

void ValueCalcPage::failed(const xbase::Error &e)
{
    tellFailure(ui_, e);
}

}  // namespace objects
