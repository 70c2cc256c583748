/*
 * Finds windows by climbing parentWidget() and, for an opener, by asking QApplication before and
 * after that climb.
 */
#include "TopMostParent.h"

#include <QApplication>
#include <QWidget>

QWidget* topMostParent(QWidget* w)
{
    if (!w)
        return nullptr;
    QWidget* top = w->parentWidget();
    while (top && top->parentWidget())
        top = top->parentWidget();
    return top;
}

QWidget* openerWindow(QWidget* from)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (from) {
        QWidget* top = topMostParent(from);
        // A widget without a parent is its own outermost window.
        QWidget* holder = top ? top : from;
        if (holder->isVisible())
            return holder;
    }
    return QApplication::activeWindow();
}
