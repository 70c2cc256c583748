/*
 * Builds the trade form's widget tree in one pass: the risk label's row in row 0 of the outer
 * grid, and a container holding the tab widget in row 1. Two local helpers make the pages and
 * their gapless columns, and setupUi keeps what it creates in the public members, which are null
 * until it has run. Qt's parent links tie the whole tree to the form, which deletes it.
 */
#include "QKelvoTradeForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page starts without a parent; addTab gives it one and appends it, so the order of the calls
// fixes the tab indexes.
QWidget* addPage(QTabWidget* tabs, const char* name, const QString& text)
{
    QWidget* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    tabs->addTab(page, text);
    return page;
}

QVBoxLayout* tightColumn(QWidget* page, const char* name)
{
    QVBoxLayout* layout = new QVBoxLayout(page);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

void QKelvoTradeForm::setupUi(QWidget* form, QLabel* riskLabel)
{
    // A name the caller has already set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("QKelvoTrade"));
    form->resize(692, 418);
    form->setWindowTitle(QStringLiteral("QKelvoTrade"));

    gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 3, 0, 0);

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    // Reads the current margins back so that top and bottom pass through unchanged while left
    // becomes 5 and right 27.
    int left, top, right, bottom;
    horizontalLayout_2->getContentsMargins(&left, &top, &right, &bottom);
    horizontalLayout_2->setContentsMargins(5, top, 27, bottom);
    lab_risk = riskLabel;
    // The label is made by the caller, but from here the form owns it and deletes it with its
    // other children.
    lab_risk->setParent(form);
    lab_risk->setObjectName(QStringLiteral("lab_risk"));
    lab_risk->setMinimumHeight(18);
    lab_risk->setText(QStringLiteral("风险率"));
    lab_risk->setStyleSheet(QStringLiteral("background-color:rgb(0,60,10);\ncolor: rgb(251, 238, 0);\n"
                                           "padding-left:12px;\n\n\n\n"));
    horizontalLayout_2->addWidget(lab_risk);
    gridLayout->addLayout(horizontalLayout_2, 0, 0);

    widget = new QWidget(form);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(5, 0, 5, 5);
    tabWidget = new QTabWidget(widget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setEnabled(true);
    tabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    horizontalLayout->addWidget(tabWidget);
    gridLayout->addWidget(widget, 1, 0);

    m_orderTabWidget = addPage(tabWidget, "m_orderTabWidget", QStringLiteral("挂牌信息"));
    verticalLayout_2 = tightColumn(m_orderTabWidget, "verticalLayout_2");
    m_positionTabWidget = addPage(tabWidget, "m_positionTabWidget", QStringLiteral("未保价订单"));
    verticalLayout_4 = tightColumn(m_positionTabWidget, "verticalLayout_4");
    m_ValueInsureOrderWidget = addPage(tabWidget, "m_ValueInsureOrderWidget", QStringLiteral("保价订单"));
    gridLayout_2 = new QGridLayout(m_ValueInsureOrderWidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    // Made without a parent because the page already has gridLayout_2 and a widget takes only one
    // layout; addLayout then adopts it.
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    gridLayout_2->addLayout(verticalLayout, 0, 0);
    m_bankRollTabWidget = addPage(tabWidget, "m_bankRollTabWidget", QStringLiteral("资金信息"));
    verticalLayout_3 = tightColumn(m_bankRollTabWidget, "verticalLayout_3");

    // Indexes count from 0 in addPage order, so 2 is m_ValueInsureOrderWidget; a page added before
    // it would shift this.
    tabWidget->setCurrentIndex(2);
}
