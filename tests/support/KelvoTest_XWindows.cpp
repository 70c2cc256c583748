/*
 * Queries and drives the X display through xprop and xdotool, each call starting a process in
 * run() whose text output is then parsed. Nothing is cached, so an answer holds only for the
 * moment it was read. The stacking queries need a window manager on the display, so
 * startWindowManager() comes first where none runs.
 */
#include "KelvoTest_XWindows.h"

#include "KelvoTest_WaitFor.h"

#include <QMap>
#include <QtTest>

QString KelvoTest_XWindows::startWindowManager(QProcess& process)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process.waitForStarted(kKelvoTestPatienceMs))
        return QStringLiteral("openbox did not start: ") + process.errorString();
    // A started process does not manage the screen yet; xprop prints a window id here only once a
    // window manager has set this property on the root.
    const auto managed = [] {
        return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    };
    // Ends the wait early if openbox exits. The state is checked again because the property may
    // belong to another window manager while openbox has already ended.
    if (QTest::qWaitFor([&] { return managed() || process.state() == QProcess::NotRunning; }, kKelvoTestPatienceMs)
        && process.state() == QProcess::Running)
        return QString();
    if (process.state() == QProcess::NotRunning)
        return QStringLiteral("openbox ended with %1 on display %2: %3")
            .arg(process.exitCode())
            .arg(display, QString::fromLocal8Bit(process.readAll()));
    return QStringLiteral("openbox runs on display %1 and manages nothing").arg(display);
}

QList<quint64> KelvoTest_XWindows::stacking()
{
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x200003, 0x400005"
    const QByteArray out = run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    QList<quint64> windows;
    const int hash = out.indexOf('#');
    if (hash < 0)
        return windows;
    // Base 16 accepts the 0x prefix, so the example gives 2097155 and 4194309; an empty piece
    // fails to parse and is skipped.
    for (const QByteArray& id : out.mid(hash + 1).split(',')) {
        bool ok = false;
        const quint64 value = id.trimmed().toULongLong(&ok, 16);
        if (ok)
            windows.append(value);
    }
    return windows;
}

int KelvoTest_XWindows::stackIndex(quint64 window)
{
    return stacking().indexOf(window);
}

QString KelvoTest_XWindows::title(quint64 window)
{
    // "_NET_WM_NAME(UTF8_STRING) = "交易区""
    const QByteArray out = run(QStringLiteral("xprop"), {"-id", QString::number(window), "_NET_WM_NAME"});
    // Taking the outermost quotes keeps any inside the title; without the property both indexes
    // are -1 and the result is empty.
    const int start = out.indexOf('"');
    const int end = out.lastIndexOf('"');
    return start >= 0 && end > start ? QString::fromUtf8(out.mid(start + 1, end - start - 1)) : QString();
}

QRect KelvoTest_XWindows::geometry(quint64 window)
{
    // "X=608\nY=356\nWIDTH=383\nHEIGHT=188\n..."
    const QByteArray out = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)});
    QMap<QByteArray, int> values;
    for (const QByteArray& line : out.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).trimmed().toInt());
    }
    if (!values.contains("X") || !values.contains("WIDTH"))
        return QRect();
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

bool KelvoTest_XWindows::movePointer(const QPoint& at)
{
    // xdotool prints nothing when it succeeds, so only null, not empty, means failure.
    return !run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y())}).isNull();
}

bool KelvoTest_XWindows::click(const QPoint& at, int button)
{
    return !run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                                            QString::number(button)})
                .isNull();
}

QByteArray KelvoTest_XWindows::run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kKelvoTestPatienceMs) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        return QByteArray();
    const QByteArray out = tool.readAllStandardOutput();
    // An output of no bytes may come back null, which callers would take for a failure;
    // QByteArray("") is empty but not null.
    return out.isNull() ? QByteArray("") : out;
}
