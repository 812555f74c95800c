#include "CStalePage.h"
