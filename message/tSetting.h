#pragma once

#include <QPointer>
#include <QString>

class KelvoMessageWidget;

// One message channel of the messageserver section: its title (also the stem
// of its cached body files), the base address of its message server and the
// port of every request.
struct tSetting
{
    QString name;
    QString url;
    int port = 0;
    // Index of the channel's class in the page's class list.
    int classIndex = 0;
    QPointer<KelvoMessageWidget> widget;
};
