#pragma once
// The movie player control: a video surface with a controller bar (play/pause, step back and
// forward, position, volume). A movie given to it starts at once when AutoPlay is on.
#include <QUrl>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

class MoviePlayer : public QWidget {
    Q_OBJECT
public:
    explicit MoviePlayer(QWidget* parent = nullptr);
    ~MoviePlayer() override;

    bool AutoPlay = true;
    bool Looping = false;

    // The movie at the address (a web address, a stream or a local file); an empty text stops and
    // empties the player.
    void setMovie(const QString& address);
    QUrl movie() const;
    static QUrl movieAddress(const QString& address);

    QMediaPlayer* player() const { return m_player; }

private:
    void updatePosition(qint64 position);
    void updateDuration(qint64 duration);
    void step(int direction);

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoWidget* m_video;
    QToolButton* m_play;
    QToolButton* m_stepBack;
    QToolButton* m_stepForward;
    QSlider* m_position;
    QSlider* m_volume;
};
