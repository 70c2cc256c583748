#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class KelvoAnalystUi_Login;

// Acts on the program's login dialogs from inside whatever event loop runs
// them: once a login dialog is shown, the first act runs on it; each later
// dialog gets the next act while acts remain.
//
//   KelvoTest_LoginDriver driver({[](KelvoAnalystUi_Login* dialog) {
//       dialog->form()->VisitorUserLoginBtn->click();
//   }});
//   program.run();
class KelvoTest_LoginDriver : public QObject
{
public:
    using Act = std::function<void(KelvoAnalystUi_Login*)>;

    explicit KelvoTest_LoginDriver(const QList<Act>& acts);
    // How many dialogs were acted on.
    int done() const { return m_done; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QList<Act> m_acts;
    QPointer<KelvoAnalystUi_Login> m_last;
    int m_done = 0;
};
