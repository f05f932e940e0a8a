#pragma once
// Small GUI-free routines of the feed pane: the item filter, the fragment readers and the picture
// comparison. The same-named frmMain methods forward here.
#include <QString>
#include <QStringList>

class QImage;

namespace modFeedHelpers {

// Keeps the items whose `first` text contains the search text of every "value=..." term of
// `terms` ("|"-separated) and whose `second` text is not empty; removes every other item from all
// four parallel lists. The shorter of the other lists are first padded to the first's length.
void checkMatches(QStringList& first, QStringList& second, QStringList& third, QStringList& fourth,
                  const QString& terms);

// The text between the fragment's tags, else its "title" attribute.
QString getTitle(const QString& fragment);
// The "src" of the fragment's first img tag.
QString getImage(const QString& fragment);

// Whether two pictures are alike: samples every `step` pixels (a step below 1 counts as 1) from
// the bottom-right corner, and allows up to `tolerance` percent of differing samples. A null
// pointer is an absent picture; the same object (also two absent ones) is always alike.
bool PictureCompare(const QImage* picture1, const QImage* picture2, int step, int tolerance);

} // namespace modFeedHelpers
