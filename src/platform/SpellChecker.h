#pragma once
// Spell checking for text areas, as the user types: misspelt words get the spell-check underline and
// the context menu offers suggestions that replace the word. Words are checked with a Hunspell
// dictionary of the chosen language (English when that language has none installed; no dictionary
// at all: nothing is underlined). Dictionaries are loaded once per run, on a worker thread, so
// opening a window never waits for them; the underlines appear when the dictionary is ready.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <functional>
#include <memory>

class QMenu;
class QPlainTextEdit;
class QTextEdit;
class QAbstractScrollArea;

namespace platform {

// The folder the dictionaries are looked for in (/usr/share/hunspell); tests point it elsewhere
// (an empty text restores the system folder).
QString spellDictionaryFolder();
void setSpellDictionaryFolder(const QString& folder);

// The dictionary for a language name as the language files spell it ("German - Deutsch"): the
// path without ".dic"/".aff" of that language's dictionary, else of an English one, else empty.
QString spellDictionaryFor(const QString& languageName);

// The words of a text that are spell checked, as (start, length) pairs: runs of letters (with
// inner apostrophes), leaving out words glued to digits and web or mail addresses.
QList<QPair<int, int>> spellCheckedWords(const QString& text);

// Words that are never underlined whatever the dictionary (the program's own names); replaces the
// earlier list. Several words may be given in one text, separated by spaces.
void setSpellKnownWords(const QStringList& words);

class SpellDictionary;

class SpellChecker : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // language names the chosen language; it is asked again whenever the text area gains focus.
    SpellChecker(QAbstractScrollArea* edit, QTextDocument* document, std::function<QString()> language);
    ~SpellChecker() override;

    // The dictionary in use (see spellDictionaryFor), empty when there is none.
    QString dictionary() const { return m_dictionaryPath; }
    // The dictionary has loaded and words are being checked.
    bool isReady() const;
    bool isMisspelt(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Picks the dictionary of the language of this moment, re-checking the text when it changed.
    void refreshLanguage();
    // The text area's context menu for a point of its viewport: suggestions for a misspelt word
    // there first (each replaces the word), then the standard entries. The caller owns it.
    QMenu* contextMenuAt(const QPoint& viewportPos);

signals:
    void ready();

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void useDictionary(const QString& path);

    QPointer<QAbstractScrollArea> m_edit;
    std::function<QString()> m_language;
    QString m_dictionaryPath;
    std::shared_ptr<SpellDictionary> m_dictionary;
    bool m_checked = false; // the text was checked with m_dictionary since it loaded
};

// Turns spell checking on for a text area; the checker lives as long as the area.
SpellChecker* attachSpellChecker(QTextEdit* edit, std::function<QString()> language = {});
SpellChecker* attachSpellChecker(QPlainTextEdit* edit, std::function<QString()> language = {});
// The checker attached to a text area, or nullptr.
SpellChecker* spellCheckerOf(const QAbstractScrollArea* edit);

} // namespace platform
