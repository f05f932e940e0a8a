#pragma once
// The growth of this process's peak memory over a stretch of a test.
#include <QByteArray>
#include <QFile>

namespace testsupport {

// A memory figure of this process from /proc/self/status, in kB (-1 when unknown).
inline qint64 memoryKb(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The growth of this process's peak memory from its making on, in kB. The peak (VmHWM) starts
// again from what the process holds then (clear_refs). Not measurable where /proc does not allow
// that, nor under the address sanitizer: it keeps freed memory aside (a quarantine of up to 256 MB)
// before it is used again, so the peak there counts memory long let go of; the plain build
// measures it.
class PeakMemory {
public:
    // Why the peak cannot be measured here, or null.
    static const char* unmeasurable()
    {
#ifdef __SANITIZE_ADDRESS__
        return "freed memory stays resident under the address sanitizer";
#else
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        return clearRefs.open(QIODevice::WriteOnly) && memoryKb("VmHWM") >= 0
                   ? nullptr
                   : "the peak memory of the process cannot be measured here";
#endif
    }
    PeakMemory() : m_before(memoryKb("VmRSS"))
    {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        m_started = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
    }
    bool started() const
    {
        return m_started;
    }
    // May be below 0: memory the process let go of meanwhile.
    qint64 grewKb() const
    {
        return memoryKb("VmHWM") - m_before;
    }

private:
    qint64 m_before;
    bool m_started = false;
};

} // namespace testsupport
