// The arguments a start as root takes. Qt obeys options of its own in the
// argument vector (-platformpluginpath, -plugin, -style, -stylesheet,
// -platform, -session, -display...) and would load or read what they name
// with root's rights, and sudo lets a user add arguments to a program a
// sudoers line names. So as root the application object gets the program's
// name alone, the markers are read from the vector the program was given,
// and an argument of another kind refuses the start.
#pragma once

#include <string>
#include <vector>

// The index of the first argument a start as root does not take; 0 when all
// are taken. Taken are the forms the launcher and the relaunch give, and a
// start by hand: nothing, one argument holding a marker, or an absolute path
// followed by one holding a marker.
int RefusedAsRoot(int argc, const char* const* argv);

// The argument vector the application object gets as root: the program's
// own name alone, whatever the caller put first.
std::vector<std::string> RootQtArguments();
