#pragma once

#include "KelvoAnalystUi_MainWindow.h"

#include <QString>

// The build's three web actions, dispatched by FUNC_SELFCONF_0, _1 and _2.
// The program's one implementation publishes itself as the instance.
class KelvoAnalystUi_MainWindow::SelfConfHelper : public Singleton<KelvoAnalystUi_MainWindow::SelfConfHelper>
{
public:
    virtual void onFunc11(const QString& para) = 0;
    virtual void onFunc12(const QString& para) = 0;
    virtual void onFunc16(const QString& para) = 0;

protected:
    SelfConfHelper() = default;
    ~SelfConfHelper() = default;
};
