#pragma once
// One channel: a row of tblChannels, the user's own flags, and its sources. Shared through
// std::shared_ptr, so a list, the current-channel property and a player can hold the same record.
#include "channeldb/clsFeed.h"

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

struct clsVideo {
    QString Category;
    QString Description;
    bool Favorite = false;
    int Favorites = 0;
    bool Featured = false;
    // One more slot than the source rows a loader read; kept sources first, empty slots after.
    QList<clsFeedPtr> Feeds = QList<clsFeedPtr>(1);
    int id = 0;
    QString ImageURL;
    QString Language;
    int MyRating = 0;
    QString Name;
    double Rating = 0;
    int TotalRating = 0;
    int TotalVotes = 0;
    QString Type;
    QImage Image;
    int CurrentIndex = 0;

    void deleteAllFeeds() {}
    // Empties Feeds entirely (upper bound -1); the argument plays no part.
    void deleteAllFeeds(const std::shared_ptr<clsVideo>& cam);

    // The source at i, or null for an index outside Feeds or an empty slot.
    clsFeedPtr feedAt(int i) const { return i >= 0 && i < Feeds.size() ? Feeds.at(i) : clsFeedPtr(); }
    // The selected source (Feeds(CurrentIndex)), or null.
    clsFeedPtr currentFeed() const { return feedAt(CurrentIndex); }
    // Upper bound of Feeds in the system's sense: -1 for an empty array.
    int feedsUBound() const { return int(Feeds.size()) - 1; }
    // TotalRating / TotalVotes, or 0 without votes.
    static double ratingOf(int totalRating, int totalVotes)
    {
        return totalVotes >= 1 ? double(totalRating) / double(totalVotes) : 0.0;
    }
};

using clsVideoPtr = std::shared_ptr<clsVideo>;
