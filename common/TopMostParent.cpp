#include "TopMostParent.h"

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
