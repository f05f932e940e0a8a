#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace testsupport {

// A PNG file of w x h pixels in one colour, for fake servers that hand out pictures.
QByteArray pngBytes(int w, int h, const QColor& colour = Qt::blue);

// A photo-like JPEG of w x h: colour noise over a gradient, so it stays large as a real photo does
// (at 3000 x 2000 about 1 MB per 10 of quality above 50). The same seed gives the same bytes.
QByteArray photoJpeg(int w, int h, int quality, quint32 seed = 1, bool progressive = false);
// jpeg with the size its frame header names set to size (its data left as it is).
QByteArray withJpegSize(QByteArray jpeg, const QSize& size);
// A PNG file made without the picture in memory: w x h of 1-bit grey (or 16-bit RGBA, all zero),
// its data packed as it is made, so a huge one is a few kilobytes.
QByteArray blankPng(int w, int h, bool sixteenBitRgba = false);
// A PNG-like chunk: length, type, data and its checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// An icon file of one picture: entry is a whole PNG or a BMP header with its data.
QByteArray iconHolding(const QByteArray& entry);

} // namespace testsupport
