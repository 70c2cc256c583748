/*
 * Builds a style sheet whose pressed rule stands last, so it wins over hover while both states
 * hold.
 */
#include "KelvoTrade_ImageButtonStyle.h"

QString imageButtonStyle(const QString& normal, const QString& hover, const QString& pressed)
{
    return QStringLiteral("QPushButton {color:white;font: 16px \"微软雅黑\";} QPushButton {border-image: url(%1);} "
                          "QPushButton:hover {border-image: url(%2);} QPushButton:pressed {border-image: url(%3);}")
        .arg(normal, hover, pressed);
}
