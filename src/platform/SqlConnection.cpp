#include "SqlConnection.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace platform {

namespace {
QAtomicInteger<quint64> g_counter;
}

SqlConnection::SqlConnection(const QString& path, Mode mode, int busyTimeoutMs)
    : m_name(QStringLiteral("corvane-%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
    if (mode == OpenExisting && !QFile::exists(path)) {
        m_error = QStringLiteral("no such file");
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        m_error = db.lastError().text();
}

SqlConnection::~SqlConnection()
{
    close();
}

bool SqlConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void SqlConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace platform
