/*
 * Holds the style sheet texts for the order widgets' buttons and boxes. The functions only build
 * strings from resource paths and keep no state; loading the images is left to Qt when a widget
 * applies a sheet, so the resources must be registered by then.
 */
#include "OrderLooks.h"

namespace {

QString image(const char* stem, const char* suffix)
{
    // Stem "Buy" with suffix "_Hover" gives ":/images/Buy_Hover.png"; any separator has to be part
    // of the arguments.
    return QStringLiteral(":/images/%1%2.png").arg(QLatin1String(stem), QLatin1String(suffix));
}

} // namespace

QString orderButtonSheet(const QString& normal, const QString& hover, const QString& pressed, const QString& disabled)
{
    // Among rules of equal weight the later one wins, so pressed must follow hover: a pressed
    // button is usually hovered too. The single arg() call fills all four places in one pass, so a
    // "%2" inside a path is not replaced again.
    return QStringLiteral("QPushButton {  padding: 0px; margin: 0px; border-color :white;border-image: url(%1);} "
                          "QPushButton:hover {border-image: url(%2);} QPushButton:pressed {border-image: url(%3);} "
                          "QPushButton:disabled {border-image: url(%4);}")
        .arg(normal, hover, pressed, disabled);
}

QString orderButtonSheet(const char* stem, const char* normal, const char* hover, const char* pressed,
                         const char* disabled)
{
    return orderButtonSheet(image(stem, normal), image(stem, hover), image(stem, pressed), image(stem, disabled));
}

QString orderCheckBoxSheet()
{
    return QStringLiteral("QCheckBox::indicator { width: 18px; height: 17px; } "
                          "QCheckBox::indicator:unchecked { image: url(:/res/Trade/UnChecked_Box.png); } "
                          "QCheckBox::indicator:checked { image: url(:/res/Trade/Checked_Box.png); }");
}

QString orderSpinBoxSheet()
{
    // The base class selector covers both the integer and the decimal spin boxes. Resource paths
    // are case-sensitive, so keep the spelling of each name.
    return QStringLiteral("QAbstractSpinBox::up-arrow { image: url(:/images/Spinbox-Normal-Up.png); } "
                          "QAbstractSpinBox::up-arrow:pressed { image: url(:/images/SpinBox-Press-Up.png); } "
                          "QAbstractSpinBox::down-arrow { image: url(:/images/Spinbox-Normal-Down.png); } "
                          "QAbstractSpinBox::down-arrow:pressed { image: url(:/images/SpinBox-Press-Down.png); }");
}

QString orderPhotoButtonSheet()
{
    return QStringLiteral("QPushButton { color: white; font: 16px \"微软雅黑\"; border-image: "
                          "url(:/res/Trade/LookMerpPhoto_Normal.png);} QPushButton:hover {border-image: "
                          "url(:/res/Trade/LookMerpPhoto_Hover.png);} QPushButton:pressed {border-image: "
                          "url(:/res/Trade/LookMerpPhoto_Press.png);}");
}

QString orderComboBoxSheet()
{
    // The "on" state applies while the list is open.
    return QStringLiteral("QComboBox { border: 1px solid #a0a0a0; } QComboBox::drop-down { border: 0px; } "
                          "QComboBox::down-arrow { image: url(:/res/Trade/comBox_Normal.png); } "
                          "QComboBox::down-arrow:on { image: url(:/res/Trade/comBox_Press.png); }");
}
