/*
 * Puts a picture and a named pipe into a temporary folder and has inotify report opens and reads
 * there. A thread keeps opening the pipe for writing and closing it, which gives a reader an end
 * of stream. Events wait in the kernel until drain() turns them into one flag, which stays set
 * until reset(). The destructor must first get the thread out of its blocking open.
 */
#include "KelvoTest_ReadTrap.h"

#include <QFile>
#include <QImage>
#include <QUrl>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

KelvoTest_ReadTrap::KelvoTest_ReadTrap()
{
    // Written before the watch is added, so that saving it does not count as an open.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(picturePath(), "PNG");
    ::mkfifo(QFile::encodeName(pipePath()).constData(), 0600);
    // Non-blocking, because drain() reads until nothing is left.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(m_inotify, QFile::encodeName(m_dir.path()).constData(), IN_OPEN | IN_ACCESS);
    // The thread gets its own copy of the path and shares only the atomic stop flag.
    const QByteArray pipe = QFile::encodeName(pipePath());
    m_writer = std::thread([this, pipe] {
        for (;;) {
            // Blocks until a reader opens the pipe; the reader then sees an
            // empty stream.
            const int fd = ::open(pipe.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            if (m_stop)
                return;
        }
    });
}

KelvoTest_ReadTrap::~KelvoTest_ReadTrap()
{
    // Set before the pipe is opened, so that the thread finds it when that open lets it go on.
    m_stop = true;
    // Our own reader lets the writer's last open return.
    const int fd = ::open(QFile::encodeName(pipePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Our reading end stays open until the thread has ended: closed earlier, it could leave a
    // writer that had not yet reached its open blocked there, and the join with it.
    m_writer.join();
    if (fd >= 0)
        ::close(fd);
    if (m_inotify >= 0)
        ::close(m_inotify);
}

QString KelvoTest_ReadTrap::picturePath() const
{
    return m_dir.filePath(QStringLiteral("trap.png"));
}

QString KelvoTest_ReadTrap::pipePath() const
{
    return m_dir.filePath(QStringLiteral("trap-pipe"));
}

void KelvoTest_ReadTrap::drain()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // Which file an event names is not looked at: any event sets the flag.
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_opened = true;
    }
}

bool KelvoTest_ReadTrap::opened()
{
    drain();
    return m_opened;
}

void KelvoTest_ReadTrap::reset()
{
    // Takes out the waiting events first, or the next opened() would report them as new.
    drain();
    m_opened = false;
}

QList<QPair<QString, QString>> KelvoTest_ReadTrap::hostileTexts(int longLength) const
{
    // The files are named both as URLs and, for one image, by a bare path, as a text may hold
    // either.
    const QString picture = QUrl::fromLocalFile(picturePath()).toString();
    const QString pipe = QUrl::fromLocalFile(pipePath()).toString();
    return {
        {QStringLiteral("image of a file"), QStringLiteral("<img src=\"%1\">a").arg(picture)},
        {QStringLiteral("image of a bare path"), QStringLiteral("<b>a</b><img src=\"%1\">").arg(picturePath())},
        {QStringLiteral("image of a named pipe"), QStringLiteral("<img src=\"%1\">a").arg(pipe)},
        {QStringLiteral("style sheet from a named pipe"),
         QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>a</body></html>").arg(pipe)},
        {QStringLiteral("background from a file"),
         QStringLiteral("<table background=\"%1\"><tr><td>a</td></tr></table>").arg(picture)},
        {QStringLiteral("link"), QStringLiteral("<a href=\"%1\">a</a>").arg(pipe)},
        {QStringLiteral("long markup"),
         QStringLiteral("<b>") + QString(longLength, QLatin1Char('x')) + QStringLiteral("</b><img src=\"%1\">").arg(pipe)},
    };
}
