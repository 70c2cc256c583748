#include "KelvoAnalyst_ServerTimeSync.h"

#include <QMutexLocker>

KelvoAnalyst_ServerTimeSync::KelvoAnalyst_ServerTimeSync(QObject* parent)
    : QObject(parent)
    , m_localAtSync(QDateTime::currentDateTime())
    , m_serverAtSync(m_localAtSync)
{
}

QDateTime KelvoAnalyst_ServerTimeSync::currentTime() const
{
    QMutexLocker lock(&m_mutex);
    // Measured on the local wall clock: moving it moves the server clock too.
    return m_serverAtSync.addMSecs(m_localAtSync.msecsTo(QDateTime::currentDateTime()));
}

void KelvoAnalyst_ServerTimeSync::setServerTime(const QDateTime& serverTime)
{
    QMutexLocker lock(&m_mutex);
    m_serverAtSync = serverTime;
    m_localAtSync = QDateTime::currentDateTime();
}
