/*
 * Presents an error report in read-only boxes and collects the user's own words and choice. ask()
 * runs the whole exchange: it builds the form, blocks in exec() and returns result_. Only the
 * continue and close-program buttons fill result_ and end the dialog; the mail button calls back
 * and leaves it open.
 */
#include "admin/forms/errorform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

// Takes email by value because the mail button's handler keeps its own copy for as long as the
// form lives.
ErrorForm::ErrorForm(const platform::ErrorReport &e, platform::ErrorHandler::Email email, bool multiUser,
                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(platform::errorform::kTitle);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *facts = new QFormLayout;
    auto readOnly = [this](const QString &text) {
        auto *box = new QLineEdit(text, this);
        box->setReadOnly(true);
        return box;
    };
    facts->addRow(QStringLiteral("Error Number"), readOnly(QString::number(e.number)));
    facts->addRow(QStringLiteral("Error Message"), readOnly(e.message));
    facts->addRow(QStringLiteral("Code Line"), readOnly(e.source));
    facts->addRow(QStringLiteral("Line Number"), readOnly(QString::number(e.line)));
    facts->addRow(QStringLiteral("Program Name"), readOnly(e.program));
    layout->addLayout(facts);

    auto *describe = new QLabel(platform::errorform::kDescribe, this);
    describe->setWordWrap(true);
    layout->addWidget(describe);
    what_ = new QPlainTextEdit(this);
    what_->setMaximumHeight(90);
    layout->addWidget(what_);
    auto *note = new QLabel(platform::errorform::kEmailNote, this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    auto *carryOn = new QPushButton(platform::errorform::kContinue, this);
    auto *mail = new QPushButton(platform::errorform::kEmail, this);
    auto *close = new QPushButton(platform::errorform::kCloseProgram, this);
    // Mailing from here is offered in single-user mode only.
    mail->setEnabled(!multiUser);
    buttons->addWidget(carryOn);
    buttons->addWidget(mail);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Enter carries on unless another button has the focus.
    carryOn->setDefault(true);

    // The text is taken before accept(), so result_ is complete when exec() returns.
    connect(carryOn, &QPushButton::clicked, this, [this] {
        result_ = {platform::ErrorFormResult::Choice::Continue, what_->toPlainText()};
        accept();
    });
    // Reads the text at each click, so a second mail carries whatever was added since the first.
    connect(mail, &QPushButton::clicked, this, [this, email] {
        if (email) email(what_->toPlainText());  // the form stays open
    });
    connect(close, &QPushButton::clicked, this, [this] {
        result_ = {platform::ErrorFormResult::Choice::CloseProgram, what_->toPlainText()};
        accept();
    });
    // A height of 0 leaves it to the layout's minimum to set the real height.
    resize(560, 0);
}

// result() here is the form's own method, which hides QDialog's integer one. If the dialog is
// dismissed with Escape, neither handler runs and result_ is returned as it was constructed.
platform::ErrorFormResult ErrorForm::ask(const platform::ErrorReport &e,
                                         const platform::ErrorHandler::Email &email, bool multiUser,
                                         QWidget *parent)
{
    ErrorForm form(e, email, multiUser, parent);
    form.exec();
    return form.result();
}

}  // namespace admin
