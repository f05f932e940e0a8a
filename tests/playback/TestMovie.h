#pragma once
// A movie made by the test itself: raw YUV 4:2:0 frames in a YUV4MPEG2 stream, which FFmpeg reads
// without any codec. Each frame is a flat shade, brighter frame by frame.
#include <QByteArray>

inline QByteArray makeTestMovie(int frames, int fps = 25, int width = 32, int height = 24)
{
    QByteArray movie = QByteArrayLiteral("YUV4MPEG2 W") + QByteArray::number(width) + " H" +
                       QByteArray::number(height) + " F" + QByteArray::number(fps) + ":1 Ip A1:1 C420jpeg\n";
    const int luma = width * height;
    const int chroma = (width / 2) * (height / 2);
    for (int i = 0; i < frames; ++i) {
        movie += "FRAME\n";
        movie += QByteArray(luma, char(16 + (200 * i) / qMax(1, frames - 1)));
        movie += QByteArray(2 * chroma, char(128));
    }
    return movie;
}
