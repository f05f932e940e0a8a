#include "MoviePlayer.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

MoviePlayer::MoviePlayer(QWidget* parent) : QWidget(parent)
{
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_video = new QVideoWidget(this);
    m_video->setObjectName(QStringLiteral("video"));
    m_player->setVideoOutput(m_video);

    auto makeButton = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(style()->standardIcon(icon));
        button->setAutoRaise(true);
        return button;
    };
    m_play = makeButton("play", QStyle::SP_MediaPlay);
    m_stepBack = makeButton("stepBack", QStyle::SP_MediaSeekBackward);
    m_stepForward = makeButton("stepForward", QStyle::SP_MediaSeekForward);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("position"));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(int(m_audio->volume() * 100));
    m_volume->setMaximumWidth(100);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(m_play);
    bar->addWidget(m_stepBack);
    bar->addWidget(m_stepForward);
    bar->addWidget(m_position, 1);
    bar->addWidget(m_volume);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1); // the border around the player
    layout->setSpacing(0);
    layout->addWidget(m_video, 1);
    layout->addLayout(bar);

    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_stepBack, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_stepForward, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        m_play->setIcon(
            style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MoviePlayer::updatePosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MoviePlayer::updateDuration);
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int ms) { m_player->setPosition(ms); });
    connect(m_volume, &QSlider::valueChanged, m_audio, [this](int v) { m_audio->setVolume(v / 100.0f); });
}

MoviePlayer::~MoviePlayer()
{
    // Stopped before the outputs go, so no frame is handed to a destroyed surface.
    m_player->stop();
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
    m_player->stop();
    m_player->setLoops(Looping ? QMediaPlayer::Infinite : 1);
    m_player->setSource(movieAddress(address));
    if (AutoPlay && !m_player->source().isEmpty())
        m_player->play();
}

QUrl MoviePlayer::movie() const
{
    return m_player->source();
}

void MoviePlayer::updatePosition(qint64 position)
{
    if (!m_position->isSliderDown())
        m_position->setValue(int(position));
}

void MoviePlayer::updateDuration(qint64 duration)
{
    m_position->setRange(0, int(duration));
}

void MoviePlayer::step(int direction)
{
    // The controller's step buttons move by a twentieth of the movie, at least a second.
    const qint64 stride = qMax<qint64>(1000, m_player->duration() / 20);
    m_player->setPosition(qBound<qint64>(0, m_player->position() + direction * stride, m_player->duration()));
}
