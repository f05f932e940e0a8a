#pragma once
// The movie player control: a video surface with a controller bar (play/pause, step back and
// forward by one frame, position, volume) inside a visible border. A movie given to it starts at
// once when AutoPlay is on; a playlist address is first resolved to its first entry. Sound goes to
// the machine's audio output while it has one; without one, the picture plays alone.
//
// The platform player runs on a thread of its own (MovieEngine): its backend opens the input, and
// seeks in it, on the thread that calls it, without a time-out, so a host that never answers would
// hold the window. This control only posts commands to it and mirrors what it reports.
#include <QAudioDevice>
#include <QFrame>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

class MovieEngine;
class QLabel;
class QSlider;
class QToolButton;
class QVideoFrame;
class QVideoWidget;
namespace platform {
class Job;
}

class MoviePlayer : public QFrame {
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget* parent = nullptr);
    ~MoviePlayer() override;

    bool AutoPlay = true;
    bool Looping = false;

    // The movie at the address (a web or stream address, or a playlist there); an empty text stops
    // and empties the player. Any other address (a local file, a protocol of the decoder's own) is
    // refused and told. Returns at once, whatever the host does.
    void setMovie(const QString& address);
    // The address the player was given to play (a playlist's entry once it is resolved).
    QUrl movie() const { return m_source; }
    // The address as given to setMovie.
    QUrl requestedMovie() const { return m_requested; }
    static QUrl movieAddress(const QString& address);

    void play();
    void pause();
    void stop();

    // What the player last reported.
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    QMediaPlayer::MediaStatus mediaStatus() const { return m_status; }
    QMediaPlayer::PlaybackState playbackState() const { return m_state; }
    bool isSeekable() const { return m_seekable; }
    bool hasAudio() const { return m_hasAudio; }
    bool hasVideo() const { return m_hasVideo; }
    // Whether sound goes to an audio output (only while the machine has one).
    bool hasAudioOutput() const { return !m_audioDevice.isNull(); }
    // True from the moment the movie opened (loaded, and started when AutoPlay is on).
    bool isOpened() const { return m_opened; }
    // One frame of the current movie, in milliseconds.
    qint64 frameDuration() const;

    // Longest wait for a movie to open (the playlist's download included), in milliseconds.
    static int openTimeout();
    static void setOpenTimeout(int ms);

signals:
    // The movie's media opened: it is loaded and, with AutoPlay, playing.
    void opened();
    // The movie could not be played; text tells the user what failed, in their language.
    void playFailed(const QString& text);

private:
    void open(const QUrl& source);
    void fail(const QString& messageKey, const QString& detail);
    void seekTo(qint64 ms);
    void setState(QMediaPlayer::PlaybackState state);
    void setStatus(QMediaPlayer::MediaStatus status);
    void updatePosition(qint64 position);
    void updateDuration(qint64 duration);
    void updateStepButtons();
    void step(int direction);
    void followAudioOutputs();
    void showOpening(bool opening);
    void dropEngine();

    MovieEngine* m_engine = nullptr; // the current movie's; an old one finishes on its own
    QVideoWidget* m_video;
    QLabel* m_statusLine;
    QToolButton* m_play;
    QToolButton* m_stepBack;
    QToolButton* m_stepForward;
    QSlider* m_slider;
    QSlider* m_volume;
    platform::Job* m_resolver;
    QTimer m_openTimer;
    QAudioDevice m_audioDevice; // null: the machine has no audio output
    QUrl m_requested;
    QUrl m_source;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_frameRate = 0;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    bool m_seekable = false;
    bool m_hasAudio = false;
    bool m_hasVideo = false;
    bool m_opened = false;
    qint64 m_frameUs = 0; // length of the last frame shown, from its time stamps
    // Where the last step went while paused: a seek takes a moment to show in position(), and a
    // second click in that moment must step on from there, not from the old frame.
    qint64 m_stepTarget = -1;
    bool m_failed = false;     // told once per movie
    quint64 m_movieSerial = 0; // counts the movies given, so what an old one reports late is dropped
};
