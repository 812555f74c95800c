/*
 * Includes the adapter records header and defines Views, returning a value-initialized
 * tagTreeListInfo.
 */
#include "ProductAdapter/DRAdapterRecords.h"

tagTreeListInfo Views() { return tagTreeListInfo{}; }
