// The backup reminder: every two hours (by default) it offers a quick backup of
// the current appraisal. It waits while something must not be interrupted (a
// dialog, a report run, an object being edited) and asks as soon as that ends.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace backup {

class BackupReminder : public QObject {
    Q_OBJECT
public:
    static constexpr int kTwoHours = 7200000;
    // heldBack: true while the offer must wait; offer: shows the prompt.
    BackupReminder(std::function<bool()> heldBack, std::function<void()> offer, int intervalMs = kTwoHours,
                   int retryMs = 30000, QObject *parent = nullptr);

    void start();  // the period starts afresh
    void stop();   // a report run releases the timer
    bool active() const { return timer_.isActive() || waiting_.isActive(); }
    bool waiting() const { return waiting_.isActive(); }

private:
    void due();
    std::function<bool()> heldBack_;
    std::function<void()> offer_;
    QTimer timer_;
    QTimer waiting_;
    bool offering_ = false;
};

}  // namespace backup
