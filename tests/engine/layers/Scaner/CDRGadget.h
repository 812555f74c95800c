// A concrete part of a higher layer.
#pragma once
#include "Device/CDRWidget.h"
