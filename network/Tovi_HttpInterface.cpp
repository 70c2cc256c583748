/*
 * Defines the interface's destructor out of line, giving its vtable one home.
 */
#include "Tovi_HttpInterface.h"

Tovi_HttpInterface::~Tovi_HttpInterface() = default;
