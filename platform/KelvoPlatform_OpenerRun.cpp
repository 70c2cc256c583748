#include "KelvoPlatform_OpenerRun.h"

#include "KelvoPlatform_MachineZone.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// The opener as a job, and the shell's status as the opener's.
const char kShellScript[] = "\"$@\" & wait \"$!\"";

} // namespace

KelvoPlatform_OpenerRun::KelvoPlatform_OpenerRun(const std::function<void()>& gaveUp, int youngMs, QObject* parent)
    : QObject(parent)
    , m_shell(new QProcess(this))
    , m_gaveUp(gaveUp)
    , m_youngMs(youngMs)
{
}

KelvoPlatform_OpenerRun::~KelvoPlatform_OpenerRun()
{
    // Only the shell goes; its job runs on.
    m_shell->disconnect(this);
    if (m_shell->state() != QProcess::NotRunning) {
        m_shell->kill();
        m_shell->waitForFinished();
    }
}

bool KelvoPlatform_OpenerRun::start(const QString& program, const QString& argument,
                                    const std::function<void()>& gaveUp, int youngMs)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    auto* run = new KelvoPlatform_OpenerRun(gaveUp, youngMs, application);
    run->setObjectName(QLatin1String(kObjectName));
    QProcess* shell = run->m_shell;
    shell->setProgram(QStringLiteral("/bin/sh"));
    shell->setArguments({QStringLiteral("-c"), QLatin1String(kShellScript), QStringLiteral("sh"), program, argument});
    // The browser is the user's: its times are the machine's.
    shell->setProcessEnvironment(KelvoPlatform_MachineZone::forChildren());
    shell->setStandardInputFile(QProcess::nullDevice());
    shell->setStandardOutputFile(QProcess::nullDevice());
    shell->setStandardErrorFile(QProcess::nullDevice());
    connect(shell, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), run,
            [run](int code, QProcess::ExitStatus status) { run->ended(status != QProcess::NormalExit || code != 0); });
    connect(shell, &QProcess::errorOccurred, run, [run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            run->ended(true);
    });
    run->m_age.start();
    shell->start();
    return true;
}

void KelvoPlatform_OpenerRun::ended(bool failed)
{
    if (m_ended)
        return;
    m_ended = true;
    if (!failed || m_age.elapsed() >= m_youngMs || !m_gaveUp) {
        deleteLater();
        return;
    }
    // Told from the event loop, not from inside the process's signal: the
    // call may wait on a box. The run goes only once it has told, so a run
    // gone has nothing left to say; deleted before (the application's end),
    // it tells nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::function<void()> gaveUp = m_gaveUp;
            deleteLater();
            gaveUp();
        },
        Qt::QueuedConnection);
}
