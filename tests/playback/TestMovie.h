#pragma once
// Media made by the tests themselves, so no codec is needed to read them.
// makeTestMovie: an AVI file with raw YUV 4:2:0 frames ("I420") and a sound track of 16-bit PCM
// (a soft 440 Hz tone), interleaved frame by frame and indexed. Each frame is a flat shade,
// brighter frame by frame.
// makeTestSound: a WAV file of the same tone, which the web engine plays in a media element.
#include <QByteArray>
#include <QtEndian>
#include <cmath>

namespace testmedia {

inline void putLE32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void putLE16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline QByteArray riffChunk(const char* fourcc, const QByteArray& data)
{
    QByteArray out(fourcc, 4);
    putLE32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
    return out;
}

inline QByteArray riffList(const char* type, const QByteArray& data)
{
    return riffChunk("LIST", QByteArray(type, 4) + data);
}

// count samples of the tone, starting at sample first.
inline QByteArray tone(int first, int count, int rate)
{
    QByteArray out;
    out.reserve(count * 2);
    for (int i = 0; i < count; ++i)
        putLE16(out, quint16(qint16(1000 * std::sin(2 * M_PI * 440 * double(first + i) / rate))));
    return out;
}

} // namespace testmedia

inline QByteArray makeTestMovie(int frames, int fps = 25, int width = 32, int height = 24)
{
    using namespace testmedia;
    const int rate = 8000;
    const int samplesPerFrame = rate / fps;
    const int luma = width * height;
    const int chroma = (width / 2) * (height / 2);
    const quint32 frameBytes = quint32(luma + 2 * chroma);

    QByteArray avih;
    for (quint32 v : {quint32(1000000 / fps), 0u, 0u, 0x10u /* has index */, quint32(frames), 0u, 2u /* streams */,
                      frameBytes, quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        putLE32(avih, v);

    // Stream headers: type, handler, flags, priority+language, initial frames, scale, rate, start,
    // length, buffer size, quality, sample size, then the frame rectangle.
    auto streamHeader = [](const char* type, const char* handler, quint32 scale, quint32 rateValue, quint32 length,
                           quint32 buffer, quint32 sampleSize, quint16 w, quint16 h) {
        QByteArray s(type, 4);
        s += QByteArray(handler, 4);
        for (quint32 v : {0u, 0u, 0u, scale, rateValue, 0u, length, buffer, 0xFFFFFFFFu, sampleSize})
            putLE32(s, v);
        for (quint16 v : {quint16(0), quint16(0), w, h})
            putLE16(s, v);
        return s;
    };
    QByteArray bitmapInfo;
    putLE32(bitmapInfo, 40);
    putLE32(bitmapInfo, quint32(width));
    putLE32(bitmapInfo, quint32(height));
    putLE16(bitmapInfo, 1);  // planes
    putLE16(bitmapInfo, 12); // bits per pixel
    bitmapInfo += QByteArray("I420", 4);
    putLE32(bitmapInfo, frameBytes);
    for (int i = 0; i < 4; ++i)
        putLE32(bitmapInfo, 0);
    QByteArray waveFormat;
    putLE16(waveFormat, 1); // PCM
    putLE16(waveFormat, 1); // mono
    putLE32(waveFormat, rate);
    putLE32(waveFormat, rate * 2);
    putLE16(waveFormat, 2);
    putLE16(waveFormat, 16);
    putLE16(waveFormat, 0);

    const QByteArray header = riffList(
        "hdrl", riffChunk("avih", avih) +
                    riffList("strl", riffChunk("strh", streamHeader("vids", "I420", 1, quint32(fps), quint32(frames),
                                                                    frameBytes, 0, quint16(width), quint16(height))) +
                                         riffChunk("strf", bitmapInfo)) +
                    riffList("strl", riffChunk("strh", streamHeader("auds", "\0\0\0\0", 2, rate * 2,
                                                                    quint32(frames * samplesPerFrame),
                                                                    quint32(samplesPerFrame * 2), 2, 0, 0)) +
                                         riffChunk("strf", waveFormat)));

    QByteArray movi;
    QByteArray index;
    auto add = [&movi, &index](const char* id, const QByteArray& data) {
        index += QByteArray(id, 4);
        putLE32(index, 0x10); // key frame
        putLE32(index, quint32(4 + movi.size()));
        putLE32(index, quint32(data.size()));
        movi += riffChunk(id, data);
    };
    for (int i = 0; i < frames; ++i) {
        QByteArray picture(luma, char(16 + (200 * i) / qMax(1, frames - 1)));
        picture += QByteArray(2 * chroma, char(128));
        add("00dc", picture);
        add("01wb", tone(i * samplesPerFrame, samplesPerFrame, rate));
    }
    return riffChunk("RIFF", QByteArray("AVI ", 4) + header + riffList("movi", movi) + riffChunk("idx1", index));
}

inline QByteArray makeTestSound(int milliseconds, int rate = 8000)
{
    using namespace testmedia;
    const QByteArray samples = tone(0, rate * milliseconds / 1000, rate);
    QByteArray format;
    putLE16(format, 1); // PCM
    putLE16(format, 1); // mono
    putLE32(format, quint32(rate));
    putLE32(format, quint32(rate * 2));
    putLE16(format, 2);
    putLE16(format, 16);
    return riffChunk("RIFF", QByteArray("WAVE", 4) + riffChunk("fmt ", format) + riffChunk("data", samples));
}
