#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

// A picture file and a named pipe that record being opened, and hostile
// texts that name them: showing such a text must read neither. The pipe
// never blocks a reader for long (a writer answers every open with an empty
// stream), so code that does read it records the read instead of hanging
// the test. Linux only (inotify).
class KelvoTest_ReadTrap
{
public:
    KelvoTest_ReadTrap();
    ~KelvoTest_ReadTrap();
    KelvoTest_ReadTrap(const KelvoTest_ReadTrap&) = delete;
    KelvoTest_ReadTrap& operator=(const KelvoTest_ReadTrap&) = delete;

    QString picturePath() const;
    QString pipePath() const;
    // Whether the picture or the pipe was opened since construction or the
    // last reset().
    bool opened();
    void reset();

    // Row name and text: images, a style sheet and a background naming the
    // picture or the pipe, a link, and long markup (a megabyte unless a
    // reply's bound asks for less) ending in an image of the pipe.
    QList<QPair<QString, QString>> hostileTexts(int longLength = 1 << 20) const;

private:
    void drain();

    QTemporaryDir m_dir;
    int m_inotify = -1;
    bool m_opened = false;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};
