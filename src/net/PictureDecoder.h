#pragma once
// Every picture from outside the program (a download, a cache file) is decoded in the program's
// decoding helper, corvane-decoder, never in the program's own process: what a decoder costs in
// memory and time cannot be told from a picture's head (a few kilobytes can hold it for hours or
// take gigabytes), so the system caps it where it is spent. A few helpers are kept ready beside the
// program; each is given one picture at a time and the size it is to come out at, and gives back
// the picture at that size or nothing. A helper that passes a cap, crashes, breaks the exchange or
// is no longer wanted (its listing stopped, its channel left, the program ending) is ended there
// and then and replaced; its picture is no picture (the type icon).
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace modUsefulFunctions {

// The caps of one picture's decode. No cap is on the clock: a busy machine makes a decode late,
// never lost.
struct DecoderCaps {
    int dataMb = 0;          // memory the helper may take beyond what it holds when ready (RLIMIT_DATA)
    int cpuSeconds = 0;      // its processor time (RLIMIT_CPU; the program ends it a second beyond)
    int stallMs = 0;         // time it could run and used no processor time, nor moved a byte
    qint64 workingBytes = 0; // what its decoders may hold: a head that shows more is refused at once
};
DecoderCaps decoderCaps();

// The picture bytes hold, decoded in a helper and fitted into fit as resizeImage fits it (keeping
// its shape; a smaller picture made larger only when enlarge says so); with an invalid fit the
// whole picture, scaled down to at most picturePixels(). Only
// JPEG, PNG, GIF, BMP, ICO and WebP are pictures (decoder side: src/decoder/PictureDecoding.h).
// Blocks the calling thread until the answer came, a cap or a stall ended the helper, or stop()
// holds (asked every few milliseconds; the current job's cancel and the program's end always
// count). On the window's thread the window's events run meanwhile and Escape ends it. Null: no
// picture.
QImage decodePicture(const QByteArray& bytes, const QSize& fit = QSize(), const std::function<bool()>& stop = {},
                     bool enlarge = true);
// The same for a file's bytes (null for a file beyond pictureLimit()).
QImage decodePictureFile(const QString& path, const QSize& fit = QSize(), const std::function<bool()>& stop = {},
                         bool enlarge = true);

// Keeps a few helpers ready, so a picture never waits for one to start (the program's start).
void startPictureDecoders();
// Ends every helper at once; decodes under way end with no picture, and later ones start none
// (the program's end). A helper also ends with its program, however that ends.
void endPictureDecoders();
// The helper program and its first arguments (tests, benchmarks: the build's own helper, or a
// stand-in that crashes or hangs). Empty: corvane-decoder in the program's own folder.
void setPictureDecoderProgram(const QString& program, const QStringList& arguments = {});

struct DecoderFigures {
    int ready = 0;                // helpers waiting for a picture
    int starting = 0;             // helpers started and not yet ready
    int busy = 0;                 // helpers decoding one
    quint64 started = 0;          // helpers started since the program began
    quint64 ended = 0;            // helpers ended by a cap, a stall, a crash or a broken exchange
    quint64 stopped = 0;          // helpers ended because their picture was no longer wanted
    quint64 capped = 0;           // of those ended, by their processor cap (the system's or the program's)
    quint64 stalled = 0;          // of those ended, for making no progress while they could run
    qint64 lastEndedCpuMs = -1;   // the processor time the last one ended used for its picture
    qint64 peakKb = 0;            // the largest resident memory a helper told of in an answer
    QList<qint64> readyProcesses; // the process ids of the helpers waiting for a picture
};
DecoderFigures pictureDecoderFigures();

} // namespace modUsefulFunctions
