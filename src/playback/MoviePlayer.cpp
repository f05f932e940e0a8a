#include "MoviePlayer.h"
#include "Playlist.h"
#include "localization/modLanguages.h"
#include "platform/Job.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

constexpr qint64 kDefaultFrameMs = 40; // 25 frames a second, until the movie tells its own

QString messageText(const QString& key)
{
    using modLanguages::captionOr;
    if (key == QLatin1String("MSG_PLAY02"))
        return captionOr(key, QStringLiteral("The playlist could not be loaded."));
    if (key == QLatin1String("MSG_PLAY03"))
        return captionOr(key, QStringLiteral("The playlist holds no address that can be played."));
    if (key == QLatin1String("MSG_PLAY05"))
        return captionOr(key, QStringLiteral("This address cannot be played here. Only web and stream addresses "
                                             "(http, https, rtsp, rtmp, mms) are opened."));
    return captionOr(QStringLiteral("MSG_PLAY01"),
                     QStringLiteral("This video could not be played. The address may be wrong, the server may not "
                                    "answer, or the format is not supported."));
}

} // namespace

MoviePlayer::MoviePlayer(QWidget* parent) : QFrame(parent)
{
    // The border: a grey line that stands out against the black window.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    QPalette border = palette();
    border.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    setPalette(border);

    m_player = new QMediaPlayer(this);
    m_video = new QVideoWidget(this);
    m_video->setObjectName(QStringLiteral("video"));
    m_player->setVideoOutput(m_video);
    m_resolver = new platform::Job(this);

    auto makeButton = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(style()->standardIcon(icon));
        button->setAutoRaise(true);
        return button;
    };
    m_play = makeButton("play", QStyle::SP_MediaPlay);
    m_stepBack = makeButton("stepBack", QStyle::SP_MediaSkipBackward);
    m_stepForward = makeButton("stepForward", QStyle::SP_MediaSkipForward);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("position"));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    m_volume->setMaximumWidth(100);

    auto* barWidget = new QWidget(this);
    barWidget->setObjectName(QStringLiteral("controller"));
    barWidget->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(m_play);
    bar->addWidget(m_stepBack);
    bar->addWidget(m_stepForward);
    bar->addWidget(m_position, 1);
    bar->addWidget(m_volume);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(lineWidth(), lineWidth(), lineWidth(), lineWidth());
    layout->setSpacing(0);
    layout->addWidget(m_video, 1);
    layout->addWidget(barWidget);

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_stepBack, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_stepForward, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state != QMediaPlayer::PausedState)
            m_stepTarget = -1;
        m_play->setIcon(
            style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MoviePlayer::updatePosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MoviePlayer::updateDuration);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &MoviePlayer::updateStepButtons);
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& detail) { fail(QStringLiteral("MSG_PLAY01"), detail); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            fail(QStringLiteral("MSG_PLAY01"), m_player->errorString());
    });
    connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.endTime() > frame.startTime() && frame.startTime() >= 0)
            m_frameUs = frame.endTime() - frame.startTime();
    });
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int ms) {
        m_stepTarget = -1;
        m_player->setPosition(ms);
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        if (m_audio)
            m_audio->setVolume(v / 100.0f);
    });
    updateStepButtons();

    auto* devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &MoviePlayer::followAudioOutputs);
    followAudioOutputs();
}

MoviePlayer::~MoviePlayer()
{
    m_resolver->kill();
    // Stopped before the outputs go, so no frame is handed to a destroyed surface.
    m_player->stop();
}

void MoviePlayer::followAudioOutputs()
{
    // An audio output without a device behind it brings the backend's audio thread down, so the
    // player gets one only while the machine has somewhere to play sound.
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() && !outputs.isEmpty())
        device = outputs.first();
    if (device.isNull()) {
        if (m_audio) {
            m_player->setAudioOutput(nullptr);
            delete m_audio;
            m_audio = nullptr;
        }
    } else if (!m_audio) {
        m_audio = new QAudioOutput(device, this);
        m_audio->setVolume(m_volume->value() / 100.0f);
        m_player->setAudioOutput(m_audio);
    } else if (m_audio->device() != device) {
        m_audio->setDevice(device);
    }
    m_volume->setEnabled(m_audio != nullptr);
}

QUrl MoviePlayer::movieAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    QUrl url(text);
    return url.scheme().isEmpty() ? QUrl::fromUserInput(text) : url;
}

void MoviePlayer::setMovie(const QString& address)
{
    m_resolver->kill();
    m_player->stop();
    ++m_movieSerial;
    m_failed = false;
    m_frameUs = 0;
    m_stepTarget = -1;
    m_requested = movieAddress(address);
    m_player->setLoops(Looping ? QMediaPlayer::Infinite : 1);
    if (!m_requested.isEmpty() && !playback::isStreamAddress(m_requested)) {
        m_player->setSource(QUrl());
        fail(QStringLiteral("MSG_PLAY05"), QString());
        return;
    }
    if (playback::playlistKind(m_requested) == playback::PlaylistKind::None) {
        play(m_requested);
        return;
    }
    // The list is fetched on a worker; the window stays responsive, and a newer movie wins.
    m_player->setSource(QUrl());
    const QUrl list = m_requested;
    QPointer<MoviePlayer> self(this);
    m_resolver->start([list, self](platform::JobContext& job) {
        const playback::PlaylistResult result = playback::resolvePlaylist(list);
        job.post([self, result] {
            if (!self)
                return;
            if (result.address.isEmpty())
                self->fail(result.error, result.detail);
            else
                self->play(result.address);
        });
    });
}

void MoviePlayer::play(const QUrl& source)
{
    m_player->setSource(playback::playableAddress(source));
    if (AutoPlay && !m_player->source().isEmpty())
        m_player->play();
}

void MoviePlayer::fail(const QString& messageKey, const QString& detail)
{
    if (m_failed)
        return;
    m_failed = true;
    QString text = messageText(messageKey) + QStringLiteral("\n\n") + m_requested.toDisplayString();
    if (!detail.trimmed().isEmpty())
        text += QLatin1Char('\n') + detail.trimmed();
    // Told after the player's own signal has returned, so the box never runs inside the backend;
    // not told when another movie has been given meanwhile.
    QPointer<MoviePlayer> self(this);
    const quint64 movie = m_movieSerial;
    QTimer::singleShot(0, this, [self, text, movie] {
        if (self && self->m_movieSerial == movie)
            emit self->playFailed(text);
    });
}

QUrl MoviePlayer::movie() const
{
    return m_player->source();
}

qint64 MoviePlayer::frameDuration() const
{
    const double rate = m_player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble();
    if (rate > 0.5)
        return qMax<qint64>(1, qRound64(1000.0 / rate));
    if (m_frameUs > 0)
        return qMax<qint64>(1, (m_frameUs + 500) / 1000);
    return kDefaultFrameMs;
}

void MoviePlayer::updatePosition(qint64 position)
{
    if (!m_position->isSliderDown())
        m_position->setValue(int(position));
}

void MoviePlayer::updateDuration(qint64 duration)
{
    m_position->setRange(0, int(duration));
    updateStepButtons();
}

void MoviePlayer::updateStepButtons()
{
    // A live stream has no frames to step through.
    const bool steppable = m_player->isSeekable() && m_player->duration() > 0;
    m_stepBack->setEnabled(steppable);
    m_stepForward->setEnabled(steppable);
}

void MoviePlayer::step(int direction)
{
    if (!m_player->isSeekable() || m_player->duration() <= 0)
        return;
    const bool paused = m_player->playbackState() == QMediaPlayer::PausedState;
    m_player->pause();
    const qint64 from = paused && m_stepTarget >= 0 ? m_stepTarget : m_player->position();
    m_stepTarget = qBound<qint64>(0, from + direction * frameDuration(), m_player->duration());
    m_player->setPosition(m_stepTarget);
}
