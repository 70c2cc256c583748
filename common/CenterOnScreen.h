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
