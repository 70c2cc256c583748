#pragma once

class QUrl;

// Opens one of the centre's pages for the trade windows through the
// platform launcher: http and https only, any other address opens nothing.
// A page that no browser opens is told in the session's box, over the
// window in use.
void openTradeWebPage(const QUrl& page);
