#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QThread;

// Work that must not hold the GUI thread, such as reading a large server
// reply: each piece runs on a thread of its own and its ending runs in the
// owner's thread. The destructor waits for every piece still running, so no
// thread outlives its owner; a piece's work touches only what it was given.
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

private:
    QList<QThread*> m_threads;
};
