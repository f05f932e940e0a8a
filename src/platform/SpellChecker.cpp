/*
 * Spell checks text areas with Hunspell dictionaries that are shared by file path and loaded on
 * the thread pool. A SpellChecker is the syntax highlighter of one document. It picks its
 * dictionary through the language callback when it is built and again whenever the area gains
 * focus. Until that dictionary has loaded and finish() has set m_checked, isReady() is false and
 * nothing is underlined. Once ready, highlightBlock asks the dictionary about each word that
 * spellCheckedWords yields. The context menu is taken over through an event filter on the
 * viewport, and it reuses the same word split so that suggestions fall on the same words as the
 * underlines.
 */
#include "SpellChecker.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextEdit>
#include <QtConcurrent>

#include <hunspell.hxx>

namespace platform {

namespace {

// Empty means the system folder; spellDictionaryFolder resolves it.
QString& folderOverride()
{
    static QString folder;
    return folder;
}

// The locale name ("de_DE") of a language named in English ("German - Deutsch"); empty when unknown.
QString localeNameOf(const QString& languageName)
{
    // Keeps the English part, before " - " and before any "(": "German - Deutsch" becomes
    // "German", and "Chinese (Simplified) - …" becomes "Chinese".
    const QString english = languageName.section(QStringLiteral(" - "), 0, 0).section(QLatin1Char('('), 0, 0).trimmed();
    if (english.isEmpty())
        return {};
    // An exact name first; then a longer one ("Norwegian" for "Norwegian Bokmål").
    for (bool exact : {true, false}) {
        // Walks every QLocale language, first for a case-insensitive exact match, then for one
        // that starts with the name plus a space. The locale name comes from that language's
        // default territory.
        for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
            const QString name = QLocale::languageToString(QLocale::Language(l));
            if (exact ? name.compare(english, Qt::CaseInsensitive) == 0
                      : name.startsWith(english + QLatin1Char(' '), Qt::CaseInsensitive))
                return QLocale(QLocale::Language(l)).name();
        }
    }
    return {};
}

// Words no dictionary knows that are never misspelt here: the program's and its maker's names.
QSet<QString>& knownWords()
{
    // Held case-folded; isMisspelt folds each word before looking it up here.
    static QSet<QString> words;
    return words;
}

} // namespace

void setSpellKnownWords(const QStringList& words)
{
    // "Foo Bar" adds "foo" and "bar" separately. The whole set is replaced, not merged.
    QSet<QString> folded;
    for (const QString& w : words)
        for (const QString& part : w.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            folded.insert(part.toCaseFolded());
    knownWords() = std::move(folded);
}

// One loaded Hunspell dictionary. Loading runs on the thread pool; words are checked on the GUI
// thread once it has finished. Kept for the rest of the run: every text area of that language
// shares it, and its word cache keeps re-checking a block as cheap as a hash lookup per word.
class SpellDictionary {
public:
    explicit SpellDictionary(QString path) : m_path(std::move(path))
    {
        // Loading starts at construction and captures this, so the object must outlive the task;
        // dictionaryAt never releases it.
        m_loaded = QtConcurrent::run([this] { load(); });
    }

    QFuture<void> loaded() const { return m_loaded; }
    // False while the load runs, and false if it left no Hunspell object.
    bool isLoaded() const { return m_loaded.isFinished() && m_hunspell; }

    bool isMisspelt(const QString& word)
    {
        QMutexLocker lock(&m_mutex);
        // The known-word test runs before the cache. The cache is keyed by the exact spelling, so
        // "Word" and "word" are cached apart.
        if (!m_hunspell || knownWords().contains(word.toCaseFolded()))
            return false;
        auto it = m_cache.constFind(word);
        if (it != m_cache.constEnd())
            return it.value();
        // Past 100000 entries the whole cache is dropped rather than trimmed, which bounds its
        // memory at the cost of re-asking Hunspell.
        if (m_cache.size() > 100000)
            m_cache.clear();
        // Hunspell takes bytes in the dictionary's own encoding, not necessarily UTF-8.
        const bool wrong = !m_hunspell->spell(encode(word));
        m_cache.insert(word, wrong);
        return wrong;
    }

    QStringList suggest(const QString& word)
    {
        QMutexLocker lock(&m_mutex);
        QStringList out;
        if (!m_hunspell)
            return out;
        // Suggestions come back in the dictionary's encoding and are decoded to text.
        for (const std::string& s : m_hunspell->suggest(encode(word)))
            out << decode(s);
        return out;
    }

private:
    void load()
    {
        const QByteArray aff = QFile::encodeName(m_path + QStringLiteral(".aff"));
        const QByteArray dic = QFile::encodeName(m_path + QStringLiteral(".dic"));
        auto h = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        // Normalises the name for Qt's codecs: "ISO8859-1" gets a dash at index 3 and becomes
        // "ISO-8859-1".
        QString encoding = QString::fromStdString(h->get_dict_encoding()).trimmed().toUpper();
        if (encoding.startsWith(QLatin1String("ISO8859")))
            encoding.insert(3, QLatin1Char('-'));
        // Both fields are set under the lock that isMisspelt and suggest take, so neither sees an
        // encoding without its dictionary.
        QMutexLocker lock(&m_mutex);
        m_encoding = encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding;
        m_hunspell = std::move(h);
    }

    std::string encode(const QString& s) const
    {
        if (m_encoding != QLatin1String("UTF-8")) {
            // An encoding Qt does not know falls back to UTF-8 below; decode does the same.
            QStringEncoder encoder(m_encoding.toLatin1().constData());
            if (encoder.isValid())
                return QByteArray(encoder.encode(s)).toStdString();
        }
        return s.toUtf8().toStdString();
    }

    QString decode(const std::string& s) const
    {
        const QByteArray bytes = QByteArray::fromStdString(s);
        if (m_encoding != QLatin1String("UTF-8")) {
            QStringDecoder decoder(m_encoding.toLatin1().constData());
            if (decoder.isValid())
                return decoder.decode(bytes);
        }
        return QString::fromUtf8(bytes);
    }

    const QString m_path;
    QFuture<void> m_loaded;
    QMutex m_mutex;
    QString m_encoding;
    std::unique_ptr<Hunspell> m_hunspell;
    QHash<QString, bool> m_cache;
};

namespace {

// One dictionary per file for the whole run, never released: a load may still be running on the
// thread pool while the program ends.
std::shared_ptr<SpellDictionary> dictionaryAt(const QString& path)
{
    // Heap-allocated and never deleted, so no destructor runs at exit while a load may still use
    // its dictionary.
    static auto* loaded = new QHash<QString, std::shared_ptr<SpellDictionary>>;
    // operator[] inserts an empty slot on the first lookup of a path; the next line fills it.
    auto& slot = (*loaded)[path];
    if (!slot)
        slot = std::make_shared<SpellDictionary>(path);
    return slot;
}

// Address-like chunks (web and mail addresses, file paths) are not prose.
bool isAddress(QStringView chunk)
{
    return chunk.contains(QLatin1String("://")) || chunk.contains(QLatin1String("www."), Qt::CaseInsensitive) ||
           chunk.contains(QLatin1Char('@')) || chunk.contains(QLatin1Char('/')) || chunk.contains(QLatin1Char('\\'));
}

} // namespace

QString spellDictionaryFolder()
{
    // With no override set, dictionaries come from the system folder.
    return folderOverride().isEmpty() ? QStringLiteral("/usr/share/hunspell") : folderOverride();
}

void setSpellDictionaryFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString spellDictionaryFor(const QString& languageName)
{
    // A base name counts only when both its .dic and .aff files exist.
    const QDir dir(spellDictionaryFolder());
    const auto has = [&](const QString& base) {
        return QFileInfo(dir.filePath(base + QStringLiteral(".dic"))).isFile() &&
               QFileInfo(dir.filePath(base + QStringLiteral(".aff"))).isFile();
    };
    // "de_DE", else "de", else any "de_XX" of that language.
    const auto find = [&](const QString& locale) -> QString {
        // For "de_DE" this tries de_DE, then de, then the first de_* by name (de_AT before de_CH).
        if (has(locale))
            return dir.filePath(locale);
        const QString code = locale.section(QLatin1Char('_'), 0, 0);
        if (has(code))
            return dir.filePath(code);
        // chopped(4) strips ".dic" to leave the base name.
        const QStringList dics = dir.entryList({code + QStringLiteral("_*.dic")}, QDir::Files, QDir::Name);
        for (const QString& file : dics) {
            if (has(file.chopped(4)))
                return dir.filePath(file.chopped(4));
        }
        return {};
    };
    const QString locale = localeNameOf(languageName);
    if (!locale.isEmpty()) {
        const QString path = find(locale);
        if (!path.isEmpty())
            return path;
    }
    // An unknown or uncovered language falls back to English, which also tries "en" and any en_*.
    // An empty result means no dictionary at all.
    return find(QStringLiteral("en_US"));
}

QList<QPair<int, int>> spellCheckedWords(const QString& text)
{
    // Whitespace-separated chunks are scanned first so that whole addresses can be excluded.
    static const QRegularExpression chunkRx(QStringLiteral("\\S+"));
    // Letters and marks with inner straight or curly apostrophes: "don't" is one word, while a
    // leading or trailing apostrophe stays outside.
    static const QRegularExpression wordRx(QStringLiteral("[\\p{L}\\p{M}]+(?:['\\x{2019}][\\p{L}\\p{M}]+)*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QList<QPair<int, int>> addresses; // (start, end), in text order
    for (auto chunks = chunkRx.globalMatch(text); chunks.hasNext();) {
        const auto chunk = chunks.next();
        if (isAddress(chunk.capturedView()))
            addresses.append({int(chunk.capturedStart()), int(chunk.capturedEnd())});
    }
    // A digit or underscore next to a word glues it to a token: "abc" in "abc123" or "x_y" is
    // skipped.
    const auto glued = [&](qsizetype at) {
        return at >= 0 && at < text.size() && (text.at(at).isDigit() || text.at(at) == QLatin1Char('_'));
    };
    QList<QPair<int, int>> out;
    qsizetype nextAddress = 0;
    for (auto words = wordRx.globalMatch(text); words.hasNext();) {
        const auto word = words.next();
        const int start = int(word.capturedStart());
        const int end = int(word.capturedEnd());
        // Addresses and words both run in text order, so a single forward index merges them in
        // linear time.
        while (nextAddress < addresses.size() && addresses[nextAddress].second <= start)
            ++nextAddress;
        // A word that starts inside an address chunk is skipped.
        if (nextAddress < addresses.size() && addresses[nextAddress].first <= start)
            continue;
        // One-letter words are never checked.
        if (end - start < 2 || glued(start - 1) || glued(end))
            continue;
        out.append({start, end - start});
    }
    return out;
}

// The edit is the parent, so the checker dies with the area and spellCheckerOf finds it as a
// direct child. The filters on the area and on its viewport catch focus and context-menu events
// respectively.
SpellChecker::SpellChecker(QAbstractScrollArea* edit, QTextDocument* document, std::function<QString()> language)
    : QSyntaxHighlighter(static_cast<QObject*>(edit)), m_edit(edit), m_language(std::move(language))
{
    setDocument(document);
    edit->installEventFilter(this);
    edit->viewport()->installEventFilter(this);
    refreshLanguage();
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isReady() const
{
    // m_checked keeps a dictionary that another area already loaded unused until finish() has run
    // for this checker.
    return m_checked && m_dictionary && m_dictionary->isLoaded();
}

bool SpellChecker::isMisspelt(const QString& word) const
{
    return isReady() && m_dictionary->isMisspelt(word);
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    return isReady() ? m_dictionary->suggest(word) : QStringList();
}

void SpellChecker::refreshLanguage()
{
    // With no language callback the name is empty, which leads to the English fallback.
    const QString path = spellDictionaryFor(m_language ? m_language() : QString());
    // Reloads when the path changed, or when a path exists but no dictionary is held.
    if (path != m_dictionaryPath || (!m_dictionary && !path.isEmpty()))
        useDictionary(path);
}

void SpellChecker::useDictionary(const QString& path)
{
    m_dictionaryPath = path;
    m_dictionary = path.isEmpty() ? nullptr : dictionaryAt(path);
    // Cleared first so that highlightBlock draws nothing until finish() runs.
    m_checked = false;
    if (!m_dictionary) {
        rehighlight(); // drops the underlines of the former dictionary
        return;
    }
    // A copy of the pointer is kept and compared on arrival, so a late finish from an earlier
    // dictionary is ignored.
    const auto finish = [this, dictionary = m_dictionary] {
        if (dictionary != m_dictionary)
            return; // the language changed again meanwhile
        m_checked = true;
        rehighlight();
        emit ready();
    };
    // Already loaded, for example shared with another area: finish at once without a watcher.
    if (m_dictionary->loaded().isFinished()) {
        finish();
        return;
    }
    // isReady is now false, so this pass clears the former dictionary's underlines while the load
    // runs.
    rehighlight();
    // The watcher is a child of this checker and deletes itself after it fires.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, finish] {
        watcher->deleteLater();
        finish();
    });
    watcher->setFuture(m_dictionary->loaded());
}

void SpellChecker::highlightBlock(const QString& text)
{
    // Setting no formats leaves the block without underlines.
    if (!isReady())
        return;
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    for (const auto& [start, length] : spellCheckedWords(text)) {
        if (m_dictionary->isMisspelt(text.mid(start, length)))
            setFormat(start, length, misspelt);
    }
}

QMenu* SpellChecker::contextMenuAt(const QPoint& viewportPos)
{
    // Only QTextEdit and QPlainTextEdit are handled; any other area gets no menu.
    auto* textEdit = qobject_cast<QTextEdit*>(m_edit.data());
    auto* plainEdit = qobject_cast<QPlainTextEdit*>(m_edit.data());
    if (!textEdit && !plainEdit)
        return nullptr;
    QMenu* menu =
        textEdit ? textEdit->createStandardContextMenu(viewportPos) : plainEdit->createStandardContextMenu(viewportPos);
    const bool readOnly = textEdit ? textEdit->isReadOnly() : plainEdit->isReadOnly();
    const QTextCursor at =
        textEdit ? textEdit->cursorForPosition(viewportPos) : plainEdit->cursorForPosition(viewportPos);
    // A read-only area, or one whose checker is not ready, gets the standard menu alone.
    if (readOnly || !isReady())
        return menu;

    const QTextBlock block = at.block();
    // The click as an offset within its block, matching the offsets spellCheckedWords returns.
    const int inBlock = at.position() - block.position();
    for (const auto& [start, length] : spellCheckedWords(block.text())) {
        // inBlock equal to start + length is accepted, so a click just after the last letter still
        // counts.
        if (inBlock < start || inBlock > start + length)
            continue;
        const QString word = block.text().mid(start, length);
        // Only the first word under the point is considered; a correctly spelt one adds nothing.
        if (!isMisspelt(word))
            break;
        // If the menu is empty this is null, and insertAction then appends.
        QAction* first = menu->actions().value(0);
        // At most 8 suggestions are offered.
        const QStringList offers = suggestions(word).mid(0, 8);
        for (const QString& offer : offers) {
            auto* action = new QAction(offer, menu);
            // The absolute document position is taken when the menu opens; the check on triggering
            // guards against edits made since.
            const int wordAt = block.position() + start;
            connect(action, &QAction::triggered, this, [this, wordAt, word, offer] {
                if (!document())
                    return;
                QTextCursor c(document());
                c.setPosition(wordAt);
                c.setPosition(wordAt + int(word.size()), QTextCursor::KeepAnchor);
                if (c.selectedText() == word) // the text may have changed while the menu was open
                    c.insertText(offer);
            });
            menu->insertAction(first, action);
        }
        // The separator appears only when suggestions were added above the standard entries.
        if (!offers.isEmpty())
            menu->insertSeparator(first);
        break;
    }
    return menu;
}

bool SpellChecker::eventFilter(QObject* watched, QEvent* event)
{
    // Only these two events reach the area pointer: others also arrive while the area is being
    // destroyed, when it is no longer a scroll area.
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::ContextMenu)
        return QSyntaxHighlighter::eventFilter(watched, event);
    // Focus-in asks for the language again, so a change made elsewhere takes effect here.
    if (m_edit && watched == m_edit && event->type() == QEvent::FocusIn) {
        refreshLanguage();
    } else if (m_edit && watched == m_edit->viewport() && event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // The event is consumed even when no menu was made, so the area's own menu never opens.
        if (QMenu* menu = contextMenuAt(e->pos())) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(e->globalPos());
        }
        return true;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

SpellChecker* attachSpellChecker(QTextEdit* edit, std::function<QString()> language)
{
    // The constructor parents the checker to edit, which owns it.
    return new SpellChecker(edit, edit->document(), std::move(language));
}

SpellChecker* attachSpellChecker(QPlainTextEdit* edit, std::function<QString()> language)
{
    return new SpellChecker(edit, edit->document(), std::move(language));
}

SpellChecker* spellCheckerOf(const QAbstractScrollArea* edit)
{
    // Only direct children are searched, and the first checker found is returned.
    return edit ? edit->findChild<SpellChecker*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace platform
