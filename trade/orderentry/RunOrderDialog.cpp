/*
 * Turns an opener's request into a modal dialog: kind picks the window class, and the window is
 * built on the stack, passed to openOver, filled from the request and run by exec. Each case
 * returns once exec does, which destroys the window. A kind with no case opens nothing.
 */
#include "RunOrderDialog.h"

#include "CenterOnScreen.h"
#include "KelvoTradeWindow.h"
#include "QPeltClient_PingCanWindow.h"
#include "QPeltClient_QuickTradeWindow.h"
#include "QPeltClient_TradeWindow.h"

void runOrderDialog(const KelvoTrade_Windows::OrderDialog& dialog)
{
    switch (dialog.kind) {
    case KelvoTrade_Windows::QPeltClient_TradeWindow: {
        QPeltClient_TradeWindow window(dialog.style, dialog.flag, dialog.parent, dialog.text);
        openOver(&window, dialog.parent);
        if (dialog.style == 0) {
            // Set ahead of setOrderKind, which reads positionIsBuy to pick the side to hide and
            // useCloseImages to pick the images; set later, they would not change the form.
            window.useCloseImages = dialog.t5Close;
            window.positionIsBuy = dialog.buyPosition;
            window.addressValue = dialog.address;
            window.setMerpInfo(dialog.code, dialog.name, dialog.market, dialog.detail);
            window.setOrderKind(dialog.orderKind);
            window.setMaxNumber(dialog.maxNumber);
            window.positionId = dialog.positionId;
        } else {
            window.setMerpInfo(dialog.code, dialog.name, dialog.market, dialog.detail);
            window.setOrderKind(dialog.orderKind);
        }
        window.exec();
        return;
    }
    case KelvoTrade_Windows::KelvoTradeWindow: {
        ::KelvoTradeWindow window(dialog.parent);
        openOver(&window, dialog.parent);
        // The order kind, not the style, decides here whether a position is involved. With 0, the
        // request's buyPosition, maxNumber and positionId are not used.
        if (dialog.orderKind != 0) {
            window.positionIsBuy = dialog.buyPosition;
            window.setMerpInfo(dialog.code, dialog.name, dialog.market);
            window.setOrderKind(dialog.orderKind);
            window.setMaxNumber(dialog.maxNumber);
            window.positionId = dialog.positionId;
        } else {
            window.setMerpInfo(dialog.code, dialog.name, dialog.market);
            window.setOrderKind(0);
        }
        window.exec();
        return;
    }
    case KelvoTrade_Windows::QPeltClient_QuickTradeWindow: {
        ::QPeltClient_QuickTradeWindow window(dialog.parent);
        openOver(&window, dialog.parent);
        window.setMerpInfo(dialog.code, dialog.name, dialog.market, dialog.detail);
        window.setSmId(dialog.smId);
        window.exec();
        return;
    }
    case KelvoTrade_Windows::QPeltClient_PingCanWindow: {
        ::QPeltClient_PingCanWindow window(dialog.parent);
        openOver(&window, dialog.parent);
        // No test of style or order kind here: the position fields are filled for every request,
        // again before setOrderKind.
        window.addressValue = dialog.address;
        window.positionIsBuy = dialog.buyPosition;
        window.setMerpInfo(dialog.code, dialog.name, dialog.market, QString());
        window.setOrderKind(dialog.orderKind);
        window.setMaxNumber(dialog.maxNumber);
        window.positionId = dialog.positionId;
        window.exec();
        return;
    }
    }
}
