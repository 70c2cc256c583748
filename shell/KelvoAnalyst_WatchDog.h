#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QLocalServer;

// Listens, in the first running copy, for later copies knocking. Every
// connection is one knock, answered with one byte and closed at once,
// unread. A knock raises dogwakeup() only when the last raise (or the start
// of listening) lies more than the quiet time back; others are dropped, so a
// flood of knocks raises the window at most once per quiet time.
class KelvoAnalyst_WatchDog : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultQuietMs = 4000;

    explicit KelvoAnalyst_WatchDog(const QString& serverPath, int quietMs = kDefaultQuietMs, QObject* parent = nullptr);
    ~KelvoAnalyst_WatchDog() override;

    // Takes the name over from a copy that ended without closing it and
    // listens, for the current user only. False when it cannot listen.
    bool start();
    void stop();
    bool isListening() const;

signals:
    void dogwakeup();

private:
    void onNewConnection();

    QString m_serverPath;
    int m_quietMs;
    QLocalServer* m_server;
    QElapsedTimer m_sinceLastWake;
};
