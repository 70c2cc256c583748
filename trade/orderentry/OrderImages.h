#pragma once

// Registers the plug-in's order images ":/images/" once. They sit in a
// static library, so the first window that shows them registers them.
void registerOrderImages();
