#pragma once

#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QImage>
#include <QSize>

namespace testsupport {

// picture written in format ("png", "jpeg", ...), at quality where given (-1: the writer's own), and
// progressively where asked (JPEG).
QByteArray encodedPicture(const QImage& picture, const char* format, int quality = -1, bool progressive = false);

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

namespace testsupport {

// Pictures as sites serve them and as hostile hosts make them, for the tables of what a decode
// costs. JPEGs are made with the JPEG library itself, so every kind a site serves can be had.
struct JpegKind {
    int quality = 85;
    bool progressive = false;
    bool fullChroma = false; // 4:4:4 (else 4:2:0)
    enum Colour { Rgb, Grey, Cmyk } colour = Rgb;
    bool noise = true; // else the gradient alone: a large picture in few bytes
};
// A photo-like picture of w x h (colour noise over a gradient) as a JPEG of kind.
QByteArray photoJpegOf(int w, int h, const JpegKind& kind, quint32 seed = 1);
// jpeg with count empty segments of marker (0xFE a comment, 0xE1 and 0xE2 application data) right
// after its start.
QByteArray jpegWithEmptySegments(const QByteArray& jpeg, int marker, int count);
// jpeg with two stray bytes between its first two segments, which decoders pass with a warning.
QByteArray jpegWithStrayBytes(const QByteArray& jpeg);
// A progressive JPEG of a flat 2000 x 2000 picture whose smallest scan comes again and again,
// about size bytes in all.
QByteArray jpegOfManyScans(qint64 size);
// A GIF of 100 x 100 whose picture data, about size bytes, repeats the longest string its code
// table holds: each code of a few bits unpacks to thousands of pixels.
QByteArray gifOfRepeatedStrings(qint64 size);
// A GIF whose logical screen is 0 wide and 500 high, holding a frame of one pixel placed far out.
QByteArray gifWithFrameFarOut();
// A 64 x 64 PNG carrying count empty private chunks.
QByteArray pngWithPrivateChunks(int count);
// An icon of entries directory entries that all point at the one picture entry.
QByteArray iconOfEntries(const QByteArray& entry, int entries);
// A PNG of w x h with a text chunk of text in it.
QByteArray pngWithText(int w, int h, const QByteArray& text);
// An animated WebP of frames frames of w x h, each a lossy picture of its own.
QByteArray animatedWebp(int w, int h, int frames);
// jpeg carrying Exif data whose orientation is orientation (6: to be turned a quarter clockwise).
QByteArray jpegWithOrientation(const QByteArray& jpeg, int orientation);
// A JPEG of w x h in one colour, given in sRGB, stored in the colours of profile (and its profile
// carried along), as a photo of a wider gamut camera is.
QByteArray jpegInColourSpace(int w, int h, const QColor& colour, const QColorSpace& profile);
// A PNG of w x h of 8-bit RGBA, all zero (a large one is a few kilobytes).
QByteArray blankRgbaPng(int w, int h);
// A PNG of w x h of opaque 8-bit RGBA, red growing from left to right and green from top to bottom
// (gradientAt), packed to a few kilobytes however large.
QByteArray gradientRgbaPng(int w, int h);
// The colour of that gradient at x, y of a picture of size (fractions between pixels: the average
// of a part of it is the colour at the part's middle).
QColor gradientAt(const QSize& size, double x, double y);

} // namespace testsupport
