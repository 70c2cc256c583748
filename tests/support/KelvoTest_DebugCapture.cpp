#include "KelvoTest_DebugCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Links log from their own threads while the test thread reads.
QMutex g_mutex;
QStringList g_lines;

void record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_mutex);
    g_lines.append(message);
}

} // namespace

KelvoTest_DebugCapture::KelvoTest_DebugCapture()
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.clear();
    }
    m_previous = qInstallMessageHandler(&record);
}

KelvoTest_DebugCapture::~KelvoTest_DebugCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList KelvoTest_DebugCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QString KelvoTest_DebugCapture::text() const
{
    return lines().join(QLatin1Char('\n'));
}
