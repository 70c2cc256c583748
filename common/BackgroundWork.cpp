#include "BackgroundWork.h"

#include "FunctionThread.h"

#include <QThread>
#include <utility>

BackgroundWork::BackgroundWork(QObject* parent)
    : QObject(parent)
{
}

BackgroundWork::~BackgroundWork()
{
    for (QThread* thread : qAsConst(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void BackgroundWork::run(std::function<void()> work, std::function<void()> then)
{
    QThread* thread = new FunctionThread(std::move(work));
    m_threads.append(thread);
    connect(thread, &QThread::finished, this, [this, thread, then = std::move(then)] {
        m_threads.removeOne(thread);
        thread->wait();
        delete thread;
        // It may delete this object's owner, and so this object.
        const std::function<void()> ending = then;
        if (ending)
            ending();
    });
    thread->start();
}
