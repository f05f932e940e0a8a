/*
 * Turns a stream address that may name a playlist into the address the movie player should open.
 * resolvePlaylist picks the list's kind from the end of its path and downloads lists only over
 * http or https. It takes the first entry with that kind's parser and repeats on the entry, at
 * most kMaxNesting times. Every parser resolves its entry against the list's own address through
 * absoluteEntry, which keeps only stream addresses with a host. playableAddress stands apart: it
 * only rewrites an mms scheme.
 */
#include "Playlist.h"
#include "net/modUsefulFunctions.h"

#include <QRegularExpression>

namespace playback {
namespace {

// After four lists in a row, resolvePlaylist returns the fourth list's entry unfetched, even when
// that entry names a further list.
constexpr int kMaxNesting = 4;

QString absoluteEntry(const QString& entry, const QUrl& playlistAddress)
{
    const QString text = entry.trimmed();
    if (text.isEmpty())
        return QString();
    const QUrl url = playlistAddress.resolved(QUrl(text, QUrl::TolerantMode));
    return isStreamAddress(url) ? url.toString() : QString();
}

QString firstPls(const QString& text, const QUrl& base)
{
    // "FileN=address": the lowest N is the first entry, wherever its line stands.
    static const QRegularExpression file(QStringLiteral("^\\s*File(\\d+)\\s*=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::MultilineOption);
    // With File2=b written above File1=a, the result is a, because 1 < 2. Empty values are
    // skipped, and when two numbers tie the earlier line wins, since the test is a strict <.
    int best = -1;
    QString entry;
    for (auto it = file.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(1).toInt();
        const QString value = m.captured(2).trimmed();
        if (!value.isEmpty() && (best < 0 || n < best)) {
            best = n;
            entry = value;
        }
    }
    return absoluteEntry(entry, base);
}

QString firstM3u(const QString& text, const QUrl& base)
{
    // Comment lines such as #EXTM3U and #EXTINF are skipped. Only the first other non-blank line
    // is tried: if absoluteEntry rejects it, the result is empty and no later line is looked at.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith(QLatin1Char('#')))
            return absoluteEntry(entry, base);
    }
    return QString();
}

QString firstAsx(const QString& text, const QUrl& base)
{
    // <Ref href="..."/> inside an <Entry>, or an <EntryRef href> naming another list; the older
    // "[Reference] Ref1=..." form as well.
    static const QRegularExpression ref(
        QStringLiteral("<\\s*(?:Ref|EntryRef)\\b[^>]*?\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = ref.match(text);
    if (m.hasMatch()) {
        // At most one of the quoted, single-quoted and bare groups captures, so joining the three
        // gives that one value.
        QString value = m.captured(1) + m.captured(2) + m.captured(3);
        value.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return absoluteEntry(value, base);
    }
    static const QRegularExpression refLine(QStringLiteral("^\\s*Ref\\d+\\s*=(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::MultilineOption);
    // This form is read only when no Ref or EntryRef tag matched. It takes the first RefN line in
    // the text, not the one with the lowest N.
    const QRegularExpressionMatch line = refLine.match(text);
    return line.hasMatch() ? absoluteEntry(line.captured(1), base) : QString();
}

} // namespace

bool isStreamAddress(const QUrl& address)
{
    static const QStringList network{QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("mms"),
                                     QStringLiteral("mmsh"),  QStringLiteral("mmst"),  QStringLiteral("rtsp"),
                                     QStringLiteral("rtsps"), QStringLiteral("rtmp"),  QStringLiteral("rtmps"),
                                     QStringLiteral("rtmpt"), QStringLiteral("rtmpts")};
    // A host is required, so an address such as "http:/path" with no host fails.
    return address.isValid() && !address.host().isEmpty() && network.contains(address.scheme().toLower());
}

PlaylistKind playlistKind(const QUrl& address)
{
    const QString path = address.path().toLower();
    if (path.endsWith(QLatin1String(".pls")))
        return PlaylistKind::Pls;
    if (path.endsWith(QLatin1String(".m3u")) || path.endsWith(QLatin1String(".m3u8")))
        return PlaylistKind::M3u;
    if (path.endsWith(QLatin1String(".asx")) || path.endsWith(QLatin1String(".wax")) ||
        path.endsWith(QLatin1String(".wvx")))
        return PlaylistKind::Asx;
    return PlaylistKind::None;
}

QString firstPlaylistEntry(PlaylistKind kind, const QString& text, const QUrl& playlistAddress)
{
    switch (kind) {
    case PlaylistKind::Pls:
        return firstPls(text, playlistAddress);
    case PlaylistKind::M3u:
        // An HLS list is returned as its own address, so resolvePlaylist's next == current test
        // ends the loop there.
        if (text.contains(QLatin1String("#EXT-X-"), Qt::CaseInsensitive))
            return playlistAddress.toString();
        return firstM3u(text, playlistAddress);
    case PlaylistKind::Asx:
        return firstAsx(text, playlistAddress);
    case PlaylistKind::None:
        break;
    }
    return QString();
}

QUrl playableAddress(const QUrl& address)
{
    if (address.scheme().compare(QLatin1String("mms"), Qt::CaseInsensitive) != 0)
        return address;
    QUrl out = address;
    out.setScheme(QStringLiteral("mmsh"));
    return out;
}

PlaylistResult resolvePlaylist(const QUrl& address)
{
    PlaylistResult out;
    QUrl current = address;
    for (int level = 0; level < kMaxNesting; ++level) {
        const PlaylistKind kind = playlistKind(current);
        const QString scheme = current.scheme().toLower();
        // A non-playlist, or a list on a scheme such as rtsp, is returned unfetched.
        if (kind == PlaylistKind::None || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            out.address = current;
            return out;
        }
        // The call blocks until the fetch ends.
        const modUsefulFunctions::FetchResult reply =
            modUsefulFunctions::fetch(current.toString(QUrl::FullyEncoded), nullptr, 0, 20);
        if (!reply.succeeded()) {
            out.error = QStringLiteral("MSG_PLAY02");
            // A reply with an error status gives "HTTP 404"-style detail. When no reply came at
            // all, the fetch's own text is used instead.
            out.detail = reply.replied() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.text;
            return out;
        }
        const QString entry = firstPlaylistEntry(kind, reply.text, current);
        if (entry.isEmpty()) {
            out.error = QStringLiteral("MSG_PLAY03");
            return out;
        }
        const QUrl next(entry, QUrl::TolerantMode);
        if (next == current) { // an HLS list, or a list naming itself
            out.address = current;
            return out;
        }
        // From here the entry becomes the address judged by the next pass, so an entry that is not
        // a list is returned at the top of that pass.
        current = next;
    }
    out.address = current;
    return out;
}

} // namespace playback
