#include "BackgroundWork.h"

#include "FunctionThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <utility>

namespace {

const char kAbandonedName[] = "kelvo_BackgroundWork_abandoned";

// Keeps the threads of abandoned pieces until each ends and deletes itself.
// It is a child of the application object, where every library of the
// process finds the one holder by its name. It goes with the application:
// a thread ends before its object goes, so what still runs is waited for.
class AbandonedWork : public QObject
{
public:
    explicit AbandonedWork(QObject* application)
        : QObject(application)
    {
        setObjectName(QLatin1String(kAbandonedName));
    }
    ~AbandonedWork() override
    {
        for (QThread* thread : findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly))
            thread->wait();
    }
};

QObject* abandonedWork(bool create)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    QObject* holder =
        application->findChild<QObject*>(QLatin1String(kAbandonedName), Qt::FindDirectChildrenOnly);
    if (!holder && create)
        holder = new AbandonedWork(application);
    return holder;
}

void endNow(QThread* thread)
{
    thread->wait();
    delete thread;
}

} // namespace

BackgroundWork::BackgroundWork(QObject* parent)
    : QObject(parent)
{
}

BackgroundWork::~BackgroundWork()
{
    for (QThread* thread : qAsConst(m_threads)) {
        disconnect(thread, nullptr, this, nullptr);
        QObject* holder = thread->isFinished() ? nullptr : abandonedWork(true);
        // Without an application, or away from its thread, there is no
        // holder to hand the thread to: it is waited for here.
        if (!holder || holder->thread() != thread->thread()) {
            endNow(thread);
            continue;
        }
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->setParent(holder);
        // It may have ended before it was told to delete itself.
        if (thread->isFinished())
            endNow(thread);
    }
}

void BackgroundWork::run(std::function<void()> work, std::function<void()> then)
{
    QThread* thread = new FunctionThread(std::move(work));
    m_threads.append(thread);
    connect(thread, &QThread::finished, this, [this, thread, then = std::move(then)] {
        m_threads.removeOne(thread);
        endNow(thread);
        // It may delete this object's owner, and so this object.
        const std::function<void()> ending = then;
        if (ending)
            ending();
    });
    thread->start();
}

bool BackgroundWork::waitForAbandoned(int timeoutMs)
{
    const QObject* holder = abandonedWork(false);
    if (!holder)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    for (QThread* thread : holder->findChildren<QThread*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!thread->wait(deadline))
            return false;
    }
    return true;
}
