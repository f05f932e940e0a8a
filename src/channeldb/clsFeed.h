#pragma once
// One source ("feed") of a channel: a row of tblFeeds plus the items its page was scraped into.
// Records are shared through std::shared_ptr; the item arrays are parallel once a load finished.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct clsFeed {
    QString CatList;
    QString CatURL;
    QString DescrIdent;
    bool Embed = false;
    QString FileIdent;
    int id = 0;
    QString ImageIdent;
    bool InputCat = false;
    bool InputSearch = false;
    bool List = false;
    QString ListIdent;
    QString Locale;
    QString Name;
    QString NameIdent;
    bool NoEmbed = false;
    QString pageType;
    QString QuerySearch;
    QString SearchURL;
    QString Source;
    QString imageURL;
    QString URL;
    bool Video = false;
    QString VideoURL;
    bool Web = false;
    QImage Image;
    QString imageCacheFile;
    bool Favorite = false;
    QString Description;
    int CurrentIndex = 0;
    QList<QImage> Images;
    QStringList Names;
    QStringList ImageURLs;
    QStringList Descriptions;
    QStringList URLs;
    QString HTMLSource;

    // Whether URL holds embed HTML, played on the Embedded Media page, rather than an address.
    bool holdsEmbedHtml() const { return Web && Embed && !Video; }
    // URL made ready to play: an address has its blanks as "%20"; embed HTML keeps them, or its
    // tags would lose their attributes. Call once the kind flags are set.
    void encodeUrlBlanks();

    void DeleteAllImages() {}
    // Empties the five item arrays; every other field keeps its value.
    void resetFeed();

    // Bounds-checked item access: an index outside an array gives an empty value.
    QString nameAt(int i) const { return textAt(Names, i); }
    QString urlAt(int i) const { return textAt(URLs, i); }
    QString descriptionAt(int i) const { return textAt(Descriptions, i); }
    QString imageURLAt(int i) const { return textAt(ImageURLs, i); }
    QImage imageAt(int i) const { return i >= 0 && i < Images.size() ? Images.at(i) : QImage(); }
    // Cuts or pads the other four item arrays to the length of URLs, so they stay parallel.
    void alignItems();

private:
    static QString textAt(const QStringList& list, int i) { return i >= 0 && i < list.size() ? list.at(i) : QString(); }
};

using clsFeedPtr = std::shared_ptr<clsFeed>;
