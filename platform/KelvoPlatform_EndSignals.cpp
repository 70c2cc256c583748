#include "KelvoPlatform_EndSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace {

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the current object's pipe, -1 when there is none.
std::atomic<int> sWriteEnd{-1};
// Set once the pipe holds the request, read or not.
std::atomic<int> sRequested{0};
// Set by the first SIGTERM or SIGINT, read or not, and once the program's end
// has begun: the handler decides on its own, whatever the GUI thread does.
std::atomic<int> sEndAsked{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");
struct sigaction sPrevious[sizeof(kEndSignals) / sizeof(kEndSignals[0])];

// The signal's own default action, as the handler returns and unblocks it.
void endAtOnce(int signalNumber)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, nullptr);
    ::raise(signalNumber);
}

// Async-signal-safe: atomics, sigaction, raise and write only.
extern "C" void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    // A SIGHUP comes along with a session's SIGTERM, just before or after it,
    // and the two may be handled at once on two threads: it never counts,
    // neither as asking again nor as the request a SIGTERM would repeat.
    if (signalNumber != SIGHUP && sEndAsked.exchange(1) != 0) {
        endAtOnce(signalNumber);
    } else if (sRequested.exchange(1) == 0) {
        const int fd = sWriteEnd.load();
        if (fd >= 0) {
            const unsigned char byte = static_cast<unsigned char>(signalNumber);
            // The first byte the pipe gets: it has room.
            [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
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
    if (sWriteEnd.load() >= 0) {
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
    sRequested.store(0);
    sEndAsked.store(0);
    sWriteEnd.store(m_pipe[1]);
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
    sWriteEnd.store(-1);
    sRequested.store(0);
    sEndAsked.store(0);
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
    if (!isCatching())
        return;
    sRequested.store(1);
    // An end a SIGHUP began still waits for the SIGTERM that came with it.
    if (m_received != SIGHUP)
        sEndAsked.store(1);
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
