#pragma once

#include <QString>

// One board of the forum's board list.
struct KelvoAnalystForum_Board
{
    int id = 0;
    int displayorder = 0;
    QString name;
    QString path;
    bool isprivacy = false;
};
