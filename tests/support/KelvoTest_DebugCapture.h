#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every message line (debug, info, warning, ...) of every thread
// while it exists, in place of the previous message handler, which it puts
// back when it goes. The program's categories write their debug lines
// meanwhile, as with QT_LOGGING_RULES="kelvo.*.debug=true". One capture at a
// time.
class KelvoTest_DebugCapture
{
public:
    KelvoTest_DebugCapture();
    ~KelvoTest_DebugCapture();
    KelvoTest_DebugCapture(const KelvoTest_DebugCapture&) = delete;
    KelvoTest_DebugCapture& operator=(const KelvoTest_DebugCapture&) = delete;

    QStringList lines() const;
    // The lines joined by line breaks.
    QString text() const;

private:
    QtMessageHandler m_previous;
};
