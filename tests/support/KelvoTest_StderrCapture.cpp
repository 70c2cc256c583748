/*
 * Points descriptor 2 at a temporary file and keeps a duplicate of the old one in m_saved, where
 * -1 means nothing is being captured.
 */
#include "KelvoTest_StderrCapture.h"

#include <cstdio>
#include <unistd.h>

KelvoTest_StderrCapture::KelvoTest_StderrCapture()
{
    if (!m_file.open())
        return;
    // Text buffered before the capture must reach the old stream, not the file.
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved >= 0)
        ::dup2(m_file.handle(), STDERR_FILENO);
}

KelvoTest_StderrCapture::~KelvoTest_StderrCapture()
{
    restore();
}

QByteArray KelvoTest_StderrCapture::text()
{
    restore();
    m_file.seek(0);
    return m_file.readAll();
}

void KelvoTest_StderrCapture::restore()
{
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
}
