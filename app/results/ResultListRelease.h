// Letting go of a list a results view made for one folder or search.
#pragma once

class QListModelCommon;

// Stops its reads, has the engine empty it, then deletes it and nulls the
// pointer; null is left alone.
void ReleaseResultList(QListModelCommon*& list);
