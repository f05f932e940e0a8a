#pragma once
// The channel list's table model: one row per channel of a channel array, nine columns, the tag
// of a row is the channel's index in the array it was filled from. Rows arrive in whole batches
// (one insert per batch), so a list of 200,000 channels costs the view a single layout pass.
#include "browse/ChannelLoaders.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace browse {

// Cell 5: the average rating cut (not rounded) to three characters: 0 gives "0.0", 3.75 "3.7".
QString ratingText(double rating);
// Cell 4: the favourites count padded with "0" to at least six characters.
QString favoritesText(int favorites);

class ChannelListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColumnCount = 9 };
    static constexpr int TagRole = Qt::UserRole + 1;

    explicit ChannelListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // Appends the rows; row i of the batch gets the tag firstTag + i.
    void appendRows(const QList<ListedCam>& rows, int firstTag);
    void clear();

    // Text "Yes" of the Featured column (the caller passes the translated text).
    void setYesText(const QString& text) { m_yes = text; }

    QString tagAt(int row) const;
    clsVideoPtr camAt(int row) const;
    bool isBold(int row) const;
    void setBold(int row, bool bold);
    QString cellText(int row, int column) const;
    // Tells the views that a row's record changed (own rating, favourite).
    void refreshRow(int row);

private:
    struct Row {
        clsVideoPtr cam;
        QString name;
        int tag = 0;
        bool bold = false;
    };
    QList<Row> m_rows;
    QStringList m_headers;
    QString m_yes = QStringLiteral("Yes");
};

} // namespace browse
