/*
 * Creates downloads as its own children and uses the child list as its register. A download
 * deletes itself once its transfer has finished and so leaves the list; those still there go with
 * the pool.
 */
#include "Tovi_HttpDownloadPool.h"

#include "Tovi_HttpDownload.h"

Tovi_HttpDownloadPool::Tovi_HttpDownloadPool(QObject* parent)
    : QObject(parent)
{
}

Tovi_HttpDownloadPool::~Tovi_HttpDownloadPool()
{
    // Raising the flags first lets the workers wind down together, before the children are deleted
    // one by one, each waiting for its worker.
    setAllExitFlag();
}

Tovi_HttpDownload* Tovi_HttpDownloadPool::newHttp()
{
    // After 2147483647 the numbering restarts at 1 instead of overflowing.
    m_lastSession = m_lastSession == 0x7fffffff ? 1 : m_lastSession + 1;
    Tovi_HttpDownload* download = new Tovi_HttpDownload(m_lastSession, this);
    download->m_ownedByPool = true;
    return download;
}

void Tovi_HttpDownloadPool::setExitFlag(Tovi_HttpDownload* download)
{
    for (QObject* child : children()) {
        // The pointer is only compared until it matches a living child, so null or an already
        // deleted download is ignored.
        if (child == download) {
            download->setExitFlag();
            return;
        }
    }
}

void Tovi_HttpDownloadPool::setSessionExitFlag(int session)
{
    for (QObject* child : children()) {
        Tovi_HttpDownload* download = qobject_cast<Tovi_HttpDownload*>(child);
        if (download && download->session() == session) {
            download->setExitFlag();
            return;
        }
    }
}

void Tovi_HttpDownloadPool::setAllExitFlag()
{
    for (QObject* child : children()) {
        if (Tovi_HttpDownload* download = qobject_cast<Tovi_HttpDownload*>(child))
            download->setExitFlag();
    }
}
