#pragma once

#include <QObject>

// Catches the calls queued to the application object while it exists (a
// queued quit among them), so that they are counted and do not end the
// test's loops.
class KelvoTest_QueuedCallCatcher : public QObject
{
public:
    KelvoTest_QueuedCallCatcher();
    ~KelvoTest_QueuedCallCatcher() override;

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
