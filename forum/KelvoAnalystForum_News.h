#pragma once

#include <QDateTime>
#include <QString>

// One item of the news service's newest-news list.
struct KelvoAnalystForum_News
{
    int id = 0;
    QString title;
    QDateTime creattime;
};
