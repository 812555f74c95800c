// The settings readers' check: a store loaded from the input, saved and
// loaded again must answer the same sections, keys and values. Whatever a
// file holds is either left out or kept such that a save writes it back
// unchanged; a difference (or a failed save) aborts, so the fuzzer keeps the
// input.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FuzzRequire.h"

template <class Store>
using StoreChar = std::remove_const_t<std::remove_pointer_t<decltype(std::declval<Store&>().GetSessionName(0))>>;

template <class Store>
using StoreEntries = std::vector<std::array<std::basic_string<StoreChar<Store>>, 3>>;

// Every section, key and value by index; each value also read as a number
// and a flag, as callers do.
template <class Store>
StoreEntries<Store> ReadWholeStore(Store& store)
{
    using String = std::basic_string<StoreChar<Store>>;
    StoreEntries<Store> entries;
    for (int s = 0; s < store.GetSessionCount(); ++s) {
        String section = store.GetSessionName(s);
        for (int k = 0; k < store.GetSessionKeyCount(s); ++k) {
            String key = store.GetSessionKey(s, k);
            entries.push_back({section, key, store.GetSessionValue(s, k)});
            store.GetInteger(section.c_str(), key.c_str(), 0);
            store.GetDouble(section.c_str(), key.c_str(), 0.0);
            store.GetBoolean(section.c_str(), key.c_str(), false);
        }
    }
    return entries;
}

// open() gives a store that read the file (one that Free destroys).
template <class Open>
void CheckSaveReadsBack(Open open)
{
    auto* store = open();
    FuzzRequire(store != nullptr, "no store for an existing path");
    auto before = ReadWholeStore(*store);
    bool saved = store->SaveFile();
    store->Free();
    FuzzRequire(saved, "a store read from a file could not be saved");
    store = open();
    FuzzRequire(store != nullptr, "no store for the saved file");
    bool same = ReadWholeStore(*store) == before;
    store->Free();
    FuzzRequire(same, "a saved store read back different");
}
