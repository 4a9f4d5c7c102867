// "View Error Log": the logged errors, newest first, with mail, clear and close.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/errorlog.h"
#include "platform/ui.h"

class QTableWidget;
class QPushButton;

namespace admin {

class ErrorLogForm : public QDialog {
    Q_OBJECT
public:
    // emailLog sends the log's files; empty when mail is not possible.
    ErrorLogForm(platform::ErrorLog &log, platform::Ui &ui, std::function<void()> emailLog,
                 QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    QPushButton *clearButton() const { return clear_; }
    // Reads the log again.
    void reload();

private:
    platform::ErrorLog &log_;
    platform::Ui &ui_;
    QTableWidget *grid_;
    QPushButton *clear_;
};

}  // namespace admin
