#pragma once

#include "KelvoTrade_Windows.h"

// Builds the order dialog an opener asked for, fills it in the order its
// openers call the setters, runs it modally and destroys it.
void runOrderDialog(const KelvoTrade_Windows::OrderDialog& dialog);
