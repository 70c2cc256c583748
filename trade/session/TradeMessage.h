#pragma once

#include <QString>

// Shows text in the host's message box through the root object
// (signal_CmdResponse with RespMessage). With question true the host asks
// yes or no; the answer comes back, true when nobody answered. Without a root
// object nothing is shown and the answer is true.
bool showTradeMessage(const QString& text, bool question = false);
