/*
 * Reaches the facade calls header by a path climbing two folders up, and defines Start returning
 * zero.
 */
#include "../../engine/ProductAdapter/DRFacadeCalls.h"

int Start() { return 0; }
