#include "modIcons.h"

namespace modIcons {

QList<clsIcons> aIconArray;

void changeFormIcons(QWidget*, const QString&) {}

} // namespace modIcons
