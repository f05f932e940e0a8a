#pragma once
// Reading a file the program finds by name (its own folder, its resource folder, its caches).
//
// Only a regular file, or a symbolic link to one, is read. Anything else in its place counts as a
// file that cannot be read: opening a FIFO for reading waits for a writer for good, and opening a
// device may do anything. The name is looked up without opening what it names, and what is read is
// that very file, so nothing can be slipped in between the look and the read. Qt's resource paths
// (":/...") are read as they are.
#include <QByteArray>
#include <QString>

class QFile;

namespace platform {

struct FileRead {
    enum Status {
        Read,       // bytes hold the whole file
        Missing,    // nothing of that name
        NotRegular, // a FIFO, socket, device or folder in its place: not opened
        TooLarge,   // more than the reader's limit: not read
        Failed,     // no permission, an I/O error
    };
    Status status = Failed;
    QByteArray bytes;
    explicit operator bool() const { return status == Read; }
};

// True when path names a regular file, or a link to one. Never opens it.
bool isRegularFile(const QString& path);
// True when something is at path (a link is followed) that is not a regular file.
bool isSpecialFile(const QString& path);

// The most bytes a file read whole may hold unless its reader names its own bound. A language, help
// or bundle file (a downloaded one among them) stays far below it; a file of any size read whole
// would take all the memory there is and end the program.
inline constexpr qint64 kWholeFileLimit = 256LL * 1024 * 1024;

// The whole file; limit: the most bytes it may hold (below 0: any number); more is TooLarge.
FileRead readRegularFile(const QString& path, qint64 limit = kWholeFileLimit);

// Opens file (not yet open) for reading, only when path is a regular file or a link to one. False
// otherwise, and file stays closed.
bool openRegularFile(QFile& file, const QString& path);

} // namespace platform
