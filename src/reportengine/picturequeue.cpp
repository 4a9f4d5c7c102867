/*
 * Decodes pictures at drawing size and hands them out in job order. Workers claim jobs through
 * started_ and fill the matching slots of done_; next() empties those slots in turn and advances
 * taken_, which lets workers go on. One mutex guards this state, and one condition variable wakes
 * both sides.
 */
#include "reportengine/picturequeue.h"

#include <QImageReader>
#include <algorithm>

namespace reports {

QImage decodedPicture(const QString &path, QSizeF box, double scale)
{
    QImageReader r(path);
    r.setAutoTransform(true);
    const QSize full = r.size();
    // At scale 1 a 72-point side gets 144 pixels; at scale 3 the cap gives 300 instead of 432.
    const QSizeF pixels = box * std::min(std::max(scale, 1.0) * 2, 300.0 / 72.0);
    if (full.isValid())
        r.setScaledSize(
            full.scaled(pixels.toSize().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).boundedTo(full));
    return r.read();
}

PictureQueue::PictureQueue(std::vector<Job> jobs, double scale, int threads, std::size_t ahead)
    : jobs_(std::move(jobs)), scale_(scale), ahead_(std::max<std::size_t>(ahead, 1)), done_(jobs_.size())
{
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(threads, 0)), jobs_.size());
    for (std::size_t i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
}

PictureQueue::~PictureQueue()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // A decode under way is finished first, as stop_ is read only between jobs.
    for (std::thread &t : threads_) t.join();
}

void PictureQueue::work()
{
    for (;;) {
        std::size_t job = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // With ahead_ 2 and nothing taken, jobs 0 and 1 start and job 2 waits for next().
            changed_.wait(lock,
                          [this] { return stop_ || started_ >= jobs_.size() || started_ < taken_ + ahead_; });
            if (stop_ || started_ >= jobs_.size()) return;
            job = started_++;
        }
        QImage picture = decodedPicture(jobs_[job].path, jobs_[job].box, scale_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[job] = std::move(picture);
        }
        changed_.notify_all();
    }
}

QImage PictureQueue::next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    const std::size_t job = taken_;
    if (job >= jobs_.size()) return {};
    if (threads_.empty()) {
        ++taken_;
        lock.unlock();
        return decodedPicture(jobs_[job].path, jobs_[job].box, scale_);
    }
    // Later jobs may finish first, so the wait is for this job's own slot.
    changed_.wait(lock, [this, job] { return done_[job].has_value(); });
    QImage picture = std::move(*done_[job]);
    done_[job].reset();
    ++taken_;
    lock.unlock();
    changed_.notify_all();  // room for one more ahead
    return picture;
}

}  // namespace reports
