/*
 * Joins a line edit and a calendar button into one date field. Typed text goes through take(),
 * which parses it and passes a good date to setDate(); a calendar pick reaches setDate() through
 * choose(). date_ holds the last accepted date and shown_ the text written for it, so an edit that
 * differs from shown_ holds something new. dateChanged is emitted only when the date differs,
 * while editingFinished also follows an accepted entry of the same date.
 */
#include "platform/forms/datebox.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QToolTip>

#include "platform/datetext.h"

namespace platform {

DateBox::DateBox(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    edit_->setMaxLength(10);
    edit_->setToolTip(
        QStringLiteral("Type the date as MM/DD/YYYY (10022026 is 10/02/2026), or pick it from the calendar"));
    edit_->installEventFilter(this);
    lay->addWidget(edit_, 1);
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    button_->setToolTip(QStringLiteral("Pick the date from a calendar"));
    // Without focus of its own the button is skipped by Tab, and a click on it does not take the
    // focus from the edit.
    button_->setFocusPolicy(Qt::NoFocus);
    // As tall as the box beside it, so a row of date boxes is a row of text boxes.
    const int h = edit_->sizeHint().height();
    button_->setFixedSize(h, h);
    setSizePolicy(edit_->sizePolicy());
    lay->addWidget(button_);
    setFocusProxy(edit_);
    setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 36);
    connect(button_, &QToolButton::clicked, this, &DateBox::showCalendar);
    // All eight digits typed: the date is taken and the focus moves on.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &t) {
        edit_->setStyleSheet({});
        // Six digits do not match, since they may be the start of eight; 100226 is taken only when
        // the box is left or Enter is pressed.
        static const QRegularExpression whole(QStringLiteral("^([0-9]{8}|[0-9]{2}/[0-9]{2}/[0-9]{4})$"));
        if (whole.match(t).hasMatch() && take()) {
            emit editingFinished();
            // Losing the focus makes the line edit report editingFinished. By now its text equals
            // shown_, so the handler below returns and the signal is not sent twice.
            focusNextChild();
        }
    });
    // Leaving the box: taken when something new was typed (the eight digits were taken already).
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (edit_->text() == shown_) return;
        if (take()) emit editingFinished();
    });
}

void DateBox::setDate(const QDate &date)
{
    const QDate d = date.isValid() ? date : QDate();
    shown_ = dateText(d);
    // setText() does not emit textEdited, so the typing handler is not entered again from here.
    edit_->setText(shown_);
    edit_->setStyleSheet({});
    // The text is rewritten even for an unchanged date: 10-2-26 typed over 10/02/2026 becomes
    // 10/02/2026 again, without dateChanged.
    if (d == date_) return;
    date_ = d;
    emit dateChanged(date_);
}

bool DateBox::take()
{
    const auto typed = parseDateText(edit_->text(), QDate::currentDate());
    // Two cases are refused: text that is no date, and empty text where allowEmpty_ is off. date_
    // and shown_ keep their values, so text that still differs from shown_ is checked again the
    // next time the box is left.
    if (!typed || (!typed->isValid() && !allowEmpty_)) {
        // Kept as typed, marked, and said: nothing is stored until it is a date.
        edit_->setStyleSheet(QStringLiteral("color: #b00020"));
        QToolTip::showText(
            edit_->mapToGlobal(QPoint(0, edit_->height())),
            typed ? QStringLiteral("This date cannot be left empty.")
                  : QStringLiteral("“%1” is not a date: type it as MM/DD/YYYY.").arg(edit_->text().trimmed()),
            edit_);
        return false;
    }
    setDate(*typed);
    return true;
}

void DateBox::showCalendar()
{
    auto *popup = new QCalendarWidget(nullptr);
    popup->setWindowFlags(Qt::Popup);
    // The popup has no parent to delete it, so it has to delete itself on closing.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setGridVisible(true);
    // The program's dates are written the American way; so are its weeks.
    popup->setFirstDayOfWeek(Qt::Sunday);
    popup->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const auto typed = parseDateText(edit_->text(), QDate::currentDate());
    // Text that already parses decides the page shown, even before it is accepted; otherwise the
    // last accepted date does, and then today.
    const QDate at = typed && typed->isValid() ? *typed : date_.isValid() ? date_ : QDate::currentDate();
    popup->setSelectedDate(at);
    popup->setCurrentPage(at.year(), at.month());
    connect(popup, &QCalendarWidget::clicked, this, [this, popup](const QDate &d) {
        choose(d);
        popup->close();
    });
    // activated reports Enter in the calendar, which clicked does not.
    connect(popup, &QCalendarWidget::activated, this, [this, popup](const QDate &d) {
        choose(d);
        popup->close();
    });
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    popup->setFocus();
}

// A picked date needs no parsing; the focus returns to the edit before listeners hear that the
// entry is finished.
void DateBox::choose(const QDate &date)
{
    setDate(date);
    edit_->setFocus();
    emit editingFinished();
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // F4 and Alt+Down open the calendar as they open a combo box; returning true keeps the key
        // from the line edit.
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) button_->setEnabled(isEnabled());
    QWidget::changeEvent(event);
}

}  // namespace platform
