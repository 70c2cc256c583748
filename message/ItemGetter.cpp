/*
 * Fetches one channel's messages over HTTP in two steps: list pages give the records, and bodies
 * follow one at a time into cache files. Replies meet again in slot_HttpDone(), which tells list
 * from body by session number. List bytes go through a background read into listRead(), which
 * merges them into m_items; a body goes to fileDone(), which checks its digest and refreshes the
 * page. A record's state drives fetchItem(), so whatever changes a digest must also reset the
 * state and drop the running download, as updateItem() does.
 */
#include "ItemGetter.h"

#include "BackgroundWork.h"
#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoLogging.h"
#include "KelvoMessageForm.h"
#include "KelvoMessageNotifyHelper.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoMessageWidget.h"
#include "KelvoMessageWidgetItem.h"
#include "ServerText.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_HttpDownloadPool.h"
#include "tSetting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

namespace {

// Upper limit of one body download, 16777216 bytes; list pages have their own, smaller limit.
constexpr unsigned long long kMaxBodyBytes = 16 * 1024 * 1024;

} // namespace

ItemGetter::ItemGetter(KelvoMessageWidget* owner)
    : m_owner(owner)
    , m_pool(new Tovi_HttpDownloadPool)
    , m_reading(new BackgroundWork)
{
}

ItemGetter::~ItemGetter()
{
    // The reader goes first: its completion callback writes this object's session fields and calls
    // listRead(), which uses m_items.
    delete m_reading;
    m_items.clear();
    delete m_pool;
}

// Shared by lists and bodies. A list passes an empty file name and takes its bytes from the done
// signal; a body names its cache file. The signal is connected after the start and callers store
// the session after the return, so done must not be emitted from inside startGetFile().
Tovi_HttpDownload* ItemGetter::startDownload(const QString& url, const QString& file, unsigned long long maxBytes)
{
    // The channel list is a watched pointer and may be gone; the port then falls back to 0.
    const QSharedPointer<tSetting> setting = m_owner ? m_owner->setting() : QSharedPointer<tSetting>();
    Tovi_HttpDownload* download = m_pool->newHttp();
    download->startGetFile(url, quint16(setting ? setting->port : 0), file, maxBytes);
    connect(download,
            QOverload<int, bool, const QString&, QSharedPointer<QByteArray>>::of(&Tovi_HttpDownload::done), this,
            &ItemGetter::slot_HttpDone);
    return download;
}

bool ItemGetter::requestList(bool front)
{
    // The two kinds have separate sessions, so a front list can run beside an older page, and the
    // end of the list stops older pages alone.
    if (front ? m_frontSession != -1 : (m_listSession != -1 || m_endOfList))
        return false;
    const QSharedPointer<tSetting> setting = m_owner ? m_owner->setting() : QSharedPointer<tSetting>();
    if (!setting)
        return false;
    QString address = setting->url + QStringLiteral("query.php?count=") + QString::number(kPageSize);
    // The map is sorted, so the first key is the smallest id: holding 12 to 21 asks for
    // "query.php?count=10&lt=12". With nothing held the newest page is asked for.
    if (!front && !m_items.isEmpty())
        address += QStringLiteral("&lt=%1").arg(m_items.firstKey());
    const int session = startDownload(address, QString(), kMaxListBytes)->session();
    (front ? m_frontSession : m_listSession) = session;
    return true;
}

QSharedPointer<KelvoMessageItemData> ItemGetter::item(int id) const
{
    return m_items.value(id);
}

int ItemGetter::fetchItem(int id)
{
    const QSharedPointer<KelvoMessageItemData> record = m_items.value(id);
    if (!record)
        return KelvoMessageItemData::New;
    // A checked body is not hashed again, and a running download is left to finish. Md5Failed
    // passes through, so another call tries again.
    if (record->state == KelvoMessageItemData::Downloading || record->state == KelvoMessageItemData::Checked)
        return record->state;
    if (checkFileMd5(record->localFile, record->md5)) {
        record->state = KelvoMessageItemData::Checked;
        return record->state;
    }
    // Without a data folder there is nowhere to keep a body; only plain
    // http addresses are fetched.
    if (record->localFile.isEmpty() || QUrl(record->url).scheme() != QLatin1String("http")) {
        record->state = KelvoMessageItemData::Md5Failed;
        return record->state;
    }
    // One download per message: an older one (a pushed change came while it
    // ran) would check its body against the new digest.
    abandonDownloadsOf(id);
    Tovi_HttpDownload* download = startDownload(record->url, record->localFile, kMaxBodyBytes);
    // The three tables share the session as key and must be filled and emptied together.
    m_sessions.insert(download->session(), id);
    m_downloads.insert(download->session(), download);
    m_sessionRecords.insert(download->session(), record);
    record->state = KelvoMessageItemData::Downloading;
    return record->state;
}

void ItemGetter::abandonDownloadsOf(int id)
{
    // keys() returns a separate list, so removing entries inside the loop does not disturb it.
    // Once its session is removed, a late reply matches nothing in slot_HttpDone() and is ignored.
    const QList<int> sessions = m_sessions.keys(id);
    for (int session : sessions) {
        if (Tovi_HttpDownload* download = m_downloads.value(session))
            m_pool->setExitFlag(download);
        m_sessions.remove(session);
        m_downloads.remove(session);
        m_sessionRecords.remove(session);
    }
}

void ItemGetter::slot_HttpDone(int session, bool error, const QString& serror, QSharedPointer<QByteArray> data)
{
    if (session == m_listSession || session == m_frontSession) {
        // The session stays taken until the page is read: no second request
        // of the kind goes out meanwhile.
        const bool front = session == m_frontSession;
        // Each list reply sets this anew, so a later success or a different error clears it.
        m_listTooLarge = error && serror == Tovi_HttpDownload::tooLargeError();
        const QByteArray bytes = data && !error ? *data : QByteArray();
        struct Read
        {
            bool ok = false;
            QList<KelvoMessageListReply::Entry> entries;
        };
        // Shared by both lambdas: the first fills it, the second takes the result from it.
        auto read = QSharedPointer<Read>::create();
        // Decoded and read away from the GUI thread: a page may be a megabyte.
        m_reading->run(
            [bytes, error, read] {
                read->ok = !error && KelvoMessageListReply::read(GbkCodec::toUnicode(bytes), &read->entries);
            },
            [this, front, read] {
                (front ? m_frontSession : m_listSession) = -1;
                // The session is released before this call, so a slot reacting to
                // signal_GetListDone can ask for the next page at once.
                listRead(read->ok, front, read->entries);
            });
    } else if (m_sessions.contains(session)) {
        const int id = m_sessions.take(session);
        // The table holds the record weakly; if it has been freed meanwhile this is null and
        // fileDone() drops the reply.
        const QSharedPointer<KelvoMessageItemData> record = m_sessionRecords.take(session).toStrongRef();
        m_downloads.remove(session);
        fileDone(id, record, !error);
    }
}

void ItemGetter::listRead(bool ok, bool front, const QList<KelvoMessageListReply::Entry>& entries)
{
    if (!ok) {
        emit signal_GetListDone(false);
        return;
    }
    qCDebug(lcMessage) << "ItemGetter::listRead" << entries.size() << "messages";
    const QSharedPointer<tSetting> setting = m_owner ? m_owner->setting() : QSharedPointer<tSetting>();
    const QString folder = DirBase::path().isEmpty() ? QString() : DirBase::filePath(QStringLiteral("message/"));
    QList<int> fresh;
    for (const KelvoMessageListReply::Entry& entry : entries) {
        // An id already held keeps its record object, so rows, notices and the page that point to
        // it see the new fields.
        QSharedPointer<KelvoMessageItemData> record = m_items.value(entry.id);
        if (!record) {
            record.reset(new KelvoMessageItemData(m_owner));
            record->id = entry.id;
            // The path comes from the configured channel name and the
            // decimal id alone.
            if (!folder.isEmpty() && setting)
                record->localFile = folder + setting->name + QString::number(entry.id);
            m_items.insert(entry.id, record);
            fresh.append(entry.id);
        }
        record->dt = entry.dt;
        record->url = entry.url;
        record->md5 = entry.md5;
        record->title = entry.title;
        record->shortmsg = entry.shortmsg;
    }
    // A front list does not touch m_endOfList: its length says nothing about how the older pages
    // end.
    if (front) {
        if (!fresh.isEmpty())
            emit signal_frontItemGetted(fresh);
    } else {
        // A short page is the last one, whether or not its messages were
        // held already (a front list may have brought them).
        if (entries.size() < kPageSize) {
            m_endOfList = true;
            if (KelvoMessageForm* form = m_owner ? m_owner->form() : nullptr)
                form->setNaviBtnState();
        }
        if (!fresh.isEmpty())
            emit signal_newItemGetted(fresh);
    }
    emit signal_GetListDone(true);
}

void ItemGetter::fileDone(int id, const QSharedPointer<KelvoMessageItemData>& record, bool ok)
{
    // A message withdrawn (or replaced) while its body came is dropped.
    if (!record || m_items.value(id) != record)
        return;
    // A transfer without error is not enough: the file on disk must also match the digest.
    if (ok)
        ok = checkFileMd5(record->localFile, record->md5);
    record->state = ok ? KelvoMessageItemData::Checked : KelvoMessageItemData::Md5Failed;
    if (KelvoMessageForm* form = m_owner ? m_owner->form() : nullptr) {
        // The null item makes the page re-show its current message, whichever message this body
        // belonged to.
        form->updateContent(QSharedPointer<KelvoMessageItemData>());
        if (KelvoMessageNotifyWidget* viewer = form->notifyHelper()->viewer())
            viewer->showItem(QSharedPointer<KelvoMessageItemData>());
    }
    emit signal_GetFileDone(id, ok);
}

bool ItemGetter::checkFileMd5(const QString& path, const QString& expected)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is hashed as a stream, not loaded whole. The comparison is case-sensitive, so an
    // upper-case digest does not match, nor does an empty one.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == expected;
}

void ItemGetter::updateItem(const QMap<QString, QVariant>& data)
{
    // A missing or non-numeric id reads as 0 and is looked up as such.
    const QSharedPointer<KelvoMessageItemData> record = m_items.value(data.value(QStringLiteral("id")).toInt());
    if (!record)
        return;
    record->md5 = data.value(QStringLiteral("md5")).toString();
    record->shortmsg = ServerText::cut(data.value(QStringLiteral("shortmsg")).toString());
    record->title = ServerText::cut(data.value(QStringLiteral("title")).toString());
    // New makes fetchItem() test the cached file against the new digest instead of returning the
    // old Checked state.
    record->state = KelvoMessageItemData::New;
    // A body still coming was sent for the old digest.
    abandonDownloadsOf(record->id);
    KelvoMessageForm* form = m_owner ? m_owner->form() : nullptr;
    // The message on show is fetched right away; another one waits for the next fetchItem(). This
    // must follow the abandoning above, which would otherwise cancel the new download.
    if (form && form->currentItem() == record) {
        fetchItem(record->id);
        form->updateContent(record);
    }
}

void ItemGetter::removeItem(int id)
{
    // The local pointer keeps the record alive for the steps below after it has left the map.
    const QSharedPointer<KelvoMessageItemData> record = m_items.take(id);
    if (!record)
        return;
    abandonDownloadsOf(id);
    if (record->row)
        record->row->deleteLater();
}
