/*
 * Carries a stop signal from its handler to the event loop: the handler writes to end 0 of the
 * pair, the notifier watches end 1. The pair is file-wide because a handler is given nothing but
 * the signal's number. m_notifier is set only in the instance that opened the pair.
 */
#include "KelvoDemo_StopSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pair[2] = {-1, -1};

void onSignal(int number)
{
    // write() may be called in a signal handler; emitting a Qt signal here may not.
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing to do when the pipe is full: a stop is already on its way.
    const ssize_t written = ::write(g_pair[0], &byte, 1);
    static_cast<void>(written);
}

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

} // namespace

KelvoDemo_StopSignals::KelvoDemo_StopSignals(QObject* parent)
    : QObject(parent)
{
    // While a pair is open, a further instance stays without a notifier, and its destructor leaves
    // the pair alone.
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &KelvoDemo_StopSignals::readSignal);
    // Handlers go in last, once the pair they write to exists.
    setHandler(SIGTERM, onSignal);
    setHandler(SIGINT, onSignal);
}

KelvoDemo_StopSignals::~KelvoDemo_StopSignals()
{
    if (!m_notifier)
        return;
    // The default actions return before the ends close, so no handler writes to a closed
    // descriptor.
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

void KelvoDemo_StopSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(g_pair[1], &byte, 1) == 1)
        emit stopRequested(int(byte));
}
