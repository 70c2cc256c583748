#pragma once

#include <QProcess>

// Stops the whole test process for a while once told, as a busy or shared
// machine does when it runs others: every thread stands still, neither
// running nor ready, while the clocks go on. A helper process does the
// stopping and the waking, and says when it did each.
//
//   KelvoTest_ProcessStall stall(600);
//   QVERIFY(stall.isReady());
//   stall.begin();
//   QVERIFY(kelvoTestWaitFor([&] { return stall.isOver(); }));
class KelvoTest_ProcessStall
{
public:
    explicit KelvoTest_ProcessStall(int ms);
    ~KelvoTest_ProcessStall();
    KelvoTest_ProcessStall(const KelvoTest_ProcessStall&) = delete;
    KelvoTest_ProcessStall& operator=(const KelvoTest_ProcessStall&) = delete;

    // The helper runs, waiting to be told.
    bool isReady() const;
    void begin();
    // Waits, without the event loop, until the helper says it woke the
    // process after stopping it; false if it never did.
    bool waitUntilWoken();
    // The process ran again and the helper has ended (seen through the
    // calling thread's events).
    bool isOver() const;

private:
    QProcess m_helper;
};
