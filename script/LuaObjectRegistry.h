#pragma once

// Handles of script-visible native objects (markets, commodities, vectors,
// pixmaps, indicator-parameter streams). A handle is the Lua registry
// reference of a fresh table whose "__uuid" holds the same number; the
// process-wide object registry maps each live object to its handle.
//
// Lua reuses a reference number once it is freed, so a handle read from a
// script table must be checked against the registry entry under it before it
// is trusted (see LuaStack::handleOf); a native handle resolves only while
// its object is registered.

// Creates the object's registry table and returns its handle (the table's
// "__uuid"); the stack is left as it was. Enters object -> handle in the
// registry, replacing an entry the same address had. Without a script host
// there is no interpreter: the handle is 0 and nothing is entered.
int registerLuaObject(const void* object);

// Frees the object's registry reference and removes its entry. Called last
// by the destructors of the classes that register themselves.
void unregisterLuaObject(const void* object);

// The live object registered under `handle`; null when none is.
const void* luaObjectOfHandle(int handle);

// The handle of a registered object; 0 when it is not registered.
int luaHandleOfObject(const void* object);

// Forgets every entry: called when the interpreter closes, so an object that
// outlives it keeps a handle that names nothing and never frees a reference
// number of a later interpreter.
void clearLuaObjectRegistry();
