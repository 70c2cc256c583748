#pragma once

class tMerp;

// The market model as after a login, for the harnesses that apply quotes
// and histories: a configuration without flags and a script host running
// the test scripts, its data pool holding market 7 (unit 100, divided)
// with the commodities "AG" and "AU". Made at the first call, for the run.
namespace FuzzMarket {

// Makes the run's application one that widgets can live in; only before
// the first rebuild.
void requireWidgets();
// The model emptied and filled again, with a market of the given type.
void rebuild(int marketType);
tMerp* merp(int which);

} // namespace FuzzMarket
