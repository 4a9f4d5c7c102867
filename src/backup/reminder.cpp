/*
 * Two timers drive one handler: the first repeats at a fixed period, and when an offer is held
 * back the single-shot second one tries again at its own interval until it goes through.
 */
#include "backup/reminder.h"

namespace backup {

BackupReminder::BackupReminder(std::function<bool()> heldBack, std::function<void()> offer, int intervalMs,
                               int retryMs, QObject *parent)
    : QObject(parent), heldBack_(std::move(heldBack)), offer_(std::move(offer))
{
    timer_.setInterval(intervalMs);
    waiting_.setInterval(retryMs);
    waiting_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BackupReminder::due);
    connect(&waiting_, &QTimer::timeout, this, &BackupReminder::due);
}

void BackupReminder::start()
{
    waiting_.stop();
    timer_.start();
}

void BackupReminder::stop()
{
    timer_.stop();
    waiting_.stop();
}

void BackupReminder::due()
{
    // One offer at a time; the period keeps running meanwhile.
    if (offering_) return;
    if (heldBack_ && heldBack_()) {
        waiting_.start();
        return;
    }
    // An offer that runs its own event loop lets both timers fire meanwhile, so the flag stands
    // around the call.
    offering_ = true;
    if (offer_) offer_();
    offering_ = false;
}

}  // namespace backup
