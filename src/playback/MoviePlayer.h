#pragma once
// The movie player control: a video surface with a controller bar (play/pause, step back and
// forward by one frame, position, volume) inside a visible border. A movie given to it starts at
// once when AutoPlay is on; a playlist address is first resolved to its first entry. Sound goes to
// the machine's audio output while it has one; without one, the picture plays alone.
#include <QFrame>
#include <QMediaPlayer>
#include <QUrl>

class QAudioOutput;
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
    // refused and told.
    void setMovie(const QString& address);
    // The address the player was given to play (a playlist's entry once it is resolved).
    QUrl movie() const;
    // The address as given to setMovie.
    QUrl requestedMovie() const { return m_requested; }
    static QUrl movieAddress(const QString& address);

    QMediaPlayer* player() const { return m_player; }
    // One frame of the current movie, in milliseconds.
    qint64 frameDuration() const;

signals:
    // The movie could not be played; text tells the user what failed, in their language.
    void playFailed(const QString& text);

private:
    void play(const QUrl& source);
    void fail(const QString& messageKey, const QString& detail);
    void updatePosition(qint64 position);
    void updateDuration(qint64 duration);
    void updateStepButtons();
    void step(int direction);
    void followAudioOutputs();

    QMediaPlayer* m_player;
    QAudioOutput* m_audio = nullptr; // only while the machine has an audio output
    QVideoWidget* m_video;
    QToolButton* m_play;
    QToolButton* m_stepBack;
    QToolButton* m_stepForward;
    QSlider* m_position;
    QSlider* m_volume;
    platform::Job* m_resolver;
    QUrl m_requested;
    qint64 m_frameUs = 0; // length of the last frame shown, from its time stamps
    // Where the last step went while paused: a seek takes a moment to show in position(), and a
    // second click in that moment must step on from there, not from the old frame.
    qint64 m_stepTarget = -1;
    bool m_failed = false;     // told once per movie
    quint64 m_movieSerial = 0; // counts the movies given, so a late failure of an old one is not told
};
