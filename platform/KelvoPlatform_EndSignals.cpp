#include "KelvoPlatform_EndSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace {

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the current object's pipe, -1 when there is none.
volatile std::sig_atomic_t sWriteEnd = -1;
// Set once the end is under way.
volatile std::sig_atomic_t sEnding = 0;
struct sigaction sPrevious[sizeof(kEndSignals) / sizeof(kEndSignals[0])];

extern "C" void onEndSignal(int signalNumber)
{
    if (sEnding) {
        // The signal's own default action follows as this handler returns.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(signalNumber, &byDefault, nullptr);
        ::raise(signalNumber);
        return;
    }
    const int savedErrno = errno;
    const int fd = sWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request: the byte may be lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

KelvoPlatform_EndSignals::KelvoPlatform_EndSignals(QObject* parent)
    : QObject(parent)
    , m_pipe{-1, -1}
    , m_notifier(nullptr)
    , m_received(0)
{
    if (sWriteEnd >= 0) {
        qCWarning(lcPlatform) << "end signals are caught already";
        return;
    }
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlatform) << "no pipe for the end signals:" << qt_error_string(errno);
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &KelvoPlatform_EndSignals::readPipe);
    sWriteEnd = m_pipe[1];
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the event loop sees the pipe.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof(kEndSignals) / sizeof(kEndSignals[0]); ++i)
        ::sigaction(kEndSignals[i], &action, &sPrevious[i]);
}

KelvoPlatform_EndSignals::~KelvoPlatform_EndSignals()
{
    if (!isCatching())
        return;
    for (size_t i = 0; i < sizeof(kEndSignals) / sizeof(kEndSignals[0]); ++i)
        ::sigaction(kEndSignals[i], &sPrevious[i], nullptr);
    sWriteEnd = -1;
    sEnding = 0;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

bool KelvoPlatform_EndSignals::isCatching() const
{
    return m_notifier != nullptr;
}

int KelvoPlatform_EndSignals::received() const
{
    return m_received;
}

void KelvoPlatform_EndSignals::endBegun()
{
    if (isCatching())
        sEnding = 1;
}

void KelvoPlatform_EndSignals::readPipe()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    int first = 0;
    while ((count = ::read(m_pipe[0], bytes, sizeof(bytes))) > 0) {
        if (!first)
            first = bytes[0];
    }
    if (!first || m_received)
        return;
    m_received = first;
    endBegun();
    emit endRequested(first);
}
