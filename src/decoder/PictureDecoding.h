#pragma once
// One picture from outside the program, decoded and brought to the size it is shown at. This runs
// in the decoding helper (corvane-decoder), never in the program itself: a decoder's real cost in
// memory and time cannot be read from a picture's head, so it is capped by the system around the
// helper (see PictureDecoder.h), and the checks here only refuse at once what could never fit.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pictures {

struct Limits {
    // Most pixels a whole picture comes out at (asked without a box to fit).
    qint64 pixels = 8LL * 1024 * 1024;
    // What a decoder may hold for its own work (the picture at full size, a progressive JPEG's
    // coefficients, 16-bit samples): a head that shows more is refused without decoding.
    qint64 working = 160LL * 1024 * 1024;
};

// The picture bytes hold: only JPEG, PNG, GIF, BMP, ICO (its first picture) and WebP (an
// animation's first frame), told from the bytes themselves. Fitted into fit as resizeImage fits it
// (keeping its shape: a landscape picture as wide as the box, any other as high), a smaller one
// made larger only when enlarge says so; with an invalid fit, the whole picture, scaled down to at
// most limits.pixels. Null for anything else, for a picture that does not decode, and for one
// whose head shows more than the limits allow.
QImage decode(const QByteArray& bytes, const QSize& fit, const Limits& limits, bool enlarge = true);

// A picture scaled to width x height (keepAspect: a landscape picture to the width, any other to
// the height, the other side following), stepped down within maxWidth x maxHeight when those are
// given, as 32-bit ARGB. Made smaller, each pixel is the average of those it stands for, in the
// picture's own colours whatever its format (1-bit, palette, grey, 16-bit, with alpha or without),
// read a few rows at a time: it holds the smaller picture and little besides. Made larger, it is
// drawn smoothly. Null when it cannot be made (memory): no picture, never an empty one.
QImage resizeImage(const QImage& picture, int width, int height, bool keepAspect, int maxWidth = 0, int maxHeight = 0);

} // namespace pictures
