#pragma once

#include <QSet>
#include <QString>

// One news category; children holds the ids of the categories whose parent
// it is.
struct KelvoAnalystForum_Category
{
    int id = 0;
    QString title;
    QString url;
    int parentId = 0;
    QSet<int> children;
};
