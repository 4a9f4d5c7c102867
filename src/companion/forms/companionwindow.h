// "Field Companion": the window that lets a phone or tablet on the office's
// network photograph and record objects into the open appraisal. It starts the
// server on the address the user picks, shows that address as a QR code and as
// text, lists the phones that use it, and stops the server when it closes.
#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Clock;
}

namespace companion {

class Server;
class Service;

class CompanionWindow : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> deskBusy;              // the Objects page is adding or editing
        std::function<void(qint64 serial)> changed;  // an object the phone added or changed
    };
    CompanionWindow(appraisals::OpenAppraisal &open, const platform::Clock &clock, bool multi,
                    const QString &appraiser, Hooks hooks, QWidget *parent = nullptr);
    ~CompanionWindow() override;

    // Starts the server on the chosen address (the window's Start button); false after saying why.
    bool start();
    void stop();
    bool running() const;
    QString url() const;
    QComboBox *addresses() const { return addresses_; }
    QTreeWidget *phones() const { return phones_; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void showPhones();
    void showState();

    appraisals::OpenAppraisal &open_;
    const platform::Clock &clock_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<Server> server_;
    QComboBox *addresses_;
    QCheckBox *https_;
    QPushButton *startStop_;
    QLabel *qr_;
    QLineEdit *address_;
    QPushButton *copy_;
    QLabel *fingerprint_;
    QLabel *state_;
    QTreeWidget *phones_;
};

}  // namespace companion
