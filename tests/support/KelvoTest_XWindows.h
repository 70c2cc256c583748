#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// The X display a test runs on (its own virtual display, scripts/with-xvfb.sh), seen and driven from
// outside the program as a user's window manager and mouse would: the
// window manager's stacking of the managed windows, a window's title as the
// window system shows it, and clicks through the X server.
class KelvoTest_XWindows
{
public:
    // Starts openbox on the display into `process` and waits until it
    // manages the screen: empty then, otherwise what went wrong (openbox's
    // end and output, the display).
    static QString startWindowManager(QProcess& process);
    // The managed windows from the bottom to the top, as the window manager
    // stacks them (_NET_CLIENT_LIST_STACKING); empty when it cannot tell.
    static QList<quint64> stacking();
    // The index of `window` in stacking(), -1 when it is not managed.
    static int stackIndex(quint64 window);
    // The window's _NET_WM_NAME; empty when it has none.
    static QString title(quint64 window);
    // Where the X server has the window on the screen (its top left as the
    // screen counts, its size); null when it cannot tell.
    static QRect geometry(quint64 window);
    // Moves the pointer to `at` (screen coordinates).
    static bool movePointer(const QPoint& at);
    // Moves the pointer to `at` (screen coordinates) and clicks `button`.
    static bool click(const QPoint& at, int button = 1);
    // Runs a tool to its end: its standard output, null when it failed.
    static QByteArray run(const QString& program, const QStringList& arguments);
};
