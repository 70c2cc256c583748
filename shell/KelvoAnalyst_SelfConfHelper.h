#pragma once

#include "KelvoAnalystUi_MainWindow_SelfConfHelper.h"

#include <QString>
#include <QUrl>

// The build's web actions: the centre's pages for the logged-in user, filled
// with the user's name and login token (and for code 11 a port) and opened
// through the platform launcher. The token is
// md5HexDashed(name + md5HexDashed(password)); the name goes in
// percent-encoded, so typed characters never change the query. Only http and
// https addresses open, and no address reaches debug output: it carries the
// token. The program makes one at start-up; it publishes itself while it
// lives.
class KelvoAnalyst_SelfConfHelper : public KelvoAnalystUi_MainWindow::SelfConfHelper
{
public:
    KelvoAnalyst_SelfConfHelper() = default;
    ~KelvoAnalyst_SelfConfHelper() = default;

    // Registration pages; %1 port (8091 test user, 8099 the fund-flow list,
    // else 8090), %2 name, %3 token.
    void onFunc11(const QString& para) override;
    // %1 name, %2 token.
    void onFunc12(const QString& para) override;
    // "<user's address>[***<test user's address>", then %1 name, %2 token.
    void onFunc16(const QString& para) override;

    static QString token(const QString& userName, const QString& password);
    // The address each action opens for para; no launching.
    static QUrl func11Url(const QString& para);
    static QUrl func12Url(const QString& para);
    static QUrl func16Url(const QString& para);

private:
    static void open(const QUrl& url);
};
