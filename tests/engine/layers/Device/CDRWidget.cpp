// A lower layer that names a concrete part of a higher one.
#include "Scaner/CDRGadget.h"
#include "Scaner/IDRGadget.h"
