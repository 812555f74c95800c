// The fixed node labels of the result views in the interface's language.
#pragma once

// Hands each label to setLabel(index, UTF-8 text), in the order the main
// window has always given them (the engine's SetTransString in the program).
void HandNodeLabelsToEngine(int (*setLabel)(int index, const char* text));
