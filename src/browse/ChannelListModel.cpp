/*
 * Serves the channel list's rows to Qt views: each Row pairs a shared channel record with its
 * display name, tag and bold flag, and cellText turns the record into the nine column texts. Rows
 * arrive only through appendRows and leave together through clear; setBold and refreshRow tell the
 * views what changed.
 */
#include "browse/ChannelListModel.h"

#include "net/modUsefulFunctions.h"

#include <QFont>

namespace browse {

// Works on the default text of QString::number: 4 becomes "4.0", 4.5 stays "4.5", and 3.75 is cut
// to "3.7".
QString ratingText(double rating)
{
    const QString t = QString::number(rating);
    switch (t.size()) {
    case 1:
        return t + QStringLiteral(".0");
    case 2:
        return t + QStringLiteral("0");
    case 3:
        return t;
    default:
        return t.left(3);
    }
}

QString favoritesText(int favorites)
{
    return modUsefulFunctions::PadZero(QString::number(favorites), 6);
}

ChannelListModel::ChannelListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Header texts start empty, one per column, so headerData can index any column before
    // setHeaderData has filled it.
    m_headers.resize(ColumnCount);
}

int ChannelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChannelListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ChannelListModel::cellText(int row, int column) const
{
    // The record behind a row is dereferenced without a check, so rows must hold non-null records.
    if (row < 0 || row >= m_rows.size())
        return QString();
    const Row& r = m_rows.at(row);
    const clsVideo& c = *r.cam;
    switch (column) {
    case 0:
        return r.name;
    case 1:
        return c.Type;
    case 2:
        return c.Category;
    case 3:
        return c.Language;
    case 4:
        return favoritesText(c.Favorites);
    case 5:
        return ratingText(c.Rating);
    case 6:
        return QString::number(c.MyRating);
    case 7:
        return c.Description;
    case 8:
        return c.Featured ? m_yes : QString();
    default:
        return QString();
    }
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(index.row(), index.column());
    case Qt::FontRole:
        // Only the name column turns bold; other cells take the view's font.
        if (index.column() == 0 && m_rows.at(index.row()).bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case TagRole:
        return tagAt(index.row());
    default:
        return {};
    }
}

QVariant ChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_headers.at(section);
    // Vertical headers and other roles keep the base model's answer.
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ChannelListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void ChannelListModel::appendRows(const QList<ListedCam>& rows, int firstTag)
{
    // An empty batch returns before beginInsertRows, which would otherwise get a last row before
    // its first.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // With 5 rows held, a batch of 3 and firstTag 5 become rows 5 to 7, tagged 5, 6 and 7.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    int tag = firstTag;
    for (const ListedCam& l : rows)
        m_rows.append({l.cam, l.displayName, tag++, l.unseen});
    endInsertRows();
}

void ChannelListModel::clear()
{
    // Clearing an empty model sends no reset to the views.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString ChannelListModel::tagAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? QString::number(m_rows.at(row).tag) : QString();
}

clsVideoPtr ChannelListModel::camAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).cam : clsVideoPtr();
}

bool ChannelListModel::isBold(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).bold;
}

void ChannelListModel::setBold(int row, bool bold)
{
    // No signal when the flag already holds its value; a change repaints only the name cell's
    // font.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).bold == bold)
        return;
    m_rows[row].bold = bold;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::FontRole});
}

void ChannelListModel::refreshRow(int row)
{
    // All nine cells are announced, since a record change can touch any of them.
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

} // namespace browse
