#include "MoviePlayer.h"
#include "PlayerWindow.h"
#include "Playlist.h"
#include "localization/modLanguages.h"
#include "platform/Job.h"
#include "platform/OutsideText.h"

#include <QAtomicInteger>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <functional>

namespace {

constexpr qint64 kDefaultFrameMs = 40; // 25 frames a second, until the movie tells its own
int g_openTimeoutMs = 30000;           // as long as the finder's download may take
// A seek counts as settled once a frame was shown after it and this long has passed since.
constexpr qint64 kFrameSettleMs = 30;
// Without a frame (a movie without picture) a seek is taken as settled after this long.
constexpr qint64 kSeekSettleMs = 500;
constexpr int kSeekRetries = 3;
constexpr int kShutdownWaitMs = 3000;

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
    if (key == QLatin1String("MSG_MOVIE01"))
        return captionOr(key, QStringLiteral("The video's server did not answer in time. Please try again later."));
    if (key == QLatin1String("MSG_MOVIE03"))
        return captionOr(key, QStringLiteral("This source has sound only, and this computer has no sound output. "
                                             "Connect speakers or headphones and try again."));
    return captionOr(QStringLiteral("MSG_PLAY01"),
                     QStringLiteral("This video could not be played. The address may be wrong, the server may not "
                                    "answer, or the format is not supported."));
}

// Engine threads still running; the program's end waits for them a little (GUI thread only).
QList<QPointer<QThread>>& engineThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void waitForEngines()
{
    // One stuck in opening a host that never answers is left behind: the process ends around it.
    QDeadlineTimer deadline(kShutdownWaitMs);
    for (const QPointer<QThread>& thread : std::as_const(engineThreads()))
        if (thread)
            thread->wait(deadline);
}

} // namespace

// The platform player on a thread of its own, one per movie. Commands are queued to that thread;
// what the player reports comes back as signals. When released it stops and deletes itself and its
// thread as soon as the thread gets to it: at once, or once the backend gives its thread back.
class MovieEngine : public QObject {
    Q_OBJECT
public:
    static MovieEngine* start(const QAudioDevice& device, float volume)
    {
        static const bool hooked = [] {
            qAddPostRoutine(waitForEngines);
            return true;
        }();
        Q_UNUSED(hooked);
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("MovieEngine"));
        auto* engine = new MovieEngine;
        engine->moveToThread(thread);
        connect(thread, &QThread::finished, engine, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        QList<QPointer<QThread>>& threads = engineThreads();
        threads.removeAll(nullptr);
        threads.append(thread);
        thread->start();
        engine->post([engine, device, volume] {
            engine->build();
            engine->applyAudio(device, volume);
        });
        return engine;
    }

    void open(const QUrl& source, bool autoPlay, int loops)
    {
        post([this, source, autoPlay, loops] {
            m_player->setLoops(loops);
            m_player->setSource(source); // the backend opens the input here, however long it takes
            const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
            if (m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia ||
                status == QMediaPlayer::NoMedia) {
                emit failed(m_player->errorString());
                return;
            }
            emit loaded(m_player->hasAudio(), m_player->hasVideo(),
                        m_player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble(), m_player->duration(),
                        m_player->isSeekable());
            if (autoPlay)
                m_player->play();
        });
    }
    void play()
    {
        post([this] { m_player->play(); });
    }
    void pause()
    {
        post([this] { m_player->pause(); });
    }
    void stop()
    {
        post([this] { m_player->stop(); });
    }
    void setAudio(const QAudioDevice& device, float volume)
    {
        post([this, device, volume] { applyAudio(device, volume); });
    }
    void setVolume(float volume)
    {
        post([this, volume] {
            if (m_audio)
                m_audio->setVolume(volume);
        });
    }
    // Seeks are taken one at a time: the backend drops a seek asked for while the last one still
    // settles (a frame decoded for the first lands after the second and sets the clock back), so
    // each waits for a frame of the one before, and one that did not arrive is asked again.
    void seek(qint64 ms)
    {
        post([this, ms] {
            m_wanted = ms;
            m_retries = 0;
            if (!m_seeking)
                issueSeek();
        });
    }
    void release()
    {
        post([this] {
            m_settle->stop();
            delete m_player; // its decoding threads end with it, before the sink and output go
            m_player = nullptr;
            delete m_audio;
            m_audio = nullptr;
            delete m_sink;
            m_sink = nullptr;
            thread()->quit();
        });
    }

signals:
    void loaded(bool hasAudio, bool hasVideo, double frameRate, qint64 duration, bool seekable);
    void failed(const QString& detail);
    void statusChanged(QMediaPlayer::MediaStatus status);
    void stateChanged(QMediaPlayer::PlaybackState state);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void seekableChanged(bool seekable);
    void frameShown(const QVideoFrame& frame);

private:
    MovieEngine() = default;

    void post(std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); }

    void build()
    {
        m_player = new QMediaPlayer(this);
        // A sink of the engine's own: the window's video widget may be gone while the backend still
        // holds the thread, and frames are handed to the widget only while it exists.
        m_sink = new QVideoSink(this);
        m_player->setVideoOutput(m_sink);
        connect(
            m_sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) {
                if (!frame.isValid())
                    return;
                m_frames.fetchAndAddRelease(1);
                emit frameShown(frame);
            },
            Qt::DirectConnection);
        m_settle = new QTimer(this);
        m_settle->setInterval(10);
        connect(m_settle, &QTimer::timeout, this, &MovieEngine::checkSeek);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MovieEngine::statusChanged);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MovieEngine::stateChanged);
        connect(m_player, &QMediaPlayer::positionChanged, this, &MovieEngine::positionChanged);
        connect(m_player, &QMediaPlayer::durationChanged, this, &MovieEngine::durationChanged);
        connect(m_player, &QMediaPlayer::seekableChanged, this, &MovieEngine::seekableChanged);
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& detail) { emit failed(detail); });
    }

    void applyAudio(const QAudioDevice& device, float volume)
    {
        // An audio output without a device behind it brings the backend's audio thread down.
        if (device.isNull()) {
            if (m_audio) {
                m_player->setAudioOutput(nullptr);
                delete m_audio;
                m_audio = nullptr;
            }
            return;
        }
        if (!m_audio) {
            m_audio = new QAudioOutput(device, this);
            m_player->setAudioOutput(m_audio);
        } else if (m_audio->device() != device) {
            m_audio->setDevice(device);
        }
        m_audio->setVolume(volume);
    }

    void issueSeek()
    {
        m_seeking = true;
        m_issued = m_wanted;
        m_framesAtSeek = m_frames.loadAcquire();
        m_shownAt = -1;
        m_seekClock.start();
        m_player->setPosition(m_issued);
        m_settle->start();
    }

    void checkSeek()
    {
        if (m_shownAt < 0 && m_frames.loadAcquire() != m_framesAtSeek)
            m_shownAt = m_seekClock.elapsed();
        const bool shown = m_shownAt >= 0 && m_seekClock.elapsed() - m_shownAt >= kFrameSettleMs;
        if (!shown && m_seekClock.elapsed() < kSeekSettleMs)
            return;
        if (m_wanted != m_issued) { // asked for meanwhile: the newest wins
            m_retries = 0;
            issueSeek();
            return;
        }
        if (m_player->position() != m_issued && m_retries < kSeekRetries) {
            ++m_retries;
            issueSeek();
            return;
        }
        m_seeking = false;
        m_settle->stop();
        emit positionChanged(m_player->position());
    }

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QAudioOutput* m_audio = nullptr;
    QTimer* m_settle = nullptr;
    QAtomicInteger<quint64> m_frames = 0; // frames shown, counted on the backend's render thread
    QElapsedTimer m_seekClock;
    quint64 m_framesAtSeek = 0;
    qint64 m_shownAt = -1;
    qint64 m_wanted = 0;
    qint64 m_issued = 0;
    int m_retries = 0;
    bool m_seeking = false;
};

MoviePlayer::MoviePlayer(QWidget* parent) : QFrame(parent)
{
    // The border: a grey line that stands out against the black window.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    QPalette border = palette();
    border.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    setPalette(border);

    m_video = new QVideoWidget(this);
    m_video->setObjectName(QStringLiteral("video"));
    m_resolver = new platform::Job(this);

    m_statusLine = playback::makeWaitLine(this);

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
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("position"));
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
    bar->addWidget(m_slider, 1);
    bar->addWidget(m_volume);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(lineWidth(), lineWidth(), lineWidth(), lineWidth());
    layout->setSpacing(0);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_video, 1);
    layout->addWidget(barWidget);

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_state == QMediaPlayer::PlayingState)
            pause();
        else
            play();
    });
    connect(m_stepBack, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_stepForward, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) {
        m_stepTarget = -1;
        seekTo(ms);
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        if (m_engine)
            m_engine->setVolume(v / 100.0f);
    });
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, [this] { fail(QStringLiteral("MSG_MOVIE01"), QString()); });
    updateStepButtons();

    // Also makes the platform's media layer on this thread, before an engine thread first needs it.
    auto* devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &MoviePlayer::followAudioOutputs);
    followAudioOutputs();
}

MoviePlayer::~MoviePlayer()
{
    m_resolver->kill();
    dropEngine();
}

int MoviePlayer::openTimeout()
{
    return g_openTimeoutMs;
}

void MoviePlayer::setOpenTimeout(int ms)
{
    g_openTimeoutMs = ms;
}

void MoviePlayer::dropEngine()
{
    if (!m_engine)
        return;
    disconnect(m_engine, nullptr, this, nullptr);
    m_engine->release();
    m_engine = nullptr;
}

void MoviePlayer::followAudioOutputs()
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() && !outputs.isEmpty())
        device = outputs.first();
    m_audioDevice = device;
    m_volume->setEnabled(!device.isNull());
    if (m_engine)
        m_engine->setAudio(device, m_volume->value() / 100.0f);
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
    dropEngine();
    m_openTimer.stop();
    ++m_movieSerial;
    m_failed = false;
    m_opened = false;
    m_frameUs = 0;
    m_frameRate = 0;
    m_stepTarget = -1;
    m_hasAudio = m_hasVideo = m_seekable = false;
    m_source.clear();
    updatePosition(0);
    updateDuration(0);
    setState(QMediaPlayer::StoppedState);
    setStatus(QMediaPlayer::NoMedia);
    m_video->videoSink()->setVideoFrame(QVideoFrame());
    m_requested = movieAddress(address);
    if (m_requested.isEmpty()) {
        showOpening(false);
        return;
    }
    if (!playback::isStreamAddress(m_requested)) {
        fail(QStringLiteral("MSG_PLAY05"), QString());
        return;
    }
    showOpening(true);
    m_openTimer.start(g_openTimeoutMs);
    if (playback::playlistKind(m_requested) == playback::PlaylistKind::None) {
        open(m_requested);
        return;
    }
    // The list is fetched on a worker; the window stays responsive, and a newer movie wins.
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
                self->open(result.address);
        });
    });
}

void MoviePlayer::open(const QUrl& source)
{
    m_source = playback::playableAddress(source);
    setStatus(QMediaPlayer::LoadingMedia);
    m_engine = MovieEngine::start(m_audioDevice, m_volume->value() / 100.0f);
    // What an engine reports after it was replaced is dropped, including what was already on its way.
    const quint64 movie = m_movieSerial;
    auto current = [this, movie] { return movie == m_movieSerial; };
    connect(m_engine, &MovieEngine::loaded, this,
            [this, current](bool audio, bool video, double frameRate, qint64 duration, bool seekable) {
                if (!current() || m_failed)
                    return;
                m_hasAudio = audio;
                m_hasVideo = video;
                m_frameRate = frameRate;
                m_seekable = seekable;
                updateDuration(duration);
                // Without an output, sound alone would "play" with nothing to pace it: a player that
                // seems to play but never gets anywhere.
                if (audio && !video && m_audioDevice.isNull()) {
                    fail(QStringLiteral("MSG_MOVIE03"), QString());
                    return;
                }
                m_opened = true;
                m_openTimer.stop();
                showOpening(false);
                if (AutoPlay)
                    setState(QMediaPlayer::PlayingState);
                emit opened();
            });
    connect(m_engine, &MovieEngine::failed, this, [this, current](const QString& detail) {
        if (current())
            fail(QStringLiteral("MSG_PLAY01"), detail);
    });
    connect(m_engine, &MovieEngine::statusChanged, this, [this, current](QMediaPlayer::MediaStatus status) {
        if (current())
            setStatus(status);
    });
    connect(m_engine, &MovieEngine::stateChanged, this, [this, current](QMediaPlayer::PlaybackState state) {
        if (current())
            setState(state);
    });
    connect(m_engine, &MovieEngine::positionChanged, this, [this, current](qint64 position) {
        if (current())
            updatePosition(position);
    });
    connect(m_engine, &MovieEngine::durationChanged, this, [this, current](qint64 duration) {
        if (current())
            updateDuration(duration);
    });
    connect(m_engine, &MovieEngine::seekableChanged, this, [this, current](bool seekable) {
        if (!current())
            return;
        m_seekable = seekable;
        updateStepButtons();
    });
    connect(m_engine, &MovieEngine::frameShown, this, [this, current](const QVideoFrame& frame) {
        if (!current())
            return;
        if (frame.endTime() > frame.startTime() && frame.startTime() >= 0)
            m_frameUs = frame.endTime() - frame.startTime();
        m_video->videoSink()->setVideoFrame(frame);
    });
    m_engine->open(m_source, AutoPlay, Looping ? QMediaPlayer::Infinite : 1);
}

void MoviePlayer::play()
{
    if (m_engine && m_opened)
        m_engine->play();
}

void MoviePlayer::pause()
{
    if (!m_engine || !m_opened)
        return;
    m_engine->pause();
    // Shown at once: a step right after counts from the paused frame.
    if (m_state == QMediaPlayer::PlayingState)
        setState(QMediaPlayer::PausedState);
}

void MoviePlayer::stop()
{
    m_resolver->kill();
    m_openTimer.stop();
    if (m_engine)
        m_engine->stop();
}

void MoviePlayer::seekTo(qint64 ms)
{
    if (m_engine)
        m_engine->seek(ms);
}

void MoviePlayer::setState(QMediaPlayer::PlaybackState state)
{
    if (state != QMediaPlayer::PausedState)
        m_stepTarget = -1;
    m_state = state;
    m_play->setIcon(
        style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void MoviePlayer::setStatus(QMediaPlayer::MediaStatus status)
{
    m_status = status;
}

void MoviePlayer::showOpening(bool opening)
{
    if (opening)
        m_statusLine->setText(modLanguages::captionOr(QStringLiteral("MSG_MOVIE02"),
                                                      QStringLiteral("Connecting to the video... Press Esc to stop.")) +
                              QLatin1Char('\n') + platform::shownLine(platform::addressText(m_requested)));
    m_statusLine->setVisible(opening);
}

void MoviePlayer::fail(const QString& messageKey, const QString& detail)
{
    if (m_failed)
        return;
    m_failed = true;
    m_openTimer.stop();
    m_resolver->kill();
    showOpening(false);
    // Nothing more of this movie plays: a host that answers late starts nothing.
    dropEngine();
    // The address and the engine's words are outside text: each is told as far as the box holds it
    // (a signed media address runs to hundreds of characters and is copied from the box whole), the
    // engine's words in a few lines.
    const QString words = messageText(messageKey) + QStringLiteral("\n\n");
    const QString engine = detail.trimmed();
    const QStringList shown = platform::fittedInBox(
        words + QLatin1Char('\n'), {platform::shownAddress(m_requested), platform::shownReply(engine)});
    QString text = words + shown[0];
    if (!engine.isEmpty())
        text += QLatin1Char('\n') + shown[1];
    // Told after the current handler has returned; not told when another movie has been given
    // meanwhile.
    QPointer<MoviePlayer> self(this);
    const quint64 movie = m_movieSerial;
    QTimer::singleShot(0, this, [self, text, movie] {
        if (self && self->m_movieSerial == movie)
            emit self->playFailed(text);
    });
}

qint64 MoviePlayer::frameDuration() const
{
    if (m_frameRate > 0.5)
        return qMax<qint64>(1, qRound64(1000.0 / m_frameRate));
    if (m_frameUs > 0)
        return qMax<qint64>(1, (m_frameUs + 500) / 1000);
    return kDefaultFrameMs;
}

void MoviePlayer::updatePosition(qint64 position)
{
    m_position = position;
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(position));
}

void MoviePlayer::updateDuration(qint64 duration)
{
    m_duration = duration;
    m_slider->setRange(0, int(duration));
    updateStepButtons();
}

void MoviePlayer::updateStepButtons()
{
    // A live stream has no frames to step through.
    const bool steppable = m_seekable && m_duration > 0;
    m_stepBack->setEnabled(steppable);
    m_stepForward->setEnabled(steppable);
}

void MoviePlayer::step(int direction)
{
    if (!m_seekable || m_duration <= 0)
        return;
    const bool paused = m_state == QMediaPlayer::PausedState;
    pause();
    const qint64 from = paused && m_stepTarget >= 0 ? m_stepTarget : m_position;
    m_stepTarget = qBound<qint64>(0, from + direction * frameDuration(), m_duration);
    seekTo(m_stepTarget);
}

#include "MoviePlayer.moc"
