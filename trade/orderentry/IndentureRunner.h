#pragma once

#include "OrderContract.h"

// The contract dialog run modally for one order; true when the user agreed.
bool runIndentureDialog(QWidget* parent, const QString& prefix, int smId, const IndentureInfo& info);
