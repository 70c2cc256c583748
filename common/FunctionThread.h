#pragma once

#include <QThread>
#include <functional>
#include <utility>

// A thread that runs one function, as QThread::create makes. This one calls
// the function from run() itself: QThread::create runs it through a deferred
// std::future, inside a once-call, where the thread sanitizer checks nothing
// the function does.
class FunctionThread final : public QThread
{
public:
    explicit FunctionThread(std::function<void()> work)
        : m_work(std::move(work))
    {
    }

private:
    void run() override { m_work(); }

    std::function<void()> m_work;
};
