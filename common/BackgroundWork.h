#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QThread;

// Work that must not hold the GUI thread, such as reading a large server
// reply: each piece runs on a thread of its own and its ending runs in the
// owner's thread. A piece's work touches only what it was given, so the
// owner need not wait for it: when the owner goes, the pieces still running
// are abandoned (they run to their end on their own and their endings are
// dropped) and the end of the program does not wait on them for long.
class BackgroundWork : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundWork(QObject* parent = nullptr);
    ~BackgroundWork() override;

    // `then` runs in this object's thread once `work` has ended, unless this
    // object has gone by then.
    void run(std::function<void()> work, std::function<void()> then);
    int running() const { return m_threads.size(); }

    // For the program's end: waits up to timeoutMs for the pieces abandoned
    // in this process, whichever library abandoned them; false when some
    // still run, and the process must then end without its exit handlers.
    static bool waitForAbandoned(int timeoutMs);

private:
    QList<QThread*> m_threads;
};
