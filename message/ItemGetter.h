#pragma once

#include "KelvoMessageItemData.h"
#include "KelvoMessageListReply.h"
#include "KelvoMessageSystemExport.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVariant>

class BackgroundWork;
class KelvoMessageWidget;
class Tovi_HttpDownload;
class Tovi_HttpDownloadPool;

// A channel's fetcher: asks the channel's message server for list pages
// (older messages, "&lt=" the smallest id held) and front lists (the newest
// page), keeps the channel's messages by id, downloads their bodies into the
// cache folder and checks them by MD5, and applies pushed changes. GUI
// thread only; made and deleted by its channel list.
class MESSAGE_EXPORT ItemGetter : public QObject
{
    Q_OBJECT

public:
    // Messages a list page holds at most.
    static constexpr int kPageSize = 10;
    // A list page is ten short records: a longer one is not read.
    static constexpr unsigned long long kMaxListBytes = 1024 * 1024;

    explicit ItemGetter(KelvoMessageWidget* owner);
    ~ItemGetter() override;

    // False when a request of that kind is in flight, or (older pages) the
    // list has ended.
    bool requestList(bool front);
    QSharedPointer<KelvoMessageItemData> item(int id) const;
    // Uses a cached body that matches, else starts its download; returns the
    // message's state afterwards (New for an id not held).
    int fetchItem(int id);
    // A pushed change ("id", "title", "shortmsg", "md5") of a held message.
    void updateItem(const QMap<QString, QVariant>& data);
    // A withdrawn message: its row goes, its cached file stays.
    void removeItem(int id);

    bool endOfList() const { return m_endOfList; }
    // Whether the last list page that failed was over kMaxListBytes.
    bool listTooLarge() const { return m_listTooLarge; }
    const QMap<int, QSharedPointer<KelvoMessageItemData>>& items() const { return m_items; }

    // Whether the file's MD5, as lower-case hex, is exactly `expected`.
    static bool checkFileMd5(const QString& path, const QString& expected);

signals:
    void signal_newItemGetted(QList<int> ids);
    void signal_frontItemGetted(QList<int> ids);
    void signal_GetListDone(bool ok);
    void signal_GetFileDone(int id, bool ok);

public slots:
    void slot_HttpDone(int session, bool error, const QString& serror, QSharedPointer<QByteArray> data);

private:
    Tovi_HttpDownload* startDownload(const QString& url, const QString& file, unsigned long long maxBytes);
    void listRead(bool ok, bool front, const QList<KelvoMessageListReply::Entry>& entries);
    void fileDone(int id, const QSharedPointer<KelvoMessageItemData>& record, bool ok);
    // Abandons the body downloads of a message still in flight.
    void abandonDownloadsOf(int id);

    QPointer<KelvoMessageWidget> m_owner;
    bool m_endOfList = false;
    bool m_listTooLarge = false;
    Tovi_HttpDownloadPool* m_pool;
    // Reads the list pages.
    BackgroundWork* m_reading;
    // Body downloads in flight: session to message id, and the download
    // with the record it was started for.
    QHash<int, int> m_sessions;
    QHash<int, QPointer<Tovi_HttpDownload>> m_downloads;
    QHash<int, QWeakPointer<KelvoMessageItemData>> m_sessionRecords;
    int m_listSession = -1;
    int m_frontSession = -1;
    QMap<int, QSharedPointer<KelvoMessageItemData>> m_items;
};
