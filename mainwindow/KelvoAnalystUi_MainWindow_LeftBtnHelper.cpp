/*
 * Reuses the same four left buttons for whichever function is shown, giving them new captions and
 * "func" codes. select() sends message functions to the message classes and others to a page
 * group, where groupOf() finds the group and entry, groupEntries() lists what the group offers
 * under the feature flags, and kEntries supplies caption and code.
 */
#include "KelvoAnalystUi_MainWindow_LeftBtnHelper.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QVector>

namespace {

struct TabEntry
{
    const char* key;
    const char* caption;
    int func;
};

// groupEntries() and groupOf() refer to these rows by index, so a change of order must be made in
// both.
const TabEntry kEntries[] = {
    {"1", "参考行情汇总", FUNC_TREND},  {"2", "多品种同列", FUNC_MORE_MERP}, {"3", "分时图", FUNC_FENSHI},
    {"4", "K线图", FUNC_KLINE},         {"5", "多周期同列", FUNC_MORE_PERIOD}, {"6", "资讯", FUNC_INNER_WEB},
    {"7", "发布商品列表", FUNC_MERP_CLASS},
};

// Returns at most four indices, one per button. With only F_USE_MERP_CLASS set, group 0 gives 0,
// 1, 6, so that entry moves up to the third button.
QVector<int> groupEntries(int group)
{
    if (group == 1)
        return {2, 3, 4};
    QVector<int> entries{0, 1};
    if (KelvoAnalyst_ConfigHelper::flagSet(F_HAS_INNER_WEBURL))
        entries << 5;
    if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_MERP_CLASS))
        entries << 6;
    return entries;
}

// The translation of the tab's key in the context "tr", else the built-in
// caption.
QString caption(const TabEntry& entry)
{
    const QString translated = QObject::tr("tr", entry.key);
    // tr() returns its source text when it finds no translation, so "tr" coming back selects the
    // built-in caption.
    return translated == QLatin1String("tr") ? QString::fromUtf8(entry.caption) : translated;
}

} // namespace

KelvoAnalystUi_MainWindow::LeftBtnHelper::LeftBtnHelper(KelvoAnalystUi_MainWindow* window)
    : QObject(window)
    , m_window(window)
{
    auto* group = new QButtonGroup(window);
    // Checking one tab unchecks the previous one, so the code below only ever checks.
    group->setExclusive(true);
    for (QPushButton* tab : window->form()->left->findChildren<QPushButton*>())
        group->addButton(tab);
}

KelvoAnalystUi_MainWindow::LeftBtnHelper::Place KelvoAnalystUi_MainWindow::LeftBtnHelper::groupOf(int func)
{
    switch (func) {
    case FUNC_TREND:
        return {0, 0};
    case FUNC_MORE_MERP:
        return {0, 1};
    case FUNC_INNER_WEB:
        return {0, 5};
    case FUNC_MERP_CLASS:
        return {0, 6};
    case FUNC_FENSHI:
        return {1, 2};
    case FUNC_KLINE:
        return {1, 3};
    case FUNC_MORE_PERIOD:
        return {1, 4};
    default:
        return {-1, -1};
    }
}

void KelvoAnalystUi_MainWindow::LeftBtnHelper::select(int func)
{
    if (func >= FUNC_MESSAGE_BASE && func <= FUNC_MESSAGE_LAST)
        showMessageClasses(func, m_window->messageClassNames());
    else
        showPageGroup(func);
}

void KelvoAnalystUi_MainWindow::LeftBtnHelper::showPageGroup(int func)
{
    const Place place = groupOf(func);
    // A function of no group has no tabs to show.
    if (place.group < 0)
        return;
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1, ui->lbtn2, ui->lbtn3};
    const QVector<int> entries = groupEntries(place.group);
    int used = 0;
    for (; used < 4 && used < entries.size(); ++used) {
        const TabEntry& entry = kEntries[entries.at(used)];
        QPushButton* tab = tabs[used];
        tab->setVisible(true);
        // Compares table indices, not button positions: FUNC_KLINE is {1, 3}, and 3 is second in
        // group 1, so lbtn1 is checked.
        if (entries.at(used) == place.entry)
            tab->setChecked(true);
        tab->setText(caption(entry));
        tab->setProperty("func", entry.func);
    }
    // Goes on from the last filled button: group 1 has three entries, so lbtn3 is hidden.
    for (; used < 4; ++used)
        tabs[used]->hide();
}

void KelvoAnalystUi_MainWindow::LeftBtnHelper::showMessageClasses(int func, const QStringList& classNames)
{
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    QPushButton* const tabs[] = {ui->lbtn0, ui->lbtn1, ui->lbtn2, ui->lbtn3};
    for (int k = 0; k < 4 && k < classNames.size(); ++k) {
        tabs[k]->setText(classNames.at(k));
        // The code follows the position in the class list: the third name gets FUNC_MESSAGE_BASE +
        // 2.
        tabs[k]->setProperty("func", FUNC_MESSAGE_BASE + k);
        tabs[k]->setVisible(true);
        if (FUNC_MESSAGE_BASE + k == func)
            tabs[k]->setChecked(true);
    }
}
