#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Captures what the process writes to its standard error stream (file
// descriptor 2) from construction until text() or destruction, which put the
// previous stream back.
class KelvoTest_StderrCapture
{
public:
    KelvoTest_StderrCapture();
    ~KelvoTest_StderrCapture();

    // Stops capturing and returns everything written meanwhile.
    QByteArray text();

private:
    void restore();

    QTemporaryFile m_file;
    int m_saved = -1;
};
