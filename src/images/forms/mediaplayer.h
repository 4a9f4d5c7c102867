// The object's sound or video file: attach, detach and play it.
#pragma once

#include <QDialog>

#include "platform/ui.h"
#include "xbase/error.h"

class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QTimer;
class QWidget;

namespace appraisals {
class OpenAppraisal;
}

namespace images {

inline const QString kMediaDetaching =
    QStringLiteral("Media file being removed from this item...One Moment Please");

// `video` of the current object: the attach text, or empty when none.
QString mediaAttachedText(const QString &path);
xbase::Status attachMedia(appraisals::OpenAppraisal &open, const QString &path);
xbase::Status detachMedia(appraisals::OpenAppraisal &open);
QString mediaPath(appraisals::OpenAppraisal &open);

// Plays a sound file once (the start-up sound), owned by `owner`; false when
// there is no such file.
bool playOnce(const QString &path, QObject *owner);

class MediaPlayerForm : public QDialog {
    Q_OBJECT
public:
    MediaPlayerForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent = nullptr);
    ~MediaPlayerForm() override;
    void attach();
    void detach();
    void play();
    void stop();
    void pause();
    QLabel *info() const { return info_; }

private:
    void refresh();
    void ensurePlayer();
    appraisals::OpenAppraisal &open_;
    platform::Ui &ui_;
    QLabel *info_;
    QWidget *area_;
    QSlider *position_;
    QTimer *follow_;
    QMediaPlayer *player_ = nullptr;
    bool seeking_ = false;
};

}  // namespace images
