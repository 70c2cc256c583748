#pragma once

#include "KelvoPlatformExport.h"

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into
// one Qt signal on the GUI thread, so the program ends by leaving its event
// loop and runs its whole end. The handler writes the first request into a
// pipe that a socket notifier reads, and counts on its own: a SIGTERM or
// SIGINT after a request (read or still unread, as while the GUI thread is
// held) or once the end is under way (endBegun()) ends the process at once,
// by the signal's default action. An end that is slow or never comes, for
// whatever reason, never keeps a user who asks again. A SIGHUP asks for the
// end but never counts towards asking again, before a SIGTERM or after it: a
// session's end sends it along with its SIGTERM, in either order.
// One object at a time; the handlers there before it come back when it
// goes.
class PLATFORM_EXPORT KelvoPlatform_EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit KelvoPlatform_EndSignals(QObject* parent = nullptr);
    ~KelvoPlatform_EndSignals() override;
    KelvoPlatform_EndSignals(const KelvoPlatform_EndSignals&) = delete;
    KelvoPlatform_EndSignals& operator=(const KelvoPlatform_EndSignals&) = delete;

    // Whether the signals are caught (the pipe could be made).
    bool isCatching() const;
    // The first signal that asked for the end, 0 before one came.
    int received() const;
    // The program's end has begun, whatever began it; a SIGTERM or SIGINT
    // from now on ends the process at once, unless a SIGHUP began it.
    void endBegun();

signals:
    // Once, when the first such signal is read, in the GUI thread.
    void endRequested(int signalNumber);

private:
    void readPipe();

    int m_pipe[2];
    QSocketNotifier* m_notifier;
    int m_received;
};
