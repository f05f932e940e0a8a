#pragma once
// Turns at a store's write lock between a bulk writer (the update, which holds the lock batch
// after batch) and the window's writers (a click), which would otherwise meet the lock every time:
// the update takes it again the moment it commits. GUI-free; any thread.
#include <QString>
#include <functional>

namespace channeldb {

// A writer waiting for the store at path, named for the life of the object: a bulk writer lets it
// in at the end of its current batch. Keep it until the write is done.
class WaitingWriter {
public:
    explicit WaitingWriter(const QString& path);
    ~WaitingWriter();
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;

private:
    QString m_key;
};

// Between two batches of a bulk write to path: holds back while a WaitingWriter waits for that
// store, at most maxWaitMs (so a writer that never goes cannot stall the run), and returns as soon
// as none waits any more or cancelled() is true.
void giveWayToWaitingWriters(const QString& path, int maxWaitMs, const std::function<bool()>& cancelled = {});
// True while a WaitingWriter waits for the store at path.
bool writersWaiting(const QString& path);

// Whether the store's write lock can be had right now (taken and let go at once, without waiting).
enum class WriteLock {
    Free,   // nobody holds it
    Held,   // another connection or program holds it
    Unknown // the store cannot be opened or written at all: the write itself will tell why
};
WriteLock tryWriteLock(const QString& path);

} // namespace channeldb
