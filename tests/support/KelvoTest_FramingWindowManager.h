#pragma once

#include "KelvoTest_WaitFor.h"

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QSocketNotifier;
struct xcb_connection_t;

// A window manager of the test's own on its X display, framing windows in
// the steps a real one takes (as openbox does): a window's frame is made
// at the screen's top left, 1 x 1, the window is put into it, and only then
// is the frame moved to where the window asked to stand, the window mapped
// and the frame with it. Frames have no decoration. A held window stays in
// its unplaced frame until place(): the program meanwhile reads its
// window's place as the X server has it in that moment. Moves and resizes
// of framed windows move the frame and are told as a window manager tells
// them (a synthetic ConfigureNotify); a window the program hides leaves its
// frame. Runs in the GUI thread of the process it is made in.
//
//   KelvoTest_FramingWindowManager manager;
//   QVERIFY2(manager.isManaging(), qPrintable(manager.errorString()));
//   manager.holdNextWindow();
//   dialog.show();
//   QTRY_VERIFY_WITH_TIMEOUT(manager.isHeld(dialog.winId()), kKelvoTestPatienceMs);
//   manager.place(dialog.winId());
class KelvoTest_FramingWindowManager : public QObject
{
public:
    KelvoTest_FramingWindowManager();
    // Gives every framed window back to the screen's root, where it stands.
    ~KelvoTest_FramingWindowManager() override;
    KelvoTest_FramingWindowManager(const KelvoTest_FramingWindowManager&) = delete;
    KelvoTest_FramingWindowManager& operator=(const KelvoTest_FramingWindowManager&) = delete;

    // False when another window manager holds the display (errorString()).
    bool isManaging() const { return m_connection != nullptr; }
    QString errorString() const { return m_error; }

    // The next window mapped waits in its unplaced frame.
    void holdNextWindow() { m_holdNext = true; }
    // Whether `window` waits in its frame, which stands at the top left.
    bool isHeld(quint64 window) const;
    // Places a held window's frame where the window asked, or at `at`
    // (screen coordinates) without telling the window, and maps them.
    void place(quint64 window, const QPoint& at = QPoint(-1, -1));
    // Where the X server has the window's top left on the screen; a null
    // point when it cannot tell.
    QPoint placeOnScreen(quint64 window);

private:
    struct Client
    {
        quint32 frame = 0;
        // Where the window asked to stand, on the screen.
        QRect asked;
        bool held = false;
    };

    void serve();
    // One X event (an xcb_generic_event_t).
    void handle(const void* message);
    void frame(quint32 window);
    void configure(quint32 window, const QRect& rect);
    void release(quint32 window);
    void sync() const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_visual = 0;
    QSocketNotifier* m_notifier = nullptr;
    QString m_error;
    bool m_holdNext = false;
    // Windows unframed yet, by the place they last asked for.
    QHash<quint32, QRect> m_asked;
    QHash<quint32, Client> m_clients;
};
