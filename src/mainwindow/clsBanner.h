#pragma once
#include <QString>

// One banner of the brand's banner list.
struct clsBanner {
    QString imageURL;
    QString linkURL;
};
