#include "FakeHostProcess.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace testsupport {

FakeHostProcess::FakeHostProcess(const FakeRoutes& routes) : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(QStringLiteral(CORVANE_FAKE_HOST_PATH));
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start();
    if (!m_process->waitForStarted(30000)) {
        m_error = QStringLiteral("the fake host did not start: %1").arg(m_process->errorString());
        return;
    }
    m_process->write(encodeRoutes(routes));
    // Its port, on a line of its own, once it listens. The bound only keeps a broken helper from
    // holding the test: it answers within milliseconds.
    const QDeadlineTimer deadline(30000);
    while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    const QByteArray line = m_process->readLine().trimmed();
    bool ok = false;
    const uint port = line.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        m_error = QStringLiteral("the fake host did not listen (it said \"%1\")").arg(QString::fromLatin1(line));
        return;
    }
    m_port = quint16(port);
}

FakeHostProcess::~FakeHostProcess()
{
    // Its input's end is its sign to end; it is killed if it does not.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

QString FakeHostProcess::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

} // namespace testsupport
