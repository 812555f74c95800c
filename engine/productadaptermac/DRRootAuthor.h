// Starting the main program again with administrator rights: raw disk
// devices open only with them.
#pragma once

// Runs the executable at path (UTF-8) through the platform's elevator with
// the arguments (path, "AuthorInit"), so that the child sees its own path
// first and the marker second, on the invoking user's display. Does not wait
// for the child. Returns 0 in every case: a refused password simply starts
// nothing, and a failure to start the elevator is logged and written to
// standard error.
extern "C" int GetRootAuthorWithOld(const char* path);
