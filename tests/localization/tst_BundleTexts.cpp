#include "LangFixtures.h"
#include "TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

using namespace langtest;
using modLanguages::detail::findGroup;
using modLanguages::detail::itemsPart;
using modLanguages::detail::splitLines;

namespace {
// Keys of a group's one-line items, in order.
QStringList itemKeys(const QString& file, const QString& language)
{
    QStringList keys;
    const auto g = findGroup(file, language);
    if (!g)
        return keys;
    static const QRegularExpression item(QStringLiteral("^<([A-Za-z0-9_]+)>.*</\\1>$"));
    bool inHelp = false;
    for (const QString& line : splitLines(itemsPart(g->text))) {
        if (line.startsWith("<APP_HELP_HTML>", Qt::CaseInsensitive))
            inHelp = true;
        if (inHelp) {
            inHelp = !line.contains("</APP_HELP_HTML>", Qt::CaseInsensitive);
            continue;
        }
        const auto m = item.match(line);
        if (m.hasMatch())
            keys << m.captured(1);
    }
    return keys;
}
} // namespace

// The shipped language files: complete, consistent, and the built-in English texts unchanged.
class tst_BundleTexts : public QObject {
    Q_OBJECT
private slots:
    void shippedFilesAreCompleteInBothLanguages()
    {
        for (const char* name : {"Localization1.txt", "LocalizationGlobal.txt"}) {
            const QString text = QString::fromUtf8(modLanguages::detail::bundleText(name));
            QVERIFY2(text.startsWith("<?xml"), name);
            const QStringList en = itemKeys(text, "English - English");
            const QStringList de = itemKeys(text, "German - Deutsch");
            QVERIFY2(!en.isEmpty(), name);
            QCOMPARE(QSet<QString>(de.begin(), de.end()), QSet<QString>(en.begin(), en.end()));
            QCOMPARE(QSet<QString>(en.begin(), en.end()).size(), en.size()); // no key twice
        }
    }

    void everyMessageInEnglishAndGerman()
    {
        LangFolder f;
        modLanguages::createLanguageFiles();
        modLanguages::aLangList = modLanguages::ListLangs();
        QCOMPARE(modLanguages::aLangList, (QStringList{"English - English", "German - Deutsch"}));

        QStringList keys;
        for (const QString& e : modLanguages::aMessages())
            if (!e.isEmpty())
                keys << e.section('|', 0, 0);
        QCOMPARE(keys.size(), 98);

        modLanguages::LoadLang("English - English");
        for (const QString& k : keys) {
            QString expected = modLanguages::getMessage(k);
            expected[0] = expected[0].toUpper();
            QCOMPARE(modLanguages::getCaption(k), expected);
        }

        modLanguages::LoadLang("German - Deutsch");
        QCOMPARE(modLanguages::strLangShort, QStringLiteral("en"));
        QCOMPARE(modLanguages::getCaption("MSG_COL07"), QStringLiteral("Meine Bewertung"));
        QCOMPARE(modLanguages::getCaption("FRMPROXY_RBPROXY1"),
                 QStringLiteral("Einstellungen für dieses Netzwerk automatisch erkennen"));
        for (const QString& k : keys)
            QVERIFY2(!modLanguages::getCaption(k).isEmpty(), qPrintable(k));
    }
};

CORVANE_TEST(tst_BundleTexts)
#include "tst_BundleTexts.moc"
