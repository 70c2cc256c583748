#include "KelvoAnalyst_SelfConfHelper.h"

#include "ITradeInf.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoLogging.h"
#include "KelvoPlatform_Launcher.h"
#include "Md5.h"
#include "ProgramMessageBox.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

const QString kTestUserMarker = QStringLiteral("[***");

bool isTestUser()
{
    KelvoAnalystUi_MainWindow* window = KelvoAnalystUi_MainWindow::instance();
    ITradeInf* trade = window ? window->tradeInterface() : nullptr;
    return trade && trade->isTestUser();
}

// para.arg(values...) in one pass, as QString's many-argument arg fills
// it, without its warning when para has fewer placeholders than values.
QString fill(const QString& para, const QStringList& values)
{
    QSet<int> numbers;
    const QRegularExpression placeholder(QStringLiteral("%(\\d\\d?)"));
    for (auto it = placeholder.globalMatch(para); it.hasNext();)
        numbers.insert(it.next().captured(1).toInt());
    switch (qMin(numbers.size(), values.size())) {
    case 0:
        return para;
    case 1:
        return para.arg(values.at(0));
    case 2:
        return para.arg(values.at(0), values.at(1));
    default:
        return para.arg(values.at(0), values.at(1), values.at(2));
    }
}

struct Login
{
    QString name;  // percent-encoded
    QString token;
};

Login currentLogin()
{
    const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance();
    const QString name = config ? config->userName : QString();
    const QString password = config ? config->password : QString();
    return {QString::fromLatin1(QUrl::toPercentEncoding(name)), KelvoAnalyst_SelfConfHelper::token(name, password)};
}

} // namespace

QString KelvoAnalyst_SelfConfHelper::token(const QString& userName, const QString& password)
{
    return md5HexDashed(userName + md5HexDashed(password));
}

QUrl KelvoAnalyst_SelfConfHelper::func11Url(const QString& para)
{
    QString port = QStringLiteral("8090");
    if (isTestUser())
        port = QStringLiteral("8091");
    else if (para.contains(QLatin1String("/user/FundFlowList.aspx"), Qt::CaseInsensitive))
        port = QStringLiteral("8099");
    const Login login = currentLogin();
    // One pass: a "%2" inside a value is not filled again.
    return QUrl(fill(para, {port, login.name, login.token}));
}

QUrl KelvoAnalyst_SelfConfHelper::func12Url(const QString& para)
{
    const Login login = currentLogin();
    return QUrl(fill(para, {login.name, login.token}));
}

QUrl KelvoAnalyst_SelfConfHelper::func16Url(const QString& para)
{
    // Users take the text before the marker, test users the text after the
    // first one; a para without the marker is everyone's.
    const int marker = para.indexOf(kTestUserMarker);
    QString chosen = para;
    if (marker >= 0)
        chosen = isTestUser() ? para.mid(marker + kTestUserMarker.size()) : para.left(marker);
    const Login login = currentLogin();
    return QUrl(fill(chosen, {login.name, login.token}));
}

void KelvoAnalyst_SelfConfHelper::onFunc11(const QString& para)
{
    open(func11Url(para));
}

void KelvoAnalyst_SelfConfHelper::onFunc12(const QString& para)
{
    open(func12Url(para));
}

void KelvoAnalyst_SelfConfHelper::onFunc16(const QString& para)
{
    open(func16Url(para));
}

void KelvoAnalyst_SelfConfHelper::open(const QUrl& url)
{
    if (!KelvoPlatform_Launcher::isWebUrl(url)) {
        qCDebug(lcShell) << "KelvoAnalyst_SelfConfHelper: a web action's address is not http or https; nothing opens";
        return;
    }
    // The action came from the window in use; the box goes over it.
    KelvoPlatform_Launcher::openWebPage(url,
                                        ProgramMessageBox::later(KelvoPlatform_Launcher::notOpenedText(), nullptr));
}
