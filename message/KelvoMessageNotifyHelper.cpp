#include "KelvoMessageNotifyHelper.h"

#include "BackgroundWork.h"
#include "DirBase.h"
#include "ItemGetter.h"
#include "KelvoAnalystUi_BringToFront.h"
#include "KelvoLogging.h"
#include "KelvoMessageNotifyRightBottomWidget.h"
#include "KelvoMessageNotifyWidget.h"
#include "KelvoMessageWidget.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

QString channelUrl(const QSharedPointer<KelvoMessageItemData>& record)
{
    if (!record || !record->owner || !record->owner->setting())
        return QString();
    return record->owner->setting()->url;
}

// An id announced, on its way to the file.
struct PendingWrite
{
    QString path;
    QString url;
    int id;
};

// The ids of the process, by file and channel url: the file as first read
// here, then each id announced by any helper. A helper coming later reads
// them here, not in the file, whose settings a write waiting for it holds.
// Beside them, the ids on their way to the files.
struct IdStore
{
    QMutex mutex;
    QHash<QString, QHash<QString, int>> known;
    QList<PendingWrite> pending;
};

IdStore& idStore()
{
    static IdStore store;
    return store;
}

// The first group of a url counts.
QHash<QString, int> readIds(const QString& path)
{
    QHash<QString, int> ids;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& group : settings.childGroups()) {
        const QString groupUrl = settings.value(group + QStringLiteral("/url")).toString();
        if (!ids.contains(groupUrl))
            ids.insert(groupUrl, settings.value(group + QStringLiteral("/id")).toInt());
    }
    return ids;
}

} // namespace

KelvoMessageNotifyHelper::KelvoMessageNotifyHelper(QObject* parent)
    : QObject(parent)
    , m_writing(new BackgroundWork(this))
{
}

KelvoMessageNotifyHelper::~KelvoMessageNotifyHelper()
{
    delete m_viewer;
    deleteNotices();
}

QString KelvoMessageNotifyHelper::settingsPath()
{
    if (DirBase::path().isEmpty())
        return QString();
    return DirBase::filePath(QStringLiteral("message/MessageID.ini"));
}

KelvoMessageNotifyWidget* KelvoMessageNotifyHelper::viewer() const
{
    return m_viewer;
}

QList<KelvoMessageNotifyRightBottomWidget*> KelvoMessageNotifyHelper::notices() const
{
    return m_notices.values();
}

void KelvoMessageNotifyHelper::forgetNotice(KelvoMessageNotifyRightBottomWidget* notice)
{
    if (!m_closing)
        m_notices.remove(notice);
}

void KelvoMessageNotifyHelper::deleteNotices()
{
    m_closing = true;
    qDeleteAll(m_notices);
    m_closing = false;
    m_notices.clear();
}

void KelvoMessageNotifyHelper::slot_FrontItemGetted(QList<int> lst)
{
    if (lst.isEmpty())
        return;
    deleteNotices();
    auto* getter = qobject_cast<ItemGetter*>(sender());
    const QSharedPointer<KelvoMessageItemData> record = getter ? getter->item(lst.first()) : nullptr;
    if (!record)
        return;
    if (record->id <= readLastId(channelUrl(record)))
        return;
    auto* notice = new KelvoMessageNotifyRightBottomWidget(this);
    // It shows itself once it has a place.
    notice->showNotify(record);
    qCDebug(lcMessage) << "KelvoMessageNotifyHelper: notice of message" << record->id;
    storeLastId(record);
    m_notices.insert(notice);
}

void KelvoMessageNotifyHelper::closeAll()
{
    if (m_viewer) {
        m_viewer->deleteLater();
        m_viewer = nullptr;
    }
    deleteNotices();
}

void KelvoMessageNotifyHelper::closeNoticesOf(const QSharedPointer<KelvoMessageItemData>& record)
{
    for (KelvoMessageNotifyRightBottomWidget* notice : qAsConst(m_notices)) {
        if (notice->item() == record)
            notice->close();
    }
}

void KelvoMessageNotifyHelper::showViewer(const QSharedPointer<KelvoMessageItemData>& record)
{
    if (!m_viewer)
        m_viewer = new KelvoMessageNotifyWidget(this);
    m_viewer->showItem(record);
    bringToFront(m_viewer);
}

int KelvoMessageNotifyHelper::readLastId(const QString& url) const
{
    const QString path = settingsPath();
    if (path.isEmpty())
        return -1;
    IdStore& store = idStore();
    const QMutexLocker locker(&store.mutex);
    auto known = store.known.find(path);
    // The first read of this file in the process: no write of the process
    // can be waiting for it, as a write follows a read.
    if (known == store.known.end())
        known = store.known.insert(path, readIds(path));
    return known->value(url, -1);
}

void KelvoMessageNotifyHelper::storeLastId(const QSharedPointer<KelvoMessageItemData>& record)
{
    const QString path = settingsPath();
    if (path.isEmpty() || !record)
        return;
    const QString url = channelUrl(record);
    readLastId(url);
    {
        IdStore& store = idStore();
        const QMutexLocker locker(&store.mutex);
        store.known[path].insert(url, record->id);
        store.pending.append({path, url, record->id});
    }
    m_writing->run([] { writePending(); }, nullptr);
}

void KelvoMessageNotifyHelper::writePending()
{
    // One writer of the file at a time in the process, whichever helper
    // announced: it writes every id waiting, in the order announced, so the
    // file keeps the last one and new channels take their groups in turn.
    // A piece that never runs leaves its id to the next.
    static QMutex writing;
    const QMutexLocker locker(&writing);
    QList<PendingWrite> writes;
    {
        IdStore& store = idStore();
        const QMutexLocker pending(&store.mutex);
        writes.swap(store.pending);
    }
    for (const PendingWrite& write : qAsConst(writes))
        writeLastId(write.path, write.url, write.id);
}

void KelvoMessageNotifyHelper::writeLastId(const QString& path, const QString& url, int id)
{
    QSettings settings(path, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    for (const QString& group : groups) {
        if (settings.value(group + QStringLiteral("/url")).toString() == url) {
            settings.setValue(group + QStringLiteral("/id"), id);
            return;
        }
    }
    // Named after the number of groups, or the next number no group has (a
    // file edited by hand), so no channel's group is overwritten.
    int number = groups.size();
    while (groups.contains(QStringLiteral("Option_%1").arg(number)))
        ++number;
    settings.beginGroup(QStringLiteral("Option_%1").arg(number));
    settings.setValue(QStringLiteral("url"), url);
    settings.setValue(QStringLiteral("id"), id);
    settings.endGroup();
}
