// The engine calls the program makes once, at start: zlib, the result views'
// node labels, the fragment setting and the restart with administrator rights.
#pragma once

namespace EngineLink {

// Loads the system's own zlib by its soname, never a copy from the program's
// folder: the program runs as root.
void LoadSystemZlib();
// The engine's setter of the result views' node labels.
using NodeLabelSetter = int (*)(int index, const char* text);
NodeLabelSetter NodeLabelSetterOfEngine();
// Whether the deep scan rebuilds fragmented files by merging their pieces.
void SetFragmentMerge(bool merge);
// Starts the program at path again with administrator rights.
void RelaunchAsRoot(const char* path);

}  // namespace EngineLink
