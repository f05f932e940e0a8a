#pragma once
// Playlist files (.pls, .m3u/.m3u8, .asx) that stream addresses often point to. The movie player
// plays their first entry: FFmpeg reads none of them as a list of addresses, except HLS.
#include <QString>
#include <QUrl>

namespace playback {

enum class PlaylistKind { None, Pls, M3u, Asx };
// The kind an address names by the end of its path (letter case ignored).
PlaylistKind playlistKind(const QUrl& address);

// The first entry of a playlist's text, absolute against the playlist's own address; empty when
// it names none. An HLS playlist is a stream FFmpeg plays itself: its own address comes back.
QString firstPlaylistEntry(PlaylistKind kind, const QString& text, const QUrl& playlistAddress);

// Whether the movie player may open the address: a web or stream address with a host (http,
// https, rtsp, rtmp, mms and their variants). Local files and the decoder's other protocols are
// never opened from the catalogue or from a list.
bool isStreamAddress(const QUrl& address);

// What the movie player is given for an address: Windows Media's mms:// becomes FFmpeg's
// mms-over-HTTP (mmsh://), which most such servers speak; anything else is unchanged.
QUrl playableAddress(const QUrl& address);

struct PlaylistResult {
    QUrl address;   // what to play; empty on failure
    QString error;  // the message key of what failed
    QString detail; // e.g. the HTTP status
};
// Downloads the playlist through the fetch module (blocking: call it on a worker) and follows
// playlists that name further playlists, a few levels deep.
PlaylistResult resolvePlaylist(const QUrl& address);

} // namespace playback
