#include "feeds/modScrape.h"

#include "net/modUsefulFunctions_html.h"
#include "platform/Job.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace modScrape {

using namespace modUsefulFunctions;

namespace {

// The working, saved and collected lists are names for lists: two names can share one list, and
// a command that works in place changes it under every name (rule strings rely on this).
using List = std::shared_ptr<QStringList>;

enum class Cmd {
    Item,
    ItemFirst,
    ItemSplit,
    ReplaceSplit,
    Url,
    Match,
    Tag,
    TagFirst,
    Between,
    SourceBetween,
    SplitBefore,
    SplitAfter,
    TagValue,
    Var,
    Dupes,
    Replace,
    InsertInto,
    Combine,
    Trim,
    CleanSpaces,
    Reuse,
    AddBefore,
    AddAfter,
    UrlBefore,
};

const QHash<QString, Cmd>& commandTable()
{
    static const QHash<QString, Cmd> table = {
        {"item", Cmd::Item},
        {"itemfirst", Cmd::ItemFirst},
        {"itemsplit", Cmd::ItemSplit},
        {"replacesplit", Cmd::ReplaceSplit},
        {"url", Cmd::Url},
        {"match", Cmd::Match},
        {"tag", Cmd::Tag},
        {"tagfirst", Cmd::TagFirst},
        {"between", Cmd::Between},
        {"sourcebetween", Cmd::SourceBetween},
        {"splitbefore", Cmd::SplitBefore},
        {"splitafter", Cmd::SplitAfter},
        {"tagvalue", Cmd::TagValue},
        {"var", Cmd::Var},
        {"dupes", Cmd::Dupes},
        {"replace", Cmd::Replace},
        {"insertinto", Cmd::InsertInto},
        {"combine", Cmd::Combine},
        {"trim", Cmd::Trim},
        {"cleanspaces", Cmd::CleanSpaces},
        {"reuse", Cmd::Reuse},
        {"addbefore", Cmd::AddBefore},
        {"addafter", Cmd::AddAfter},
        {"urlbefore", Cmd::UrlBefore},
    };
    return table;
}

bool cancelled()
{
    const platform::JobContext* job = platform::currentJob();
    return job && job->cancelled();
}

bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

bool isBlank(const QString& s)
{
    return QStringView(s).trimmed().isEmpty();
}

QString joined(QStringView a, QStringView b, QStringView c = {})
{
    QString s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a);
    s.append(b);
    s.append(c);
    return s;
}

std::vector<QStringView> splitViews(QStringView text, QStringView separator)
{
    const TextFinder f(separator);
    std::vector<QStringView> pieces;
    qsizetype last = 0;
    for (qsizetype p = f.find(text, 0); p >= 0; p = f.find(text, last)) {
        pieces.push_back(text.sliced(last, p - last));
        last = p + separator.size();
    }
    pieces.push_back(text.sliced(last));
    return pieces;
}

// The first occurrence of `sep` in `value`: the text before it and the text up to a second one.
// False when `sep` does not occur (the command then changes nothing).
bool twoParts(const QString& value, const QString& sep, QString& first, QString& second)
{
    const qsizetype a = findText(value, sep, 0);
    if (a < 0)
        return false;
    const qsizetype from = a + sep.size();
    const qsizetype b = findText(value, sep, from);
    first = value.left(a);
    second = value.mid(from, b < 0 ? -1 : b - from);
    return true;
}

// Size of `text` with every `from` replaced by `to`, or -1 when it would pass `maxSize`.
qsizetype replacedSize(const QString& text, const QString& from, const QString& to, qsizetype maxSize)
{
    qsizetype size = text.size();
    if (from.isEmpty() || to.size() <= from.size())
        return size;
    const qsizetype grow = to.size() - from.size();
    const TextFinder f(from);
    for (qsizetype p = f.find(text, 0); p >= 0; p = f.find(text, p + from.size())) {
        size += grow;
        if (size > maxSize)
            return -1;
    }
    return size;
}

// --- "replacesplit" ----------------------------------------------------------------------------

struct Placeholder {
    qsizetype pos;
    qsizetype len;
    qsizetype number;
};

// Every "[[k]]" (k decimal, no leading zero) in `text` with lo <= k <= hi.
QList<Placeholder> placeholders(QStringView text, qsizetype lo, qsizetype hi)
{
    QList<Placeholder> found;
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype i = text.indexOf(u"[[", from);
        if (i < 0)
            break;
        qsizetype j = i + 2;
        qsizetype number = 0;
        while (j < n && text[j] >= u'0' && text[j] <= u'9' && j - i - 2 < 18)
            number = number * 10 + (text[j++].unicode() - u'0');
        const qsizetype digits = j - i - 2;
        const bool ok =
            digits > 0 && (digits == 1 || text[i + 2] != u'0') && j + 1 < n && text[j] == u']' && text[j + 1] == u']';
        if (ok && number >= lo && number <= hi) {
            found.append({i, j + 2 - i, number});
            from = j + 2;
        } else {
            from = i + 1;
        }
    }
    return found;
}

// Fills the template with the pieces of the item, in cascade: [[k]] becomes piece k, and a piece
// put in this way has its own placeholders with a higher number filled in turn (as a replace-all
// for k = 0, 1, 2 ... over the growing text would). The result is computed by size first and built
// once, so a cascade that would pass `maxSize` leaves the item as it stands.
QString fillTemplate(const QString& item, const QString& separator, const QString& tmpl, qsizetype maxSize)
{
    const std::vector<QStringView> pieces = splitViews(item, separator);
    const qsizetype last = qsizetype(pieces.size()) - 1;
    const QList<Placeholder> top = placeholders(tmpl, 0, last);
    if (top.isEmpty())
        return tmpl;
    const qsizetype lowest =
        std::min_element(top.begin(), top.end(), [](auto& a, auto& b) { return a.number < b.number; })->number;

    // Sizes from the last piece down, since a piece only refers to pieces after it. The number of
    // pieces put in is counted as well: pieces that end empty can make a huge fill of a short text.
    std::vector<QList<Placeholder>> inner(pieces.size());
    std::vector<qsizetype> size(pieces.size(), 0);
    std::vector<qsizetype> fills(pieces.size(), 0);
    const qsizetype over = maxSize + 1;
    for (qsizetype k = last; k >= lowest; --k) {
        inner[k] = placeholders(pieces[k], k + 1, last);
        qsizetype s = pieces[k].size();
        qsizetype f = 1;
        for (const Placeholder& p : inner[k]) {
            s = std::min(over, s + size[p.number] - p.len);
            f = std::min(over, f + fills[p.number]);
        }
        size[k] = s;
        fills[k] = f;
    }
    qsizetype total = tmpl.size();
    qsizetype totalFills = 0;
    for (const Placeholder& p : top) {
        total = std::min(over, total + size[p.number] - p.len);
        totalFills = std::min(over, totalFills + fills[p.number]);
    }
    if (total > maxSize || totalFills > maxSize)
        return item;

    QString out;
    out.reserve(total);
    struct Frame {
        QStringView text;
        const QList<Placeholder>* marks;
        qsizetype next = 0;
        qsizetype pos = 0;
    };
    std::vector<Frame> stack{{QStringView(tmpl), &top}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.marks->size()) {
            const Placeholder& p = (*f.marks)[f.next++];
            out.append(f.text.sliced(f.pos, p.pos - f.pos));
            f.pos = p.pos + p.len;
            stack.push_back({pieces[p.number], &inner[p.number]});
        } else {
            out.append(f.text.sliced(f.pos));
            stack.pop_back();
        }
    }
    return out;
}

// --- the page as the commands read it --------------------------------------------------------

// The page with every "&#34;" made a quote and every line end removed, in one pass and one copy:
// what the element and range commands read (their helpers would remove the line ends anyway, with
// a pass and a copy of the page each). A page without either is shared, not copied.
QString flatPage(const QString& source)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(source.constData());
    const qsizetype n = source.size();
    auto isQuoteEntity = [&](qsizetype i) {
        return i + 4 < n && p[i + 1] == u'#' && p[i + 2] == u'3' && p[i + 3] == u'4' && p[i + 4] == u';';
    };
    qsizetype i = 0;
    while (i < n && p[i] != u'\r' && p[i] != u'\n' && !(p[i] == u'&' && isQuoteEntity(i)))
        ++i;
    if (i == n)
        return source;
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    std::copy(p, p + i, o);
    qsizetype w = i;
    while (i < n) {
        const char16_t c = p[i];
        if (c == u'\r' || c == u'\n') {
            ++i;
        } else if (c == u'&' && isQuoteEntity(i)) {
            o[w++] = u'"';
            i += 5;
        } else {
            o[w++] = c;
            ++i;
        }
    }
    out.resize(w);
    return out;
}

// Calls fn(pieceStart, pieceEnd) for every piece after piece 0 of `text` cut at `marker`.
template <typename Fn> void forEachPieceAfterFirst(QStringView text, const TextFinder& marker, Fn fn)
{
    qsizetype pos = marker.find(text, 0);
    while (pos >= 0) {
        const qsizetype start = pos + marker.size();
        const qsizetype next = marker.find(text, start);
        fn(start, next < 0 ? text.size() : next);
        pos = next;
    }
}

// extractHTMLTag(text, tag, -1, "") for a text that holds no line end, read in place: every block of
// the element (a nested element of the same name joins the block around it; one never closed gives
// nothing), the markers in the caller's spelling.
QStringList tagBlocks(QStringView v, const QString& tag)
{
    if (tag.isEmpty())
        return {};
    const QString open = QLatin1Char('<') + tag;
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    const TextFinder openF(open);
    const TextFinder closeF(close);
    QStringList result;
    qsizetype pendingFrom = -1; // first piece of a block whose element is still open
    forEachPieceAfterFirst(v, openF, [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        qsizetype c = closeF.find(piece, 0);
        if (c < 0) {
            if (pendingFrom < 0)
                pendingFrom = s;
            return;
        }
        // The open pieces and this one lie next to each other in the text, each after its marker.
        QString block;
        block.reserve(e - (pendingFrom < 0 ? s : pendingFrom) + open.size());
        if (pendingFrom >= 0) {
            forEachPieceAfterFirst(v.sliced(pendingFrom - open.size(), s - pendingFrom), openF,
                                   [&](qsizetype ps, qsizetype pe) {
                                       block.append(open);
                                       block.append(v.sliced(pendingFrom - open.size() + ps, pe - ps));
                                   });
            pendingFrom = -1;
        }
        block.append(open);
        qsizetype from = 0;
        while (c >= 0) {
            block.append(piece.sliced(from, c - from));
            block.append(close);
            from = c + close.size();
            c = closeF.find(piece, from);
        }
        result.append(block);
    });
    return result;
}

// extractHTMLTagSingle(text, tag, "") for a text that holds no line end, read in place.
QStringList openingTags(QStringView v, const QString& tag)
{
    if (tag.isEmpty())
        return {};
    const QString open = QLatin1Char('<') + tag;
    QStringList result;
    forEachPieceAfterFirst(v, TextFinder(open), [&](qsizetype s, qsizetype e) {
        const QStringView piece = v.sliced(s, e - s);
        const qsizetype gt = piece.indexOf(QLatin1Char('>'));
        if (gt >= 0)
            result.append(joined(open, piece.first(gt + 1)));
    });
    return result;
}

// --- the run ---------------------------------------------------------------------------------

class Run {
public:
    Run(const QString& source, int count, const QString& baseURL)
        : m_source(source), m_count(count), m_baseURL(baseURL)
    {
        // No rule may make a command allocate text far beyond the page, nor make lists longer
        // than a page could split into.
        m_budget = 4 * source.size() + (qsizetype(1) << 22);
        m_maxItems = std::max<qsizetype>(source.size() + 1, 1 << 16);
    }

    void run(Cmd cmd, const QString& value);
    QStringList result();

private:
    // Sets each item of the working list to fn(item, maxSize), where a result longer than the
    // item must stay within maxSize (fn keeps the item otherwise). Items that share their text
    // with the one before (as "reuse" makes them) share the result too.
    template <typename Fn> void mapItems(Fn fn);
    // Goes over the working list, collects what fn gives for each item into the collected list,
    // and makes the working list name the collected list.
    template <typename Fn> void collect(Fn fn);
    void newList(QStringList list) { m_working = std::make_shared<QStringList>(std::move(list)); }
    void merge();
    // The page with "&#34;" made a quote, line ends kept (for splitting it) and removed (for the
    // element and range commands); each made once, when a command first needs it.
    const QString& page();
    const QString& flat();
    void setPage(const QString& text);

    QString m_source;
    std::optional<QString> m_page;
    std::optional<QString> m_flat;
    int m_count;
    QString m_baseURL;
    qsizetype m_budget;
    qsizetype m_maxItems;
    List m_working = std::make_shared<QStringList>();
    List m_saved = std::make_shared<QStringList>();
    List m_collected = std::make_shared<QStringList>();
    qsizetype m_collectedCount = 0;
    QString m_separator;
    bool m_combine = false;
};

const QString& Run::page()
{
    if (!m_page)
        m_page = replaceText(m_source, QStringLiteral("&#34;"), QStringLiteral("\""));
    return *m_page;
}

const QString& Run::flat()
{
    if (!m_flat)
        m_flat = flatPage(m_source);
    return *m_flat;
}

void Run::setPage(const QString& text)
{
    // A text without line ends: both forms are the text itself.
    m_page = text;
    m_flat = text;
}

template <typename Fn> void Run::mapItems(Fn fn)
{
    QStringList& list = *m_working;
    qsizetype allocated = 0;
    QString lastIn;
    QString lastOut;
    bool haveLast = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString& item = list[i];
        if (haveLast && sameText(item, lastIn)) {
            item = lastOut;
            continue;
        }
        const qsizetype maxSize = std::max(item.size(), m_budget - allocated);
        QString out = fn(item, maxSize);
        if (out.size() > item.size()) {
            if (out.size() > maxSize)
                out = item;
            else
                allocated += out.size();
        }
        lastIn = item;
        lastOut = out;
        haveLast = true;
        item = out;
    }
}

template <typename Fn> void Run::collect(Fn fn)
{
    const List w = m_working;
    const qsizetype initialLast = w->size() - 1;
    qsizetype allocated = 0;
    QString lastIn;
    std::optional<QString> lastOut;
    bool haveLast = false;
    for (qsizetype i = 0; i <= initialLast && i < w->size(); ++i) {
        const QString item = w->at(i);
        std::optional<QString> text;
        if (haveLast && sameText(item, lastIn)) {
            text = lastOut;
        } else {
            text = fn(item);
            if (text)
                allocated += text->size();
            lastIn = item;
            lastOut = text;
            haveLast = true;
        }
        if (!text)
            continue;
        if (m_collectedCount >= m_maxItems || allocated > m_budget)
            break; // a rule that multiplies the collected list stops here
        m_collected->resize(m_collectedCount + 1);
        (*m_collected)[m_collectedCount++] = *text;
    }
    m_working = m_collected;
}

void Run::run(Cmd cmd, const QString& value)
{
    switch (cmd) {
    case Cmd::Item: {
        QStringList items = tagBlocks(flat(), value);
        if (items.isEmpty())
            items = openingTags(flat(), value);
        newList(std::move(items));
        break;
    }
    case Cmd::ItemFirst:
        collect([&](const QString& item) { return std::optional(extractHTMLTag(item, value, 0, QString()).value(0)); });
        break;
    case Cmd::ItemSplit:
        if (value.compare(QLatin1String("EndOfLine"), Qt::CaseInsensitive) == 0)
            newList(replaceLineEnds(page(), QStringLiteral("\n")).split(QLatin1Char('\n')));
        else
            newList(splitText(page(), value));
        break;
    case Cmd::ReplaceSplit: {
        QString separator;
        QString tmpl;
        if (!twoParts(value, QStringLiteral("***"), separator, tmpl))
            break;
        mapItems([&](const QString& item, qsizetype maxSize) { return fillTemplate(item, separator, tmpl, maxSize); });
        break;
    }
    case Cmd::Url:
        m_working->resize(1);
        (*m_working)[0] = value;
        break;
    case Cmd::Match:
        matchItem(*m_working, value);
        break;
    case Cmd::Tag:
        collect([&](const QString& item) -> std::optional<QString> {
            const QStringList blocks = extractHTMLTag(item, value, -1, QString());
            if (!blocks.isEmpty())
                return blocks.first();
            const QStringList tags = extractHTMLTagSingle(item, value, QString());
            if (!tags.isEmpty())
                return tags.first();
            return std::nullopt;
        });
        break;
    case Cmd::TagFirst:
        mapItems([&](const QString& item, qsizetype) { return extractHTMLTag(item, value, -1, QString()).value(0); });
        break;
    case Cmd::Between:
        if (value.contains(QLatin1Char(',')))
            newList(extractHTMLBetween(flat(), value, QString()));
        break;
    case Cmd::SourceBetween:
        if (value.contains(QLatin1Char(',')))
            setPage(extractHTMLSourceBetween(flat(), value, QString()));
        break;
    case Cmd::SplitBefore: {
        const TextFinder f(value);
        mapItems([&](const QString& item, qsizetype) {
            const qsizetype p = f.find(item, 0);
            return p < 0 ? item : item.left(p);
        });
        break;
    }
    case Cmd::SplitAfter: {
        const TextFinder f(value);
        mapItems([&](const QString& item, qsizetype) {
            const qsizetype p = f.find(item, 0);
            if (p < 0)
                return item;
            const qsizetype from = p + value.size();
            const qsizetype q = f.find(item, from);
            return item.mid(from, q < 0 ? -1 : q - from);
        });
        break;
    }
    case Cmd::TagValue:
        mapItems([](const QString& item, qsizetype) { return extractHTMLTagText(item, QString()); });
        break;
    case Cmd::Var: {
        const QStringList names = value.split(QLatin1Char(','));
        mapItems([&](const QString& item, qsizetype) {
            QString candidate;
            for (const QString& name : names) {
                candidate = extractHTMLTagValue(item, name, QString());
                if (!isBlank(candidate))
                    break;
            }
            return candidate;
        });
        break;
    }
    case Cmd::Dupes:
        newList(removeArrayDupes(*m_working));
        break;
    case Cmd::Replace: {
        QString from;
        QString to;
        if (!twoParts(value, QStringLiteral("***"), from, to))
            break;
        mapItems([&](const QString& item, qsizetype maxSize) {
            return replacedSize(item, from, to, maxSize) < 0 ? item : replaceText(item, from, to);
        });
        break;
    }
    case Cmd::InsertInto: {
        const std::vector<QStringView> parts = splitViews(value, u"[[INSERT]]");
        qsizetype fixed = 0;
        for (QStringView part : parts)
            fixed += part.size();
        const qsizetype markers = qsizetype(parts.size()) - 1;
        mapItems([&](const QString& item, qsizetype maxSize) {
            if (markers > 0 && item.size() > 0 && (maxSize - fixed) / item.size() < markers)
                return item;
            QString out;
            out.reserve(fixed + markers * item.size());
            for (size_t k = 0; k < parts.size(); ++k) {
                if (k > 0)
                    out.append(item);
                out.append(parts[k]);
            }
            return out;
        });
        break;
    }
    case Cmd::Combine:
        m_saved = m_working;
        m_separator = value;
        m_combine = true;
        break;
    case Cmd::Trim:
        mapItems([](const QString& item, qsizetype) { return item.trimmed(); });
        break;
    case Cmd::CleanSpaces:
        mapItems([](const QString& item, qsizetype) {
            if (!item.contains(QLatin1String("  ")))
                return item;
            QString out;
            out.reserve(item.size());
            for (qsizetype i = 0; i < item.size(); ++i) {
                if (item[i] != QLatin1Char(' ') || i == 0 || item[i - 1] != QLatin1Char(' '))
                    out.append(item[i]);
            }
            return out;
        });
        break;
    case Cmd::Reuse: {
        QStringList& list = *m_working;
        const qsizetype size = std::clamp<qint64>(qint64(m_count) + 1, 0, m_maxItems);
        list.resize(size);
        for (qsizetype i = 1; i < size && m_count > 0; ++i)
            list[i] = list[0];
        break;
    }
    case Cmd::AddBefore:
    case Cmd::AddAfter:
    case Cmd::UrlBefore: {
        const QString& text = cmd == Cmd::UrlBefore ? m_baseURL : value;
        const bool before = cmd != Cmd::AddAfter;
        mapItems([&](const QString& item, qsizetype maxSize) {
            if (text.isEmpty() || item.size() + text.size() > maxSize)
                return item;
            return before ? joined(text, item) : joined(item, text);
        });
        break;
    }
    }
}

void Run::merge()
{
    QStringList& w = *m_working;
    QStringList& s = *m_saved;
    if (&w != &s) {
        if (s.size() < w.size())
            s.resize(w.size());
        else if (w.size() < s.size())
            w.resize(s.size());
    }
    qsizetype allocated = 0;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QString saved = s.at(i);
        if (isBlank(w.at(i))) {
            w[i] = saved;
        } else if (!isBlank(saved)) {
            const QStringView a = QStringView(saved).trimmed();
            const QStringView b = QStringView(w.at(i)).trimmed();
            const qsizetype size = a.size() + m_separator.size() + b.size();
            if (allocated + size > m_budget)
                continue; // the item stays as it stands
            allocated += size;
            w[i] = joined(a, m_separator, b);
        }
    }
}

QStringList Run::result()
{
    if (m_combine)
        merge();
    return *m_working;
}

} // namespace

QStringList returnHTMLRSSData(const QString& source, const QString& rules, int count, const QString& baseURL)
{
    Run run(source, count, baseURL);
    const QHash<QString, Cmd>& table = commandTable();
    for (const QString& command : rules.split(QLatin1Char('|'))) {
        const qsizetype eq = command.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue; // a command needs its "=" even when its value is not used
        const auto it = table.constFind(command.left(eq).toCaseFolded());
        if (it == table.constEnd())
            continue;
        const qsizetype eq2 = command.indexOf(QLatin1Char('='), eq + 1);
        const QString value = replaceText(command.mid(eq + 1, eq2 < 0 ? -1 : eq2 - eq - 1), QStringLiteral("///equals"),
                                          QStringLiteral("="));
        run.run(*it, value);
        if (cancelled())
            return {};
    }
    return run.result();
}

void matchItem(QStringList& list, const QString& patterns)
{
    std::vector<TextFinder> any;
    for (QStringView p : splitViews(patterns, u"*or*"))
        any.emplace_back(p);
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& item = list.at(i);
        const bool keep =
            std::any_of(any.begin(), any.end(), [&](const TextFinder& f) { return f.find(item, 0) >= 0; });
        if (keep) {
            if (kept != i)
                list[kept] = list.at(i);
            ++kept;
        }
    }
    list.resize(kept);
}

} // namespace modScrape
