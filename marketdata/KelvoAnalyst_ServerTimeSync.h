#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>

// A server clock: the last server time a link delivered plus the local time
// elapsed since then, so it keeps running between server messages. Safe to
// use from any thread.
class KelvoAnalyst_ServerTimeSync : public QObject
{
    Q_OBJECT

public:
    // Until the first synchronisation the clock shows local time.
    explicit KelvoAnalyst_ServerTimeSync(QObject* parent = nullptr);

    QDateTime currentTime() const;
    void setServerTime(const QDateTime& serverTime);

private:
    QDateTime m_localAtSync;
    QDateTime m_serverAtSync;
    mutable QMutex m_mutex;
};
