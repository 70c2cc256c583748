/*
 * Builds title bar buttons and keeps them sorted inside the form's horizontal layout. loadButtons
 * discards the previous configured set, walks the btn elements and passes each permitted one to
 * insertButton, then gives the new button its function, parameter, pictures and text. Buttons made
 * by calling insertButton directly are not in m_buttons and so outlive a reload. The form must
 * exist before either method runs.
 */
#include "KelvoAnalystUi_MainWindow_TitleBtnHelper.h"

#include "ITradeInf.h"
#include "KelvoAnalystUi_TitleBtn.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QDomElement>
#include <QHBoxLayout>
#include <QPixmap>

namespace {

// A child element's text as a decimal int; missing or malformed reads 0.
int childNumber(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text().toInt(nullptr, 10);
}

QString childText(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text();
}

} // namespace

KelvoAnalystUi_MainWindow::TitleBtnHelper::TitleBtnHelper(KelvoAnalystUi_MainWindow* window)
    : QObject(window)
    , m_window(window)
{
}

void KelvoAnalystUi_MainWindow::TitleBtnHelper::insertButton(QPushButton** out, int priority)
{
    QWidget* title = m_window->form()->title;
    QHBoxLayout* layout = m_window->form()->horizontalLayout_2;
    auto* button = new KelvoAnalystUi_TitleBtn(title);
    button->setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy = button->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Minimum);
    policy.setVerticalPolicy(QSizePolicy::Expanding);
    button->setSizePolicy(policy);
    button->setProperty("priority", priority);

    int position = 0;
    // Scanning from the right finds the last lower priority; spacers have no widget and are
    // skipped, and a widget without the property reads as 0. With 0, 0, 5, 10 in the layout, a new
    // 5 stops at index 1 and goes in at 2, left of the 5 already there.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (widget && widget->property("priority").toInt() < priority) {
            position = i + 1;
            break;
        }
    }
    layout->insertWidget(position, button);
    connect(button, &QPushButton::clicked, m_window, &KelvoAnalystUi_MainWindow::slot_BtnClicked);
    if (out)
        *out = button;
}

void KelvoAnalystUi_MainWindow::TitleBtnHelper::loadButtons(const QDomNode& titlebtns)
{
    QHBoxLayout* layout = m_window->form()->horizontalLayout_2;
    for (QPushButton* button : qAsConst(m_buttons)) {
        // The layout must lose the button now: deleteLater acts only once control is back in the
        // event loop, and insertButton would otherwise still sort against the old button.
        layout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();

    const bool visitor = KelvoAnalyst_ConfigHelper::flagSet(F_VISITOR);
    ITradeInf* trade = m_window->tradeInterface();
    // Without a bound plug-in nobody counts as a test user.
    const bool testUser = trade && trade->isTestUser();
    for (QDomElement btn = titlebtns.firstChildElement(QStringLiteral("btn")); !btn.isNull();
         btn = btn.nextSiblingElement(QStringLiteral("btn"))) {
        if (visitor && childNumber(btn, "guesthide") == 1)
            continue;
        if (testUser && childNumber(btn, "simulatehide") != 0)
            continue;
        const int func = childNumber(btn, "func");
        QPushButton* button = nullptr;
        insertButton(&button, childNumber(btn, "priority"));
        button->setProperty("func", func);
        button->setProperty("para", childText(btn, "para"));
        const QString ico = childText(btn, "ico");
        if (!ico.isEmpty()) {
            button->setProperty("ico", QPixmap(QStringLiteral(":/selfconf/") + ico + QStringLiteral("_n.png")));
            button->setProperty("icoh", QPixmap(QStringLiteral(":/selfconf/") + ico + QStringLiteral("_h.png")));
        }
        button->setText(childText(btn, "name"));
        if (func == FUNC_QUICK_TRADE)
            button->setStyleSheet(QStringLiteral("background:rgb(239,101,8)"));
        m_buttons.insert(button);
    }
}
