#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of windowSize sits in the middle of screen, whose origin
// need not be (0, 0) on a desktop of several screens.
QPoint centeredOnScreen(const QRect& screen, const QSize& windowSize);

// Moves widget to the middle of the screen that holds it.
void centerOnScreen(QWidget* widget);

// Where a window of windowSize sits centred on `over`, moved as little as
// needed to lie within `available`; one larger than `available` keeps its
// top-left corner on it, so its title band and close button stay reachable.
QPoint centeredWithin(const QRect& over, const QSize& windowSize, const QRect& available);

// Makes window a window of its own over the window `from` belongs to
// (openerWindow): the window system keeps it above that window, each show
// centres it there (on its screen when there is none), and a window that
// grows while shown moves as little as needed to stay on its screen's
// available area.
void openOver(QWidget* window, QWidget* from);
