#pragma once

#include "TradeWebReplies.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class QUrl;
class Tovi_HttpDownloadPool;

// Downloads a file into one folder under the file name of its URL, taking a
// new download object of the pool for each file. finished(error) follows
// every download() once, also when it could not start. A download not
// finished deadlineMs after it started fails, however steadily its server
// trickles the file in.
class CHttpDownloadFile : public QObject
{
    Q_OBJECT

public:
    explicit CHttpDownloadFile(Tovi_HttpDownloadPool& pool, int deadlineMs = kTradeWebDeadlineMs,
                               QObject* parent = nullptr);

    // The download folder, ending in a separator.
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }

    // Fetches url into the folder; a body past maxBytes fails. A URL whose
    // file name is no plain name (a separator once decoded, "." or "..")
    // fails: a file name from a server never leaves the folder. An empty
    // name is "index.html".
    void download(const QString& url, quint64 maxBytes);
    // The file of the last download started; empty when it could not start.
    QString localPath() const { return m_localPath; }

    // The local name for url, or an empty text when it must not be used.
    static QString localName(const QUrl& url);

signals:
    void finished(bool error);

private slots:
    void done(int session, bool error, const QString& serror, QSharedPointer<QByteArray> data);

private:
    Tovi_HttpDownloadPool& m_pool;
    const int m_deadlineMs;
    QString m_folder;
    QString m_localPath;
};
