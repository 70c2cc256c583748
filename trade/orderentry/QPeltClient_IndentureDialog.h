#pragma once

#include <QDialog>
#include <QString>

class KelvoAnalystUi_WebView;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The centre's contract of one order or position as a web page, with 确定
// and 取消. The order dialogs run it with exec() (Accepted lets the order
// go on); the holdings tables show it for reading. 确定 is enabled once the
// page has loaded. Each dialog answers once: both buttons are disabled
// after the first click. GUI thread only.
class QPeltClient_IndentureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_IndentureDialog(QWidget* parent = nullptr);
    ~QPeltClient_IndentureDialog() override;

    // prefix: "BL"/"SL" (positions, trade windows) or "BD"/"SD" (listings),
    // B for a buy; id: the merchandise (contract) id.
    void setOrderPrefix(const QString& prefix, int id);
    // Loads the contract page of the stored prefix and id at price, written
    // at code's decimals; of the other arguments only isListing and lister
    // change the page asked for.
    void setIndentureInfo(const QString& code, const QString& merpClass, bool isBuy, int number, double price,
                          int reserved, const QString& pack, const QString& days, const QString& quality,
                          const QString& address, const QString& merpName, double processCost, double freight,
                          double qualityCost, double packCost, double dealCost, double weight, bool isListing,
                          const QString& lister);

    // The page's address: agreementUrl (ending in "?") followed by
    // id, u, n, t, [lu,] p, every value percent-encoded; p is the price's
    // text.
    static QString indentureAddress(const QString& agreementUrl, int id, const QString& user, const QString& holder,
                                    const QString& prefix, const QString& price, bool isListing,
                                    const QString& lister);

    KelvoAnalystUi_WebView* webView() const { return m_webView; }

private slots:
    void slot_onClick();
    void slot_pageLoaded(bool ok);

private:
    QString m_prefix;
    int m_id = 0;
    bool m_answered = false;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    KelvoAnalystUi_WebView* m_webView = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_2 = nullptr;
};
