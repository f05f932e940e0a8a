#pragma once
// The desktop's opener (xdg-open) for the life of the object: a script first on PATH that writes
// each address it is handed to a file of its own (one a line) and ends with the given exit code (3:
// it found no program), or, given a signal, ends by sending itself that signal. The seam runs it
// with no recorder's open handler in place.
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

class FakeOpener {
public:
    explicit FakeOpener(int exitCode, int signal = 0)
    {
        QFile opener(m_bin.filePath(QStringLiteral("xdg-open")));
        if (!opener.open(QIODevice::WriteOnly))
            qFatal("cannot write the fake opener");
        const QString end = signal ? QStringLiteral("kill -%1 $$").arg(signal) : QStringLiteral("exit %1").arg(exitCode);
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n%2\n").arg(handedFile(), end).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        platform::setOpenHandler({});
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // What the openers were handed, in order.
    QStringList handed() const
    {
        QFile file(handedFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Every opener started has ended and what it ended with has been handled.
    static bool allEnded()
    {
        if (!QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 60000))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

private:
    QString handedFile() const { return m_bin.filePath(QStringLiteral("handed")); }

    QTemporaryDir m_bin;
    const QByteArray m_path = qgetenv("PATH");
};

} // namespace testsupport
