// The error form: what went wrong, a box for what the user was doing, and the
// choice to carry on, mail the report, or close the program.
#pragma once

#include <QDialog>

#include "platform/errorlog.h"

class QPlainTextEdit;
class QPushButton;

namespace admin {

class ErrorForm : public QDialog {
    Q_OBJECT
public:
    ErrorForm(const platform::ErrorReport &e, platform::ErrorHandler::Email email, bool multiUser,
              QWidget *parent = nullptr);
    platform::ErrorFormResult result() const { return result_; }

    // Shows the form modally and returns the user's choice; the form function of platform::ErrorHandler.
    static platform::ErrorFormResult ask(const platform::ErrorReport &e,
                                         const platform::ErrorHandler::Email &email, bool multiUser,
                                         QWidget *parent = nullptr);

private:
    QPlainTextEdit *what_;
    platform::ErrorFormResult result_;
};

}  // namespace admin
