/*
 * Maps a URL to a file name in one folder and gives the transfer to an object taken from the pool.
 * download works out the path, connects the transfer's done signal and starts it; done passes on
 * only the error flag. m_localPath is shared, so a second download started early replaces the
 * first one's path.
 */
#include "CHttpDownloadFile.h"

#include "Tovi_HttpDownload.h"
#include "Tovi_HttpDownloadPool.h"

#include <QMetaObject>
#include <QUrl>

CHttpDownloadFile::CHttpDownloadFile(Tovi_HttpDownloadPool& pool, int deadlineMs, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_deadlineMs(deadlineMs)
{
}

void CHttpDownloadFile::setFolder(const QString& folder)
{
    m_folder = folder;
}

QString CHttpDownloadFile::localName(const QUrl& url)
{
    // The last segment as sent, decoded on its own: "..%2Fx" must not turn
    // into the harmless-looking "x" of a decoded path.
    const QString path = url.path(QUrl::FullyEncoded);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (segment.isEmpty())
        return QStringLiteral("index.html");
    const QString name = QUrl::fromPercentEncoding(segment.toUtf8());
    // Tested after decoding: ..%2Fx has become ../x by now and is refused for its slash.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    return name;
}

void CHttpDownloadFile::download(const QString& url, quint64 maxBytes)
{
    const QUrl address(url);
    const QString name = localName(address);
    if (name.isEmpty()) {
        m_localPath.clear();
        // Queued, so finished is not emitted inside the download call itself.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(true); }, Qt::QueuedConnection);
        return;
    }
    m_localPath = m_folder + name;
    // Each download object reports once and is then deleted by the pool.
    Tovi_HttpDownload* transfer = m_pool.newHttp();
    transfer->setDeadline(m_deadlineMs);
    // Connected before the start, so an early result is not lost.
    connect(transfer, QOverload<int, bool, const QString&, QSharedPointer<QByteArray>>::of(&Tovi_HttpDownload::done),
            this, &CHttpDownloadFile::done);
    // A URL that names no port uses 80.
    transfer->startGetFile(url, quint16(address.port(80)), m_localPath, maxBytes);
}

void CHttpDownloadFile::done(int, bool error, const QString&, QSharedPointer<QByteArray>)
{
    emit finished(error);
}
