/*
 * Collects log messages in one global list by installing a message handler and a category filter,
 * and undoes both on destruction. Both hooks are plain functions with no object to write to, so
 * their state is global and two captures must not overlap. Readers take the same mutex as the
 * handler and get a copy.
 */
#include "KelvoTest_DebugCapture.h"

#include <QLoggingCategory>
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

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The rules as they stand, and every line of the program's categories.
void allOfTheProgram(QLoggingCategory* category)
{
    // The previous filter runs first, so its rules cannot switch off what is enabled below.
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrncmp(category->categoryName(), "kelvo.", 6) == 0) {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
    }
}

} // namespace

KelvoTest_DebugCapture::KelvoTest_DebugCapture()
{
    {
        // The list outlives the object, so lines from an earlier capture are dropped before the
        // handler goes in.
        QMutexLocker lock(&g_mutex);
        g_lines.clear();
    }
    m_previous = qInstallMessageHandler(&record);
    g_previousFilter = QLoggingCategory::installFilter(&allOfTheProgram);
}

KelvoTest_DebugCapture::~KelvoTest_DebugCapture()
{
    QLoggingCategory::installFilter(g_previousFilter);
    g_previousFilter = nullptr;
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
