#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a queued signal of this object: the handler
// only writes the signal's number to a socket pair, which the event loop
// reads. One instance per process; the default actions come back when it
// goes.
class KelvoDemo_StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit KelvoDemo_StopSignals(QObject* parent = nullptr);
    ~KelvoDemo_StopSignals() override;

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
