#pragma once

#include "KelvoMessageSystemExport.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class ItemGetter;
class KelvoMessageWidget;
class KelvoMessageWidgetItem;

// One message of a channel. Rows and channel lists are watched pointers:
// a record held by a notice or the viewer may outlive both.
struct MESSAGE_EXPORT KelvoMessageItemData
{
    enum State : quint8 { New = 0, Downloading = 1, Checked = 2, Md5Failed = 3 };

    explicit KelvoMessageItemData(KelvoMessageWidget* owner);

    // The fetcher of the owning channel; null once the channel list is gone.
    ItemGetter* getter() const;

    int id = 0;
    QPointer<KelvoMessageWidgetItem> row;
    QPointer<KelvoMessageWidget> owner;
    QString url;
    QDateTime dt;
    QString md5;
    QString title;
    QString shortmsg;
    QString localFile;
    quint8 state = New;
};
