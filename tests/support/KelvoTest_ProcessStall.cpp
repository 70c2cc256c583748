/*
 * Drives a shell helper that stops this process, sleeps and wakes it again. Being a process of its
 * own, the helper keeps running while this one stands still; a line on its input starts it, and
 * its two output lines tell the steps.
 */
#include "KelvoTest_ProcessStall.h"

#include "KelvoTest_WaitFor.h"

#include <QCoreApplication>

KelvoTest_ProcessStall::KelvoTest_ProcessStall(int ms)
{
    // The argument after the script becomes its $0, here this process's id. 600 ms is passed to
    // sleep as 0.6.
    m_helper.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("read go && kill -STOP $0 && echo stopped && sleep %1 && kill -CONT $0 && echo woken")
             .arg(ms / 1000.0),
         QString::number(QCoreApplication::applicationPid())});
    m_helper.waitForStarted(kKelvoTestPatienceMs);
}

KelvoTest_ProcessStall::~KelvoTest_ProcessStall()
{
    if (m_helper.state() != QProcess::NotRunning) {
        m_helper.kill();
        m_helper.waitForFinished(kKelvoTestPatienceMs);
    }
}

bool KelvoTest_ProcessStall::isReady() const
{
    return m_helper.state() == QProcess::Running;
}

void KelvoTest_ProcessStall::begin()
{
    // Told at once, also from where the event loop does not run.
    m_helper.write("go\n");
    m_helper.waitForBytesWritten(kKelvoTestPatienceMs);
}

bool KelvoTest_ProcessStall::waitUntilWoken()
{
    QByteArray said;
    // Output already buffered is taken first, as waiting would look for new data only.
    while (!said.endsWith("woken\n")
           && (m_helper.bytesAvailable() > 0 || m_helper.waitForReadyRead(kKelvoTestPatienceMs)))
        said += m_helper.readAll();
    return said == "stopped\nwoken\n";
}

bool KelvoTest_ProcessStall::isOver() const
{
    return m_helper.state() == QProcess::NotRunning;
}
