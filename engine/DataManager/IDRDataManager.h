// The store of every file record the scans of one device find: each record
// gets an id (its position in filing order) and is kept under a parent id;
// carved files are filed under generated class and extension folders.
#pragma once

#include <cstdint>

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileInfo;
class IDRFileSystem;
class IDRFileTypeMgr;

// Bits of a change mask.
enum eItemModify : uint32_t {
    kItemModifySize = 0x1,
    kItemModifyPosition = 0x2,
    kItemModifyModifyTime = 0x4,
    kItemModifyCreateTime = 0x8,
    kItemModifyAccessTime = 0x10,
    kItemModifyFileId = 0x20,
    kItemModifyParentId = 0x40,
    kItemModifyAttr = 0x80,
    kItemModifyDeleted = 0x200,
    kItemModifyName = 0x40000,
    kItemModifyInsert = 0x100000,
    kItemModifyRemove = 0x200000,
    kItemModifyCopyId = 0x400000,
    kItemModifyOriginDeleted = 0x800000,
    kItemModifyParentPosition = 0x1000000,
};

struct ITEM_MODIFY_NOTIFY_MESSAGE {
    uint32_t mask;
};

// Called after the store's lock has been left; the result is ignored.
using DataManagerNotifyCallBack = long long (*)(IDRUnknown* object, long long id, ITEM_MODIFY_NOTIFY_MESSAGE message);

enum eDataManagerFileStat : int {
    kDataManagerAllFiles = 0,  // every record from the start
    kDataManagerNewFiles = 1,  // the records filed since the last fetch
};

// The top level of the folder tree.
inline constexpr long long kDataManagerTopLevel = -1;

class IDRDataManager : public IDRUnknown {
public:
    // Absolute device sector of a byte of a file, -1 when unknown.
    virtual long long GetSectorFromOffset(long long id, long long offset) = 0;
    // Cluster of that sector in the file's file system, -1 when unknown.
    virtual long long GetCluserFromOffset(long long id, long long offset) = 0;
    // File system of the file-system root above the record, one reference; null.
    virtual IDRFileSystem* GetFileSystem(long long id) = 0;
    virtual IDRUnknown* GetDevice() = 0;  // one reference, or null
    // A new record over the stored node, one reference; null for a bad or removed id.
    virtual IDRFileInfo* GetFileInfo(long long id) = 0;
    // The child after position `previous`; walk a folder with -1, 0, 1, ...
    virtual IDRFileInfo* GetChildFile(long long parent, long long previous) = 0;
    virtual IDRFileInfo* GetChildFolder(long long parent, long long previous) = 0;
    virtual long long GetChildFileCount(long long parent, bool recursive) = 0;
    virtual long long GetChildFolderCount(long long parent, bool recursive) = 0;
    virtual long long GetChildFileSize(long long parent, bool recursive) = 0;
    // Copies the children of one folder (or root) into another: deep makes
    // new records, shallow lists the same records under both.
    virtual bool CopyChildrens(long long destination, long long source, bool deep) = 0;
    // The record's new id; its id when it is already filed; -1.
    virtual long long Insert(long long parent, IDRUnknown* record) = 0;
    virtual long long Remove(long long id) = 0;
    // Ids given out, removed ones included.
    virtual long long GetItemCount() = 0;
    // Fills `array` with up to `capacity` records (the caller releases them;
    // removed ids give null) from the start or from the last fetch, and
    // returns 0. With a null array, an empty store or nothing new it returns
    // how many there are; -1 for another stat.
    virtual long long GetFileList(IDRUnknown** array, unsigned long long capacity, eDataManagerFileStat stat) = 0;
    // Enters (true) or leaves (false) the store's recursive lock so that a
    // caller can make a series of calls atomic; returns its argument.
    virtual bool LockData(bool lock) = 0;
    // Replaces the stored record; 0, or -1 for a bad id or record.
    virtual long long Modify(long long id, IDRUnknown* record, const char* text) = 0;
    // Reports a change made in place (moving the record when 0x40 is set).
    virtual long long ModifyNotify(long long id, IDRUnknown* record, ITEM_MODIFY_NOTIFY_MESSAGE& message) = 0;
    // A non-null object replaces the stored one (the caller hands over one
    // reference); a non-null callback replaces the stored callback.
    virtual void SetNotifyCallBack(IDRUnknown* object, DataManagerNotifyCallBack callback) = 0;
    virtual IDRFileTypeMgr* GetFileTypeMgr() = 0;  // one reference, or null
    // Sets the raw root id once: the root filed for a device's raw range.
    virtual void InitRawId(long long id) = 0;

protected:
    ~IDRDataManager() override = default;
};

// A new store for a device, one reference; null for a null device (10021003
// "Bad pointer") or a failed construction.
extern "C" IDRDataManager* CreateDataManager(IDRUnknown* device);

}  // namespace NORV
