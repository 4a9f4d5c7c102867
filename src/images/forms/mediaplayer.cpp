/*
 * Keeps one sound or video path in the `video` field of the current object and plays it. The free
 * functions read and write that field and the dialog works through them, so the record decides
 * what is attached; the path is read again whenever the form refreshes, detaches or plays. The
 * media player is made at the first Play, and a timer copies its position to the slider. stop()
 * empties the player's source, so the next play() loads the file afresh. playOnce stands apart: it
 * plays a sound without a window.
 */
#include "images/forms/mediaplayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "appraisals/open.h"
#include "images/forms/imagepages.h"
#include "images/tools.h"
#include "store/record.h"
#include "xbase/table.h"

namespace images {

using xbase::Table;

namespace {

// Null when the object table is missing or stands before the first or past the last record, so
// callers test one pointer before they touch fields.
Table *currentObject(appraisals::OpenAppraisal &open)
{
    Table *object = open.table("object");
    if (!object || object->eof() || object->bof()) return nullptr;
    return object;
}

}  // namespace

// The path is trimmed before the test, so a field of blanks gives an empty text just as an empty
// one does.
QString mediaAttachedText(const QString &path)
{
    if (path.trimmed().isEmpty()) return {};
    return QStringLiteral("Media file ") + path.trimmed() +
           QStringLiteral(" is attached to this item, click Play to play the media");
}

// No object, no file and a field that cannot be read all come back as an empty string.
QString mediaPath(appraisals::OpenAppraisal &open)
{
    Table *object = currentObject(open);
    return object ? store::RecordReader(*object).text("video").value_or({}).trimmed() : QString();
}

// With no current object nothing is written and no error is returned, so a caller that must know
// has to look first, as the form's attach() does. The kind of file is checked before the write, so
// a refused path leaves the earlier attachment in place.
xbase::Status attachMedia(appraisals::OpenAppraisal &open, const QString &path)
{
    Table *object = currentObject(open);
    if (!object) return {};
    if (!isMediaFile(path))
        return xbase::Error{xbase::Err::InvalidArgument,
                            (path + QStringLiteral(" is not a sound or video file")).toStdString()};
    return store::RecordWriter(*object).text("video", path.trimmed()).replace();
}

xbase::Status detachMedia(appraisals::OpenAppraisal &open)
{
    Table *object = currentObject(open);
    if (!object) return {};
    return store::RecordWriter(*object).text("video", QString()).replace();
}

// True means that the file exists and loading was asked for, not that it was heard. The effect
// plays once its status turns Ready and deletes itself when the sound ends; the owner deletes it
// if the owner goes first.
bool playOnce(const QString &path, QObject *owner)
{
    if (!QFileInfo(path).isFile()) return false;
    auto *effect = new QSoundEffect(owner);
    // Both handlers are connected before setSource below, so no status change is missed.
    // deleteLater is needed because the effect is still inside its own signal here.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready) effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Ready) effect->play();
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();  // no sound device: nothing to say
    });
    effect->setSource(QUrl::fromLocalFile(path));
    return true;
}

MediaPlayerForm::MediaPlayerForm(appraisals::OpenAppraisal &open, platform::Ui &ui, QWidget *parent)
    : QDialog(parent), open_(open), ui_(ui)
{
    QString type;
    if (Table *object = currentObject(open)) type = store::RecordReader(*object).text("type").value_or({});
    setWindowTitle(QStringLiteral("Curavel Multimedia Player = ") + type.left(25));
    auto *lay = new QVBoxLayout(this);
    info_ = new QLabel(this);
    info_->setWordWrap(true);
    lay->addWidget(info_);
    area_ = new QWidget(this);
    area_->setMinimumSize(480, 270);
    area_->setStyleSheet(QStringLiteral("background: black"));
    // Stays empty until ensurePlayer adds the video widget; the black area shows until then.
    auto *areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(area_, 1);
    position_ = new QSlider(Qt::Horizontal, this);
    lay->addWidget(position_);
    auto *row = new QHBoxLayout;
    auto *attachButton = new QPushButton(QStringLiteral("Attach Media"), this);
    auto *detachButton = new QPushButton(QStringLiteral("Detach Media"), this);
    auto *start = new QPushButton(QStringLiteral("<"), this);
    auto *playButton = new QPushButton(QStringLiteral("Play"), this);
    auto *pauseButton = new QPushButton(QStringLiteral("Pause"), this);
    auto *stopButton = new QPushButton(QStringLiteral("Stop"), this);
    auto *end = new QPushButton(QStringLiteral(">"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *b : {attachButton, detachButton, start, playButton, pauseButton, stopButton, end})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(close);
    lay->addLayout(row);
    follow_ = new QTimer(this);
    follow_->setInterval(360);
    connect(follow_, &QTimer::timeout, this, [this] {
        // While the user holds the slider the timer leaves it alone, or the handle would jump back
        // to the playing position under the mouse.
        if (!player_ || position_->isSliderDown()) return;
        const QSignalBlocker quiet(position_);
        // Set at each tick because the duration is 0 until the media is loaded. The slider counts
        // milliseconds: a clip of 90 seconds gives 0 to 90000.
        position_->setRange(0, int(player_->duration()));
        position_->setValue(int(player_->position()));
    });
    // sliderMoved comes from dragging and not from setValue, so the timer's updates do not seek
    // the player.
    connect(position_, &QSlider::sliderMoved, this, [this](int ms) {
        if (player_) player_->setPosition(ms);
    });
    connect(attachButton, &QPushButton::clicked, this, &MediaPlayerForm::attach);
    connect(detachButton, &QPushButton::clicked, this, &MediaPlayerForm::detach);
    connect(playButton, &QPushButton::clicked, this, &MediaPlayerForm::play);
    connect(pauseButton, &QPushButton::clicked, this, &MediaPlayerForm::pause);
    connect(stopButton, &QPushButton::clicked, this, &MediaPlayerForm::stop);
    connect(start, &QPushButton::clicked, this, [this] {
        if (player_) player_->setPosition(0);
    });
    connect(end, &QPushButton::clicked, this, [this] {
        if (player_) player_->setPosition(player_->duration());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(620, 460);
    refresh();
}

MediaPlayerForm::~MediaPlayerForm()
{
    // The player is a child object, deleted by the base class after this class's part is gone, so
    // playback ends here while the form is still whole.
    if (player_) player_->stop();
}

void MediaPlayerForm::refresh()
{
    const QString path = mediaPath(open_);
    info_->setText(
        path.isEmpty()
            ? QStringLiteral("No media file is attached to this item. Click Attach Media to attach one.")
            : mediaAttachedText(path));
}

// A player that is running keeps its old file; the next play() compares the sources and loads the
// new one.
void MediaPlayerForm::attach()
{
    if (!currentObject(open_)) return;
    const auto chosen =
        ui_.openFile(QStringLiteral("Select media file to attach"), pictureFolder(open_), mediaFilters());
    if (!chosen || chosen->isEmpty()) return;
    if (auto st = attachMedia(open_, *chosen); !st) {
        ui_.failure(st.error(), QStringLiteral("Attach Media"));
        return;
    }
    refresh();
}

void MediaPlayerForm::detach()
{
    if (!currentObject(open_) || mediaPath(open_).isEmpty()) return;
    // Stopped first, so the player has let go of the file before the field is emptied.
    stop();
    ui_.notice(kMediaDetaching, 1);
    if (auto st = detachMedia(open_); !st) ui_.failure(st.error(), QStringLiteral("Detach Media"));
    // Runs after a failure as well, so the label shows what the record really holds.
    refresh();
}

// play() calls this before it uses player_; the other methods accept a null player_. The player
// belongs to the form, the audio output to the player and the video widget to the black area.
void MediaPlayerForm::ensurePlayer()
{
    if (player_) return;
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(new QAudioOutput(player_));
    auto *video = new QVideoWidget(area_);
    area_->layout()->addWidget(video);
    player_->setVideoOutput(video);
    connect(
        player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
            ui_.message({QStringLiteral("%1 (error %2)").arg(text).arg(int(error)),
                         QStringLiteral("Media error"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        });
}

void MediaPlayerForm::play()
{
    const QString path = mediaPath(open_);
    if (path.isEmpty()) {
        ui_.notice(QStringLiteral("No media file is attached to this item"), 2);
        return;
    }
    if (!QFileInfo(path).isFile()) {
        ui_.message({QStringLiteral("Cannot find the media file %1").arg(path), QStringLiteral("Media error"),
                     platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return;
    }
    ensurePlayer();
    const QUrl url = QUrl::fromLocalFile(path);
    // An unchanged source is left alone, so Play after a pause at 5000 of 20000 ms goes on from
    // 5000. At 20000 the test below moves back to 0; a duration of 0 is not yet known and does not
    // count as the end.
    if (player_->source() != url) player_->setSource(url);
    // At the end: from the start again.
    if (player_->duration() > 0 && player_->position() >= player_->duration()) player_->setPosition(0);
    player_->play();
    follow_->start();
}

void MediaPlayerForm::stop()
{
    if (!player_) return;
    player_->stop();
    player_->setSource(QUrl());
    follow_->stop();
    position_->setValue(0);
}

// A toggle: a second press goes on from the same place, and in the stopped state neither branch
// runs. The slider timer is left running through a pause, since resuming here does not start it.
void MediaPlayerForm::pause()
{
    if (!player_) return;
    if (player_->playbackState() == QMediaPlayer::PausedState)
        player_->play();
    else if (player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
}

}  // namespace images
