#pragma once

#include "ToviNetworkHelperExport.h"

#include <QObject>
#include <atomic>

class Tovi_LongLinkInterface;

// The request pump of a long link (Tovi_LongLinkInterface::Commander). Once
// installed with setCommander, its hooks run in the link's thread:
// onLoopStart when a connection is up (before the first message goes out),
// onLoop whenever wake() is called while connected, onLoopEnd when that
// connection ends. While busy() reports waiting work (a queued request, a
// download under way) onLoop runs again every tenth of the link's loop
// interval; at rest it runs only when woken, so a commander wakes whenever
// it is given work. Make the commander a child of its link so that it
// lives as long as the link's thread.
class TOVI_EXPORT Tovi_LongLinkCommander : public QObject
{
    Q_OBJECT

public:
    explicit Tovi_LongLinkCommander(QObject* parent = nullptr);

    virtual void onLoopStart() = 0;
    virtual void onLoop();
    virtual void onLoopEnd();
    virtual bool busy();

    // The link this commander is installed on, or null.
    Tovi_LongLinkInterface* link() const { return m_link; }

    // Has the link run onLoop soon; callable from any thread.
    void wake();

private:
    friend class Tovi_LongLinkInterface;
    std::atomic<Tovi_LongLinkInterface*> m_link{nullptr};
};
