#pragma once
// Small channel and user databases for tests: made with the program's own schema in a temporary
// folder, filled row by row, and read back with plain SQL.
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

namespace testsupport {

class ChannelDbBuilder {
public:
    ChannelDbBuilder(); // an empty channel database and an empty user database
    QString dbTV() const { return m_dbTV; }
    QString dbTVUSER() const { return m_dbTVUSER; }
    QString folder() const { return m_dir.path(); }

    // Runs one statement with bound values on either database; false on an error.
    bool exec(const QString& path, const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row the statement returns.
    QVariantList column(const QString& path, const QString& sql, const QVariantList& values = {}) const;
    // The first value the statement returns (invalid when none).
    QVariant value(const QString& path, const QString& sql, const QVariantList& values = {}) const;

    void addChannel(int id, const QString& name, bool favorite = false, const QVariant& myRating = QVariant()) const;
    void addFeed(int feedId, int channelId, const QString& url) const;
    void addUserRow(int channelId, const QVariant& favorite, const QVariant& myRating = QVariant()) const;

    // A reply of the channel-database service with n CHANNEL and 2n FEED records, ids from firstId,
    // plus sites site definitions and a DATE record.
    static QString generatedReply(int n, int sites, int firstId = 1, const QString& stamp = QString());
    // One CHANNEL / FEED record with every field (tag included), values derived from the id.
    static QString channelRecord(int id, const QString& name);
    static QString feedRecord(int feedId, int channelId, const QString& url);

private:
    QTemporaryDir m_dir;
    QString m_dbTV;
    QString m_dbTVUSER;
};

} // namespace testsupport
