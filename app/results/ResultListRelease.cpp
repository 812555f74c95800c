/*
 * The order is fixed: reads stopped, the engine's clear, then the delete, with the caller's
 * pointer nulled so that a second call does nothing.
 */
#include "ResultListRelease.h"

#include "EngineDriveCalls.h"
#include "QListModelCommon.h"

void ReleaseResultList(QListModelCommon*& list)
{
    if (!list) return;
    list->StopReads();
    EngineLink::ClearList(list);
    delete list;
    list = nullptr;
}
