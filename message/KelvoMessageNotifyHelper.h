#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageSystemExport.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>

class BackgroundWork;
class KelvoMessageNotifyRightBottomWidget;
class KelvoMessageNotifyWidget;

// Decides on notices: the first new message of a channel's front list gets
// one when its id is above the last one announced for the channel (kept per
// channel url in "MessageID.ini" of the cache folder). The file is read once
// in the process, when first needed (every helper then knows what any one
// announced), and written away from the GUI thread: saving it waits
// for the disk, which a busy one keeps for seconds. Keeps the open notices
// (one at most after each front list) and the one viewer.
class MESSAGE_EXPORT KelvoMessageNotifyHelper : public QObject
{
    Q_OBJECT

public:
    explicit KelvoMessageNotifyHelper(QObject* parent = nullptr);
    ~KelvoMessageNotifyHelper() override;

    void closeAll();
    void closeNoticesOf(const QSharedPointer<KelvoMessageItemData>& record);
    void showViewer(const QSharedPointer<KelvoMessageItemData>& record);
    // -1 when the channel has announced nothing (or there is no data folder).
    int readLastId(const QString& url) const;
    // Known at once; in the file once its write, begun here, ends.
    void storeLastId(const QSharedPointer<KelvoMessageItemData>& record);

    KelvoMessageNotifyWidget* viewer() const;
    QList<KelvoMessageNotifyRightBottomWidget*> notices() const;
    // A notice going by itself leaves the set.
    void forgetNotice(KelvoMessageNotifyRightBottomWidget* notice);

public slots:
    // Reached through a fetcher's signal_frontItemGetted: the sender is the
    // channel's fetcher.
    void slot_FrontItemGetted(QList<int> lst);

private:
    void deleteNotices();
    static QString settingsPath();
    static void writePending();
    static void writeLastId(const QString& path, const QString& url, int id);

    BackgroundWork* m_writing;
    QSet<KelvoMessageNotifyRightBottomWidget*> m_notices;
    QPointer<KelvoMessageNotifyWidget> m_viewer;
    bool m_closing = false;
};
