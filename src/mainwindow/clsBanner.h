#pragma once
#include <QString>

// One banner of the brand's banner list: its picture, its link, its size and where it stands.
struct clsBanner {
    QString ImageURL;
    QString LinkURL;
    int Height = 0;
    int Width = 0;
    QString vAlign; // "top", "bottom" or anything else
    QString hAlign; // "left", "right" or anything else
};
