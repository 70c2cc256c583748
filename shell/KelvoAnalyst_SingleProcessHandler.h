#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class KelvoAnalyst_WatchDog;
class QLockFile;

// Keeps the program to one running copy per user and build. The first copy
// holds a lock file in the user's runtime folder; a later copy finds it held,
// knocks at the first copy's watchdog and ends. When no watchdog answers,
// the copy that holds the lock is ending: the later copy waits for the lock,
// longer than an end takes, and comes up when it is free; when it is not,
// and still no watchdog answers, the later copy has given up. A lock is taken over only
// when the copy that holds it is gone (a crash leaves the file behind), never
// because it is old. Both names carry the build's pinyin, so builds with
// different pinyins run side by side.
class KelvoAnalyst_SingleProcessHandler : public QObject
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_SingleProcessHandler(const QString& pinyin, QObject* parent = nullptr);
    // quietMs: knocks within this time of the last raise are dropped.
    KelvoAnalyst_SingleProcessHandler(const QString& pinyin, int quietMs, QObject* parent = nullptr);
    ~KelvoAnalyst_SingleProcessHandler() override;

    // True in the first copy, which keeps the lock until the guard goes.
    // A later copy writes a debug line, wakes the first copy and gets false;
    // when the first copy is ending instead, true once it has ended.
    bool isFirstInstance();
    // After a false isFirstInstance(): no copy took the knock, nor did the
    // copy that holds the lock end in time.
    bool gaveUp() const { return m_gaveUp; }
    // Listens for later copies; only the first copy does.
    void startWatchDog();
    // Hands the lock over (null when there is none) as the copy starts to
    // end: it listens no more, so a later copy waits for the lock; the
    // guard then goes without releasing it, and no later copy starts until
    // the caller drops it or this process ends.
    QSharedPointer<QLockFile> takeLock();

    // The folder both names live in: the user's runtime folder.
    static QString runtimeFolder();
    static QString lockFilePath(const QString& pinyin);
    static QString watchDogPath(const QString& pinyin);

signals:
    // In the GUI thread, at most once per quiet time, when a later copy
    // started.
    void signal_OtherProcessStarted();

private:
    // Whether the running copy's watchdog took the knock.
    bool knock() const;
    // The lock was taken: its file is the user's alone. True.
    bool lockTaken();

    QString m_pinyin;
    KelvoAnalyst_WatchDog* m_watchDog;
    QLockFile* m_lock;
    bool m_gaveUp = false;
};

// The guard of the running program, set by KelvoAnalyst_Program before the
// main window is built; the windows connect to its signal through it.
extern KelvoAnalyst_SingleProcessHandler* sSingleProcessHandler;
