// Pictures decoded for drawing, and a queue that decodes them ahead of the
// page being drawn on threads of their own: in a report of photographs the
// decoding is most of the work, and each picture's stands alone.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace reports {

// The picture at path decoded at the size it is drawn in a box of points,
// upright: enough pixels for a device of scale pixels per point, at most 300
// per inch (a printer or a PDF needs no more of a photograph). A null image
// when the file is missing or cannot be read.
QImage decodedPicture(const QString &path, QSizeF box, double scale);

class PictureQueue {
public:
    struct Job {
        QString path;
        QSizeF box;
    };
    // threads 0: each picture is decoded when it is taken. At most `ahead`
    // pictures are decoded and waiting at a time.
    PictureQueue(std::vector<Job> jobs, double scale, int threads, std::size_t ahead);
    ~PictureQueue();
    PictureQueue(const PictureQueue &) = delete;
    PictureQueue &operator=(const PictureQueue &) = delete;

    // The next picture in the order of the jobs (waiting for it when it is not
    // decoded yet); a null image after the last.
    QImage next();

private:
    void work();

    const std::vector<Job> jobs_;
    const double scale_;
    const std::size_t ahead_;
    std::vector<std::optional<QImage>> done_;
    std::size_t started_ = 0;  // jobs a thread has taken up
    std::size_t taken_ = 0;    // pictures handed out by next()
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
};

}  // namespace reports
