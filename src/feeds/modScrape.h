#pragma once
// The scrape rule interpreter: runs a rule string ("keyword=value|keyword=value|...") over a page
// and returns a list of texts (episode names, links, descriptions or picture addresses). GUI-free;
// frmMain::returnHTMLRSSData forwards here. Its text policy and limits: docs/text-policy.md.
#include <QString>
#include <QStringList>

namespace modScrape {

// `count` is read only by "reuse", `baseURL` only by "urlbefore". Never fails: a rule that finds
// nothing gives an empty list. Runs in time and memory linear in the page; a killed background job
// makes it return early with an empty list.
QStringList returnHTMLRSSData(const QString& source, const QString& rules, int count, const QString& baseURL);

// Removes, in place, every item that contains none of the patterns ("*or*"-separated).
void matchItem(QStringList& list, const QString& patterns);

} // namespace modScrape
