/*
 * Builds the widgets of a small settings dialog in code and leaves them in public pointers for the
 * dialog's own code to use. setupUi makes each widget under its parent and then places the group's
 * widgets in a grid; it connects no signals. It must run before any of the pointers is used.
 */
#include "Ui_KelvoAnalyst_DbgWidget.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Returns the widget in its own type, so that making, naming and storing it fit in one statement.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* portEdit(QWidget* parent, const char* name)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setMaximumWidth(50);
    return edit;
}

} // namespace

void Ui_KelvoAnalyst_DbgWidget::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("KelvoAnalyst_DbgWidget"));
    dialog->resize(472, 347);
    dialog->setWindowTitle(QStringLiteral("服务器设置"));

    Btn_clean = named(new QPushButton(QStringLiteral("清除缓存数据"), dialog), "Btn_clean");
    Btn_clean->setGeometry(360, 30, 101, 41);
    groupBox = named(new QGroupBox(QStringLiteral("服务器设置"), dialog), "groupBox");
    groupBox->setGeometry(10, 30, 271, 211);
    gridLayout = named(new QGridLayout(groupBox), "gridLayout");
    int right = 0;
    int bottom = 0;
    // Only the left and top margins are replaced; the right and bottom keep what the style gives.
    gridLayout->getContentsMargins(nullptr, nullptr, &right, &bottom);
    gridLayout->setContentsMargins(16, 19, right, bottom);

    label = named(new QLabel(QStringLiteral("图形服务器"), groupBox), "label");
    edt_graphIp = named(new QLineEdit(groupBox), "edt_graphIp");
    edt_graphPort = portEdit(groupBox, "edt_graphPort");
    label_2 = named(new QLabel(QStringLiteral("报价服务器"), groupBox), "label_2");
    edt_priceIp = named(new QLineEdit(groupBox), "edt_priceIp");
    edt_pricePort = portEdit(groupBox, "edt_pricePort");
    btn_clear = named(new QPushButton(QStringLiteral("清除"), groupBox), "btn_clear");
    btn_setting = named(new QPushButton(QStringLiteral("设置"), groupBox), "btn_setting");

    // The grid has six columns: a host field spans 1 to 4 beside its port in 5.
    gridLayout->addWidget(label, 0, 0, 1, 3);
    gridLayout->addItem(new QSpacerItem(45, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    gridLayout->addWidget(edt_graphIp, 1, 1, 1, 4);
    gridLayout->addWidget(edt_graphPort, 1, 5);
    gridLayout->addWidget(label_2, 2, 0, 1, 3);
    gridLayout->addItem(new QSpacerItem(45, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 3, 0);
    gridLayout->addWidget(edt_priceIp, 3, 1, 1, 4);
    gridLayout->addWidget(edt_pricePort, 3, 5);
    // The only item that grows in height, so spare room goes above the buttons and keeps them at
    // the bottom.
    gridLayout->addItem(new QSpacerItem(20, 43, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 3);
    gridLayout->addWidget(btn_clear, 5, 2, 1, 2);
    gridLayout->addWidget(btn_setting, 5, 4, 1, 2);
}
