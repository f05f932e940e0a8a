#pragma once

#include <QByteArray>
#include <QColor>

namespace testsupport {

// A PNG file of w x h pixels in one colour, for fake servers that hand out pictures.
QByteArray pngBytes(int w, int h, const QColor& colour = Qt::blue);

} // namespace testsupport
