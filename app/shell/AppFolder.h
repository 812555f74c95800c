// The application's own folders beside the executable (log, tmp). The
// program may run as root, so such a folder is used only when nobody else
// could have placed or changed it, by the rule the trust check of the
// telemetry library applies to folders: a folder, not a link, owned by root
// or by the user the program runs as, writable by neither its group nor
// others. A folder made here stays its maker's: it is never handed to
// another user. Files in it are opened relative to its descriptor.
#pragma once

#include <string>

// Opens the folder name (one component) inside the open folder parent,
// making it with mode 0700 when it is missing. Whatever else stands at the
// name (a folder of another user or one that its group or others may write,
// a link, a file) is set aside, renamed to name + ".untrusted" (or
// ".untrusted.2" up to ".untrusted.99" when those are taken) with one line
// on standard error that names it as shownPath, and a fresh folder takes the
// name. The folder's descriptor (close-on-exec, the caller's), or -1 when
// none can be had: no folder can be made, or one of root's cannot be opened
// by an ordinary user.
int OpenAppFolder(int parent, const std::string& name, const std::string& shownPath);

// Empty when the open folder passes the rule above; else why not, as a few
// words ("belongs to uid 1000").
std::string AppFolderRefusal(int folder);
