/*
 * Tests spell checking: which dictionary a language name picks, which stretches of text count as
 * words, underlining of misspelt words in a text area, words the program knows, and the
 * right-click menu of suggestions. DictionaryFolder points the checker at a temporary folder for
 * its lifetime and writes Hunspell-style .dic and .aff files there. underlined reads the
 * spell-check underline ranges back from each block's layout, and words turns the start and length
 * pairs of spellCheckedWords into strings. Loading is awaited with QTRY on isReady, for up to 30
 * seconds, before underlines are compared.
 */
#include "TestRegistry.h"
#include "platform/SpellChecker.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFocusEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Small dictionaries written for the test: an English and a German one.
struct DictionaryFolder {
    QTemporaryDir dir;
    // The destructor body clears the setting before the dir member is destroyed, so no later test
    // sees a folder that has been removed.
    DictionaryFolder() { platform::setSpellDictionaryFolder(dir.path()); }
    ~DictionaryFolder() { platform::setSpellDictionaryFolder(QString()); }
    // withAff false writes only the .dic file, for the case of a missing affix file.
    void add(const QString& name, const QStringList& words, bool withAff = true)
    {
        QFile dic(dir.filePath(name + QStringLiteral(".dic")));
        QVERIFY(dic.open(QIODevice::WriteOnly));
        // The first line is the word count; kEnglish gives "9", then one word per line.
        dic.write(QByteArray::number(words.size()) + '\n' + words.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (withAff) {
            QFile aff(dir.filePath(name + QStringLiteral(".aff")));
            QVERIFY(aff.open(QIODevice::WriteOnly));
            // SET gives the encoding of both files; TRY lists the letters tried when suggestions
            // are made.
            aff.write("SET UTF-8\nTRY esianrtolcdugmphbyfvkwzäöüß\n");
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

const QStringList kEnglish = {"hello", "world", "it's", "a", "fine", "day", "see", "and", "mail"};
const QStringList kGerman = {"Haus", "Welt", "schön"};

// Range starts are relative to their block, so each block's own text is cut.
QStringList underlined(const QTextDocument* doc)
{
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                out << b.text().mid(r.start, r.length);
    return out;
}

QStringList words(const QString& text)
{
    QStringList out;
    for (const auto& [start, length] : platform::spellCheckedWords(text))
        out << text.mid(start, length);
    return out;
}

} // namespace

class tst_SpellChecker : public QObject {
    Q_OBJECT
private slots:
    void dictionaryOfTheChosenLanguage_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        const QStringList both = {"en_US", "de_DE"};
        QTest::newRow("German") << both << "German - Deutsch"
                                << "de_DE";
        QTest::newRow("English") << both << "English - English"
                                 << "en_US";
        QTest::newRow("no language chosen") << both << ""
                                            << "en_US";
        QTest::newRow("language without dictionary") << both << "French - Français"
                                                     << "en_US";
        QTest::newRow("unknown language") << both << "Klingon - tlhIngan"
                                          << "en_US";
        QTest::newRow("another German") << QStringList{"en_US", "de_AT"} << "German - Deutsch"
                                        << "de_AT";
        QTest::newRow("another English") << QStringList{"en_GB"} << "German - Deutsch"
                                         << "en_GB";
        QTest::newRow("none installed") << QStringList{} << "German - Deutsch"
                                        << "";
        QTest::newRow("affix file missing") << QStringList{"en_US", "de_DE!"} << "German - Deutsch"
                                            << "en_US";
    }
    void dictionaryOfTheChosenLanguage()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        DictionaryFolder folder;
        // Taken by value so the '!' marker can be stripped from the copy.
        for (QString name : installed) {
            const bool withAff = !name.endsWith(QLatin1Char('!'));
            name.remove(QLatin1Char('!'));
            folder.add(name, kEnglish, withAff);
        }
        // An empty expected name means no dictionary at all, an empty path.
        QCOMPARE(platform::spellDictionaryFor(language), expected.isEmpty() ? QString() : folder.path(expected));
    }

    void wordsThatAreChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("prose") << "Hello, wrold! It's fine." << QStringList{"Hello", "wrold", "It's", "fine"};
        QTest::newRow("umlauts and curly apostrophe")
            << QString::fromUtf8("schön Straße don’t")
            << QStringList{QString::fromUtf8("schön"), QString::fromUtf8("Straße"), QString::fromUtf8("don’t")};
        // Single letters, and tokens with digits or underscores, are not checked, so of these only
        // "ok" is left.
        QTest::newRow("single letters and digits") << "a I mp3 x2y 3D abc_def ok" << QStringList{"ok"};
        // Web and mail addresses are skipped whole, so their misspelt parts are not checked.
        QTest::newRow("addresses") << "see http://exmple.org/pge and mail ann@exmple.org www.exmple.org"
                                   << QStringList{"see", "and", "mail"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void wordsThatAreChecked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(words(text), expected);
    }

    void misspeltWordsAreUnderlinedInTheLanguageOfTheMoment()
    {
        DictionaryFolder folder;
        folder.add(QStringLiteral("en_US"), kEnglish);
        folder.add(QStringLiteral("de_DE"), kGerman);
        QString language = QStringLiteral("German - Deutsch");
        QTextEdit edit;
        platform::SpellChecker* checker = platform::attachSpellChecker(&edit, [&] { return language; });
        QCOMPARE(platform::spellCheckerOf(&edit), checker);
        QCOMPARE(checker->dictionary(), folder.path(QStringLiteral("de_DE")));
        // "Hause" is not in kGerman and "hello" is not German, so these two should be marked.
        edit.setPlainText(QString::fromUtf8("Haus Welt Hause\nschön hello"));
        QTRY_VERIFY_WITH_TIMEOUT(checker->isReady(), 30000);
        QCOMPARE(underlined(edit.document()), (QStringList{"Hause", "hello"}));

        // Typing re-checks the block that changed.
        QTextCursor c(edit.document());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" Welt Wellt"));
        // Compared without waiting, so the changed block is expected to be re-checked by the time
        // insertText returns.
        QCOMPARE(underlined(edit.document()), (QStringList{"Hause", "hello", "Wellt"}));

        // A language chosen meanwhile is taken up when the area gains focus.
        language = QStringLiteral("English - English");
        QSignalSpy ready(checker, &platform::SpellChecker::ready);
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        // Focus-in makes the checker ask for the language again; the dictionary changes at once,
        // and loading runs until isReady.
        QCoreApplication::sendEvent(&edit, &focusIn);
        QCOMPARE(checker->dictionary(), folder.path(QStringLiteral("en_US")));
        QTRY_VERIFY_WITH_TIMEOUT(checker->isReady(), 30000);
        // Under English every German word is marked, "Welt" once for each time it appears.
        QCOMPARE(underlined(edit.document()),
                 (QStringList{"Haus", "Welt", "Hause", QString::fromUtf8("schön"), "Welt", "Wellt"}));
    }

    void theProgramsOwnNamesAreNeverUnderlined()
    {
        DictionaryFolder folder;
        folder.add(QStringLiteral("en_US"), kEnglish);
        platform::setSpellKnownWords({QStringLiteral("Corvane"), QStringLiteral("Halvern Media")});
        QTextEdit edit;
        platform::SpellChecker* checker = platform::attachSpellChecker(&edit, [] { return QStringLiteral("English"); });
        // Only "wrold" is expected, so a known word also counts in capitals, and each word of
        // "Halvern Media" counts on its own, whatever its case.
        edit.setPlainText(QStringLiteral("Corvane CORVANE Halvern media wrold"));
        QTRY_VERIFY_WITH_TIMEOUT(checker->isReady(), 30000);
        const QStringList marked = underlined(edit.document());
        // Reset before the compare, since a failing QCOMPARE returns and would leave the words set
        // for later tests.
        platform::setSpellKnownWords({});
        QCOMPARE(marked, QStringList{"wrold"});
    }

    void withoutAnyDictionaryNothingIsUnderlined()
    {
        DictionaryFolder folder; // empty
        QPlainTextEdit edit;
        // Without a language function, and with an empty folder, no dictionary is found.
        platform::SpellChecker* checker = platform::attachSpellChecker(&edit);
        edit.setPlainText(QStringLiteral("wrold Hause"));
        QVERIFY(checker->dictionary().isEmpty());
        QVERIFY(!checker->isReady());
        QVERIFY(underlined(edit.document()).isEmpty());
        QVERIFY(!checker->isMisspelt(QStringLiteral("wrold")));
        std::unique_ptr<QMenu> menu(checker->contextMenuAt(QPoint(5, 5)));
        QVERIFY(menu);
        QVERIFY(!menu->actions().isEmpty()); // the standard entries still
    }

    void contextMenuOffersSuggestionsThatReplaceTheWord()
    {
        DictionaryFolder folder;
        folder.add(QStringLiteral("en_US"), kEnglish);
        QPlainTextEdit edit;
        // Gives the viewport room, so the cursor rectangle of the word falls inside it.
        edit.resize(400, 100);
        platform::SpellChecker* checker = platform::attachSpellChecker(&edit);
        edit.setPlainText(QStringLiteral("hello wrold"));
        QTRY_VERIFY_WITH_TIMEOUT(checker->isReady(), 30000);
        QCOMPARE(underlined(edit.document()), QStringList{"wrold"});

        QTextCursor inWord(edit.document());
        // "hello " is six characters, so "wrold" spans 6 to 10 and 8 is inside it.
        inWord.setPosition(8);
        const QPoint at = edit.cursorRect(inWord).center();
        // The right click brings up that menu (as a popup, so nothing waits on it).
        edit.show();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, edit.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(edit.viewport(), &click);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(popup->actions().value(0)->text(), QStringLiteral("world"));
        // Closed so the popup does not stay open into the calls below.
        popup->close();

        std::unique_ptr<QMenu> menu(checker->contextMenuAt(at));
        QVERIFY(menu);
        QAction* first = menu->actions().value(0);
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("world"));
        // The suggestion replaces the whole word, and the re-check clears its underline.
        first->trigger();
        QCOMPARE(edit.toPlainText(), QStringLiteral("hello world"));
        QVERIFY(underlined(edit.document()).isEmpty());

        // A correct word, or a read-only area, gets the standard menu only.
        std::unique_ptr<QMenu> plain(checker->contextMenuAt(at));
        QVERIFY(plain->actions().value(0)->text() != QStringLiteral("world"));
        edit.setPlainText(QStringLiteral("hello wrold"));
        // The text is misspelt again, but read-only, so no suggestion is expected anywhere in the
        // menu.
        edit.setReadOnly(true);
        std::unique_ptr<QMenu> readOnly(checker->contextMenuAt(at));
        for (QAction* a : readOnly->actions())
            QVERIFY(a->text() != QStringLiteral("world"));
    }
};

CORVANE_TEST(tst_SpellChecker)
#include "tst_SpellChecker.moc"
