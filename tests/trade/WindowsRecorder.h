#pragma once

#include "KelvoTrade_Windows.h"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

// A risk label that counts the recomputations the session asks for.
class RiskLabelDouble : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
    int changes = 0;

public slots:
    void slot_ChangeRiskLabel() { ++changes; }
};

// The plug-in's windows as the root object and the session use them, each
// call recorded. Views are plain widgets.
class WindowsRecorder final : public KelvoTrade_Windows
{
public:
    QWidget* createAccountView(AccountView view, QWidget* page) override
    {
        QWidget* widget = new QWidget(page);
        views.append({view, page});
        return widget;
    }
    QLabel* createRiskLabel(QWidget* parent) override
    {
        riskLabel = new RiskLabelDouble(parent);
        return riskLabel;
    }
    QWidget* createMerpClassWindow() override
    {
        classWindow = new QDialog;
        return classWindow;
    }
    void showMerpClass(QWidget* window, const QString& code) override { shownClasses.append({window, code}); }
    void openSimulantApplyWindow(QKelvoTrade* session) override { simulantForms.append(session); }
    void openChangePasswordWindow() override { ++passwordForms; }
    void runOrderDialog(const OrderDialog& dialog) override { dialogs.append(dialog); }

    QList<QPair<AccountView, QWidget*>> views;
    QPointer<RiskLabelDouble> riskLabel;
    QPointer<QWidget> classWindow;
    QList<QPair<QWidget*, QString>> shownClasses;
    QList<QKelvoTrade*> simulantForms;
    int passwordForms = 0;
    QList<OrderDialog> dialogs;
};
