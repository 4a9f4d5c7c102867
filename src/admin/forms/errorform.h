// The error form: what went wrong, a box for what the user was doing, and the
// choice to carry on, mail the report, or close the program.
#pragma once

#include <QDialog>

#include "admin/errorlog.h"

class QPlainTextEdit;
class QPushButton;

namespace admin {

class ErrorForm : public QDialog {
    Q_OBJECT
public:
    ErrorForm(const ErrorReport &e, ErrorHandler::Email email, bool multiUser, QWidget *parent = nullptr);
    ErrorFormResult result() const { return result_; }

    // Shows the form modally and returns the user's choice; the form function of ErrorHandler.
    static ErrorFormResult ask(const ErrorReport &e, const ErrorHandler::Email &email, bool multiUser,
                               QWidget *parent = nullptr);

private:
    QPlainTextEdit *what_;
    ErrorFormResult result_;
};

}  // namespace admin
