#pragma once
// The texts of one language group of the shipped language file, as if that language were chosen
// (no program folder needed). An empty group name, or one the file lacks, leaves the built-in texts.
#include "localization/LangText.h"
#include "localization/modLanguages.h"

namespace testsupport {

inline void useShippedLanguage(const QString& group)
{
    using namespace modLanguages::detail;
    const auto found = findGroup(QString::fromUtf8(bundleText(QStringLiteral("Localization1.txt"))), group);
    setLangData(found ? splitLines(itemsPart(found->text)) : QStringList());
}

} // namespace testsupport
