#pragma once
// The brand's banner beside the main window's content area: the banner list fetched from the
// brand's address, its reading, the placing of a banner and its rotation. The list and the
// pictures are fetched in background jobs, never on the GUI thread; everything else is GUI thread.
#include "mainwindow/clsBanner.h"

#include <QList>
#include <QRect>
#include <QString>

namespace modBanner {

extern QList<clsBanner> bannerArray; // the banners of the list, in list order or shuffled
extern int bannerIndex;              // the entry shown
extern bool bannerShuffle;
extern bool bannerRotate;
extern int bannerRotateSeconds; // ticks (seconds) between two banner changes
extern int iTimBanner;          // ticks since the last change
// Top and left of the content area when the main window opened, before a banner moves it.
extern int iOrigTop;
extern int iOrigLeft;

// A banner list as read from the brand's reply: records separated by "|", pairs by ",", key and
// value by "="; line ends deleted first. The first record holds the settings, each later one a
// banner. usable is false for a reply without "|".
struct BannerList {
    bool usable = false;
    bool shuffle = false;
    bool rotate = false;
    int rotateSeconds = 0;
    QList<clsBanner> banners;
};
BannerList readBannerList(const QString& reply);
// Fetches (30 s, no redirects) and reads the list; any thread. An empty address asks nothing.
BannerList fetchBannerList(const QString& url);

// Takes a read list into the module state (shuffled when it says so) and starts at its first entry.
// False when there is no banner to show; an unusable or empty list also turns hvBanner off.
bool takeBannerList(const BannerList& list);

// Where a banner and the content area go. W and H are the banner's size; the window's inner size
// is windowWidth x windowHeight; statusHeight is the status line's height.
struct BannerPlacement {
    QRect picture;
    QRect content;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
};
BannerPlacement placeBanner(const clsBanner& banner, int origLeft, int origTop, int windowWidth, int windowHeight,
                            int statusHeight);

// One second of the rotation: true when bannerIndex moved on (after the last entry to the first)
// and the new entry is to be shown.
bool tickBanner();
// The link of the banner shown; empty when none is shown.
QString currentLink();

// Main-window glue. startBanner runs at the main window's opening: with both brand switches on
// and an address it fetches the list in the background, then shows the first banner and starts
// the rotation; otherwise the banner stays hidden.
void startBanner();
// Lays out and shows entry bannerIndex; its picture arrives from a background download.
void loadBanner();
void sizeBanner();

} // namespace modBanner
