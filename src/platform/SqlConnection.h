#pragma once
// A QSqlDatabase connection with a unique name, owned by one thread and removed when this object
// goes out of scope. Every database operation of the program opens one of these.
#include <QSqlDatabase>
#include <QString>

namespace platform {

class SqlConnection {
public:
    enum Mode { CreateOrOpen, OpenExisting };
    explicit SqlConnection(const QString& path, Mode mode = CreateOrOpen, int busyTimeoutMs = 5000);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    bool isOpen() const;
    QSqlDatabase database() const;
    QString errorText() const { return m_error; }
    void close();

private:
    QString m_name;
    QString m_error;
};

} // namespace platform
