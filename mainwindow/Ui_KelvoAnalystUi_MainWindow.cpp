/*
 * Builds the main window's widgets in code and keeps pointers to them in the record. setupUi
 * stacks four bands: the head with the window buttons, the title buttons, the centre with tabs and
 * pages, and a bottom strip of indicators. What a button stands for is stored on it as dynamic
 * properties, "func" and "para" or "right", and no signal is connected here, so code that reacts
 * to the buttons depends on these names and numbers. Each make function sets its band's field
 * first, because the band is the parent of what follows.
 */
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_LeftTabBtn.h"
#include "KelvoAnalystUi_NetstateIndicator.h"
#include "KelvoAnalystUi_TcpSpeedIndicator.h"
#include "KelvoAnalystUi_TimeWidget.h"
#include "KelvoAnalystUi_TitleBtn.h"
#include "KelvoAnalystUi_TrendWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QPushButton* makeWindowButton(QWidget* parent, const char* name, int right)
{
    QPushButton* button = makeButton(parent, name, QString());
    button->setFixedSize(26, 26);
    button->setFocusPolicy(Qt::NoFocus);
    // Numbers the three buttons from left to right: 0 for btn_min, 1 for btn_max, 2 for btn_close.
    button->setProperty("right", right);
    return button;
}

// A fixed title button; its images are ":/res/<image>_n.png" and "_h.png",
// the other way round when swapped.
QPushButton* makeTitleButton(QWidget* parent, const char* name, const QString& text, int func, const QVariant& para,
                             const char* image, bool swapped = false)
{
    QPushButton* button = new KelvoAnalystUi_TitleBtn(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    const QString base = QStringLiteral(":/res/") + QLatin1String(image);
    // A file that cannot be loaded gives a null pixmap, and the button then paints its caption
    // alone.
    const QPixmap dark(base + QStringLiteral("_n.png"));
    const QPixmap bright(base + QStringLiteral("_h.png"));
    // Set here, before the button can be painted: KelvoAnalystUi_TitleBtn reads both properties
    // once and keeps the images.
    button->setProperty("ico", swapped ? bright : dark);
    button->setProperty("icoh", swapped ? dark : bright);
    button->setFocusPolicy(Qt::NoFocus);
    // The expanding height lets the button fill the strip from top to bottom.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    button->setProperty("func", func);
    // An invalid variant means no "para" at all, which differs from 0: btn_trend and btn_selselect
    // share func 2, and only the second carries a para, 1. A reader of the property has to tell a
    // missing value from a number.
    if (para.isValid())
        button->setProperty("para", para);
    return button;
}

QSpacerItem* spacer()
{
    // A new item for each call, since the layout it is added to takes ownership and deletes it.
    return new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

void Ui_KelvoAnalystUi_MainWindow::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("KelvoAnalystUi_MainWindow"));
    window->setMinimumSize(400, 300);
    window->setWindowTitle(QStringLiteral("MainWindow"));

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout_2 = new QVBoxLayout(centralwidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // No margin at the top, so the head touches the window's upper edge; the other three sides
    // keep 2 pixels.
    verticalLayout_2->setContentsMargins(2, 0, 2, 2);
    verticalLayout_2->addWidget(makeHead(centralwidget));
    verticalLayout_2->addWidget(makeTitle(centralwidget));
    // The centre has the only stretch and takes the height the other bands leave. In a central
    // widget 600 pixels high that is at most 600 - 2 - 26 - 46 - 19 = 507.
    verticalLayout_2->addWidget(makeCent(centralwidget), 1);
    verticalLayout_2->addWidget(makeBottom(centralwidget));
    // The window takes ownership of the central widget, and with it the whole tree.
    window->setCentralWidget(centralwidget);
}

QWidget* Ui_KelvoAnalystUi_MainWindow::makeHead(QWidget* parent)
{
    head = new QWidget(parent);
    head->setObjectName(QStringLiteral("head"));
    head->setFixedHeight(26);
    gridLayout = new QGridLayout(head);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    logo = new QLabel(head);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setMinimumWidth(420);
    btn_update = makeButton(head, "btn_update", QStringLiteral("软件升级"));
    btn_update->setMinimumHeight(26);
    btn_update->setFocusPolicy(Qt::NoFocus);
    btn_update->setProperty("func", 6);
    btn_sysmenu = makeButton(head, "btn_sysmenu", QStringLiteral("您好"));
    btn_sysmenu->setFocusPolicy(Qt::NoFocus);
    btn_min = makeWindowButton(head, "btn_min", 0);
    btn_max = makeWindowButton(head, "btn_max", 1);
    btn_close = makeWindowButton(head, "btn_close", 2);

    // Counting while adding keeps one widget or gap to a column, so an item put in between shifts
    // the rest by itself. The logo lands in column 0 and btn_close in column 8.
    int column = 0;
    gridLayout->addWidget(logo, 0, column++);
    // The one expanding gap in the row; it pushes the buttons after it to the right edge.
    gridLayout->addItem(spacer(), 0, column++);
    gridLayout->addWidget(btn_update, 0, column++);
    // The grid's spacing is 0, so that the window buttons touch; gaps wanted elsewhere have to be
    // items of their own.
    gridLayout->addItem(new QSpacerItem(12, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, column++);
    gridLayout->addWidget(btn_sysmenu, 0, column++);
    gridLayout->addItem(new QSpacerItem(12, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, column++);
    gridLayout->addWidget(btn_min, 0, column++);
    gridLayout->addWidget(btn_max, 0, column++);
    gridLayout->addWidget(btn_close, 0, column++);
    return head;
}

QWidget* Ui_KelvoAnalystUi_MainWindow::makeTitle(QWidget* parent)
{
    title = new QWidget(parent);
    title->setObjectName(QStringLiteral("title"));
    title->setFixedHeight(46);
    horizontalLayout_2 = new QHBoxLayout(title);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    // The two values after the caption are "func" and "para". The 0 here makes a valid variant, so
    // the property is set.
    btn_return = makeTitleButton(title, "btn_return", QStringLiteral("返回"), 5, 0, "t_return");
    btn_trend = makeTitleButton(title, "btn_trend", QStringLiteral("行情"), 2, QVariant(), "t_trend");
    // Its two images are stored the other way round from its neighbours'.
    btn_kline = makeTitleButton(title, "btn_kline", QStringLiteral("K线"), 3, 0, "t_kline", true);
    btn_selselect = makeTitleButton(title, "btn_selselect", QStringLiteral("自选"), 2, 1, "t_selfselect");
    horizontalLayout_2->addWidget(btn_return);
    horizontalLayout_2->addWidget(btn_trend);
    horizontalLayout_2->addWidget(btn_kline);
    horizontalLayout_2->addWidget(btn_selselect);
    // Keeps the four buttons together at the left.
    horizontalLayout_2->addStretch(1);
    return title;
}

QWidget* Ui_KelvoAnalystUi_MainWindow::makeCent(QWidget* parent)
{
    cent = new QWidget(parent);
    cent->setObjectName(QStringLiteral("cent"));
    horizontalLayout_3 = new QHBoxLayout(cent);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);

    left = new QWidget(cent);
    left->setObjectName(QStringLiteral("left"));
    // A column of one character, whatever the tabs read: the pages beside
    // it keep their place from group to group.
    left->setFixedWidth(26);
    verticalLayout = new QVBoxLayout(left);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(1);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Pointers to the fields let the loop fill them by index, so that lbtn2 holds the tab named
    // "lbtn2".
    QPushButton** tabs[] = {&lbtn0, &lbtn1, &lbtn2, &lbtn3};
    for (int i = 0; i < 4; ++i) {
        QPushButton* tab = new KelvoAnalystUi_LeftTabBtn(left);
        tab->setObjectName(QStringLiteral("lbtn%1").arg(i));
        tab->setCheckable(true);
        tab->setFlat(false);
        tab->setMinimumHeight(100);
        tab->setFocusPolicy(Qt::NoFocus);
        // An explicitly hidden tab stays hidden when the window is shown and takes no room in the
        // column, until something shows it.
        tab->hide();
        verticalLayout->addWidget(tab);
        *tabs[i] = tab;
    }
    // Keeps the visible tabs at the top, however many there are.
    verticalLayout->addStretch(1);

    widget = new QWidget(cent);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumWidth(300);
    verticalLayout_3 = new QVBoxLayout(widget);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(widget);
    stack->setObjectName(QStringLiteral("stack"));
    // The pages are made without a parent; the stack takes them.
    trend = new KelvoAnalystUi_TrendWindow();
    trend->setObjectName(QStringLiteral("trend"));
    // The order of adding sets the page numbers, 0 for trend and 1 for main, and makes trend the
    // page shown at first.
    stack->addWidget(trend);
    main = new KelvoAnalystLua_GraphWindow();
    main->setObjectName(QStringLiteral("main"));
    stack->addWidget(main);
    // The two containers are empty here and sit below the stack, not in it, so they stay in place
    // when the page changes.
    forum_container = new QWidget(widget);
    forum_container->setObjectName(QStringLiteral("forum_container"));
    forum_container->setFixedHeight(190);
    trade_container = new QWidget(widget);
    trade_container->setObjectName(QStringLiteral("trade_container"));
    trade_container->setMinimumHeight(300);
    // The stack gets the height the containers leave: of 800 pixels, with both shown and
    // trade_container at its minimum, 800 - 190 - 300 = 310.
    verticalLayout_3->addWidget(stack, 1);
    verticalLayout_3->addWidget(forum_container);
    verticalLayout_3->addWidget(trade_container);

    horizontalLayout_3->addWidget(left);
    // The stretch gives this side all the width beyond the 26 pixels of the tab column.
    horizontalLayout_3->addWidget(widget, 1);
    return cent;
}

QWidget* Ui_KelvoAnalystUi_MainWindow::makeBottom(QWidget* parent)
{
    bottom = new QWidget(parent);
    bottom->setObjectName(QStringLiteral("bottom"));
    bottom->setMinimumHeight(19);
    horizontalLayout_4 = new QHBoxLayout(bottom);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(1);
    horizontalLayout_4->setContentsMargins(0, 0, 12, 0);

    indicator_tcpspeed = new KelvoAnalystUi_TcpSpeedIndicator(bottom);
    indicator_tcpspeed->setObjectName(QStringLiteral("indicator_tcpspeed"));
    indicator_tcpspeed->setMinimumWidth(20);
    // Uses bottom as the parent, so it can be called only after that field is set.
    auto indicator = [this](const char* name) {
        auto* made = new KelvoAnalystUi_NetstateIndicator(bottom);
        made->setObjectName(QLatin1String(name));
        // 17 pixels fit into the strip's minimum height of 19.
        made->setFixedSize(17, 17);
        return made;
    };
    indicator_price = indicator("indicator_price");
    indicator_graph = indicator("indicator_graph");
    indicator_trade = indicator("indicator_trade");
    indicator_login = indicator("indicator_login");
    time = new KelvoAnalystUi_TimeWidget(bottom);
    time->setObjectName(QStringLiteral("time"));
    time->setMinimumWidth(60);

    // Takes the spare width, so the indicators and the time stand at the right, 12 pixels from the
    // edge.
    horizontalLayout_4->addItem(spacer());
    horizontalLayout_4->addWidget(indicator_tcpspeed);
    // Sets the speed display apart from the four state indicators, which stand 1 pixel from each
    // other.
    horizontalLayout_4->addItem(new QSpacerItem(12, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_4->addWidget(indicator_price);
    horizontalLayout_4->addWidget(indicator_graph);
    horizontalLayout_4->addWidget(indicator_trade);
    horizontalLayout_4->addWidget(indicator_login);
    horizontalLayout_4->addWidget(time);
    return bottom;
}
