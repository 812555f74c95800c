// Installs the calls that change a recovery's destination for the life of
// the object; the system's own again after it.
#pragma once

#include "ProductAdapter/DRDestinationChanges.h"

class CScopedDestinationChanges {
public:
    explicit CScopedDestinationChanges(const NORV::tagDestinationChanges& changes)
    {
        NORV::SetDestinationChanges(changes);
    }
    ~CScopedDestinationChanges() { NORV::SetDestinationChanges({}); }
    CScopedDestinationChanges(const CScopedDestinationChanges&) = delete;
    CScopedDestinationChanges& operator=(const CScopedDestinationChanges&) = delete;
};
