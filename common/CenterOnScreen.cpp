#include "CenterOnScreen.h"

#include <QScreen>
#include <QWidget>

QPoint centeredOnScreen(const QRect& screen, const QSize& windowSize)
{
    return {screen.x() + (screen.width() - windowSize.width()) / 2,
            screen.y() + (screen.height() - windowSize.height()) / 2};
}

void centerOnScreen(QWidget* widget)
{
    if (!widget)
        return;
    const QScreen* screen = widget->screen();
    if (!screen)
        return;
    widget->move(centeredOnScreen(screen->geometry(), widget->size()));
}
