#pragma once
// Writing a file whole or not at all. Every file the program writes goes through saveFile.
//
// QSaveFile alone is not enough: when a small write sits in its buffer and the disk is full, the
// buffer's flush inside commit() fails, yet commit() renames the short file into place and
// reports success, so the old file is replaced by an empty one. saveFile checks every write and
// the flush before the rename, and the size of the file afterwards.
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace platform {

struct SaveResult {
    bool ok = false;
    bool diskFull = false; // the file system had no room left
    QString error;         // why it failed, in the system's words; empty on success
    explicit operator bool() const { return ok; }
};

// Replaces the file at path with bytes. The new content is written beside it and renamed into
// place only when every byte reached the disk; on any failure the old file stays as it was.
SaveResult saveFile(const QString& path, const QByteArray& bytes);
// The same for writers that stream into a device (a picture writer): write returns false when it
// failed; what it wrote is then not used.
SaveResult saveFile(const QString& path, const std::function<bool(QIODevice&)>& write);

// Whether the disk holding path (a file or folder) has room for bytes more; true when it cannot
// be told.
bool diskHasRoom(const QString& path, qint64 bytes = 256 * 1024);

// Test seam: while set, every save whose path the predicate accepts fails as on a full disk, after
// its temporary file was opened. Pass {} to restore.
using SaveFault = std::function<bool(const QString& path)>;
void setSaveFault(SaveFault fault);

} // namespace platform
