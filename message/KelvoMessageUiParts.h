#pragma once

class QColor;
class QFrame;
class QProgressIndicator;
class QPushButton;
class QWidget;

// Pieces the message forms and views share: the sunken rule between their
// parts, the "上一篇" / "下一篇" row and the busy wheel shown while a list or
// body loads.
class KelvoMessageUiParts
{
public:
    static QFrame* sunkenLine(QWidget* parent, const char* name);
    // The row "widget": a stretch of `spacerWidth` pixels' hint, then
    // btn_prev and btn_next, handed back through `prev` and `next`.
    static QWidget* navigationRow(QWidget* parent, int spacerWidth, QPushButton** prev, QPushButton** next);

    // A running wheel of `color` filling `host`, which gets a margin-free
    // layout if it has none.
    static QProgressIndicator* startSpinner(QWidget* host, const QColor& color);
    // Takes the wheel away, if any, with the layout startSpinner gave its
    // host, and forgets it; deleted later, as it may be inside one of its
    // own events.
    static void stopSpinner(QProgressIndicator*& spinner);
};
