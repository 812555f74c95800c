/*
 * Builds APFS containers on a device, fills them in, and finds them again. InitApfsContainer reads
 * the superblock at an offset, and the container keeps the newest acceptable copy. That copy comes
 * from a contiguous descriptor area, or through the checkpoint reader once a space manager is set.
 * Init then wires up the reader, the space manager and the object-map tree, records each slot's
 * volume superblocks and attaches the container to the device as a parser node. Every geometry
 * query reads the kept superblock array, and every block read goes through ReadBlock, which adds
 * the start offset. GetApfsContainer and GetApfsContainerHolding pick among the device's attached
 * nodes.
 */
#include "APFS/CDRApfsContainer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "APFS/ApfsChecksum.h"
#include "APFS/CDRApfsBTree.h"
#include "APFS/CDRApfsObjectView.h"
#include "APFS/CDRApfsOmapView.h"
#include "APFS/CDRApfsSpaceManager.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "APFS/IDRApfsCheckPoint.h"
#include "ApfsSuperblockView.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The descriptor area is read at most 16 MiB at a time (4096 blocks of 4 KiB).
constexpr uint64_t kChunkBytes = 16ull << 20;
// Volume superblocks and the object-map header are read as one 4 KiB piece.
constexpr int kVolumeReadBytes = 4096;
// Masks bit 63 of an object-map address; GetVolSuperBlockAddr treats an address with that bit set
// as deleted.
constexpr int64_t kDeletedMark = std::numeric_limits<int64_t>::min();  // bit 63

// Transaction id from an object's header; used only to rank a candidate superblock against the
// kept one.
int64_t XidOf(ByteSpan object) { return CDRApfsObjectView::From(object)->Xid(); }

}  // namespace

// The device is held until AttachedTo, after which the container only borrows it.
CDRApfsContainer::CDRApfsContainer(IDRDevice* device) { m_device.Hold(device); }

CDRApfsContainer::~CDRApfsContainer()
{
    // The space manager and its checkpoint reader only borrow this container.
    if (CDRApfsSpaceManager* spaceManager = dynamic_cast<CDRApfsSpaceManager*>(m_spaceManager.Get()))
        spaceManager->ForgetOwner(this);
}

void* CDRApfsContainer::GetInterface(const char* name)
{
    IDRApfsContainer* container = this;
    return FindInterface(name, static_cast<CDRReference*>(this), container, {{kIDRApfsContainerInterface, container}});
}

bool CDRApfsContainer::GetNxSuperBlock(apfs_nx_superblock& out)
{
    std::memcpy(out.bytes, m_superblock.data(), m_superblock.size());
    return true;
}

void CDRApfsContainer::GetNxSuperBlockPhyObj(apfs_obj_phys& out) { out = CDRApfsObjectView::From(Kept())->Header(); }

void CDRApfsContainer::SetNxSuperBlock(apfs_nx_superblock* superblock)
{
    // A null superblock changes nothing. Otherwise the new one starts as trusted, and the choice
    // keeps it only if its object-map block is a map and no newer acceptable copy turns up in a
    // contiguous descriptor area.
    if (!superblock) return;
    std::memcpy(m_superblock.data(), superblock->bytes, m_superblock.size());
    InitNxSuperBlock(true);
}

bool CDRApfsContainer::TakeSuperblockBlock(ByteSpan block)
{
    const std::optional<CApfsSuperblockView> superblock = CApfsSuperblockView::From(block);
    if (!superblock || !FitsDevice(*superblock)) return false;
    // The block becomes the kept superblock even when its checksum fails. It then starts as not
    // valid, so the first acceptable copy in the descriptor area replaces it whatever its
    // transaction id.
    const bool sealed = ApfsFletcher64(block) == CDRApfsObjectView::From(block)->Checksum();
    std::memcpy(m_superblock.data(), block.data, m_superblock.size());
    InitNxSuperBlock(sealed);
    return true;
}

int CDRApfsContainer::GetBlockSize() { return static_cast<int>(CApfsSuperblockView::Fields(Kept())->BlockSize()); }

uint64_t CDRApfsContainer::GetBlockCount()
{
    const uint64_t blockBytes = static_cast<uint64_t>(GetBlockSize());
    // Example: 1 GiB of device past the start offset, in 4096-byte blocks, gives 262144 blocks, so
    // a superblock claiming 300000 yields 262144. A device no larger than the start offset yields
    // 0.
    const uint64_t deviceBlocks = m_deviceSize > m_startOffset ? (m_deviceSize - m_startOffset) / blockBytes : 0;
    return std::min(CApfsSuperblockView::Fields(Kept())->BlockCount(), deviceBlocks);
}

bool CDRApfsContainer::FitsDevice(const CApfsSuperblockView& superblock) const
{
    const uint64_t blockBytes = superblock.BlockSize();
    if (m_deviceSize <= m_startOffset) return false;
    const uint64_t deviceBlocks = (m_deviceSize - m_startOffset) / blockBytes;
    const uint64_t count = superblock.BlockCount();
    // The object map's block must fall inside the container's block count.
    if (count == 0 || count > deviceBlocks || superblock.OmapOid() >= count) return false;
    if (superblock.DescBlocks() == 0 || superblock.DescBlocks() > count) return false;
    // Written as base <= count - blocks so the sum cannot wrap. For example, a count of 1000 with
    // 8 descriptor blocks allows bases 0 to 992.
    return !superblock.DescContiguous() || superblock.DescBase() <= count - superblock.DescBlocks();
}

int CDRApfsContainer::ReadBlock(int64_t block, uint8_t* buffer, int length)
{
    // Reads at start offset + block × block size; block 10 with 4096-byte blocks and a 20480-byte
    // start reads at 61440. It gives -1 for bad arguments, no device, or an offset that overflows
    // or exceeds a long long position, and otherwise the handle's Read result.
    if (!buffer || length <= 0 || block < 0 || !m_device.Get()) return -1;
    uint64_t offset = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(block), static_cast<uint64_t>(GetBlockSize()), &offset) ||
        __builtin_add_overflow(offset, m_startOffset, &offset) ||
        offset > static_cast<uint64_t>(std::numeric_limits<long long>::max()))
        return -1;
    // A fresh file handle is taken for each read and released on return.
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(m_device.Get()->GetFileHandle());
    if (!handle) return -1;
    return handle->Read(static_cast<long long>(offset), buffer, static_cast<unsigned int>(length));
}

bool CDRApfsContainer::OmapBlockIsMap(const CApfsSuperblockView& superblock, std::vector<uint8_t>& spare,
                                      bool subtypeCounts)
{
    // Zeroing first means a short read leaves zeros, not the previous block's bytes, after the
    // data.
    std::fill(spare.begin(), spare.end(), 0);
    const int got = ReadBlock(static_cast<int64_t>(superblock.OmapOid()), spare.data(), static_cast<int>(spare.size()));
    if (got <= 0) return false;
    const std::optional<CDRApfsObjectView> object =
        CDRApfsObjectView::From(ByteSpan(spare.data(), static_cast<size_t>(got)));
    if (!object) return false;
    // With subtypeCounts, a B-tree whose subtype is the object map also passes. The
    // descriptor-area scan allows that; the kept-superblock check and the checkpoint path do not.
    return object->TypeCode() == kApfsTypeOmap || (subtypeCounts && object->SubtypeCode() == kApfsTypeOmap);
}

void CDRApfsContainer::OfferCandidate(ByteSpan copy, std::vector<uint8_t>& spare, bool& keptValid, bool subtypeCounts)
{
    const std::optional<CApfsSuperblockView> candidate = CApfsSuperblockView::From(copy);
    // A copy whose block size differs from the kept superblock's is never taken, and neither is
    // one failing the device or object-map checks.
    if (!candidate || candidate->BlockSize() != static_cast<uint32_t>(GetBlockSize())) return;
    if (!FitsDevice(*candidate) || !OmapBlockIsMap(*candidate, spare, subtypeCounts)) return;
    // Only a strictly newer transaction id replaces a valid kept superblock, so on a tie the
    // earlier one stays. While nothing is valid, the first passing copy is taken whatever its id.
    if (keptValid && XidOf(copy) <= XidOf(Kept())) return;
    std::memcpy(m_superblock.data(), copy.data, m_superblock.size());
    keptValid = true;
}

void CDRApfsContainer::InitNxSuperBlock(bool keptTrusted)
{
    const CApfsSuperblockView kept = *CApfsSuperblockView::Fields(Kept());
    // A superblock handed in unchecked may name any block size; none other is read.
    if (!kept.DescContiguous() || !CApfsSuperblockView::IsBlockBytes(kept.BlockSize())) return;
    const uint64_t blockBytes = kept.BlockSize();
    const uint64_t descBase = kept.DescBase();
    const uint64_t areaBytes = static_cast<uint64_t>(kept.DescBlocks()) * blockBytes;
    // Example: 8192 descriptor blocks of 4096 bytes make a 32 MiB area, read as two 16 MiB chunks
    // with the second starting at descBase + 4096. An area of 8 such blocks is one 32768-byte
    // chunk.
    const uint64_t chunkBytes = std::min(areaBytes, kChunkBytes);
    std::vector<uint8_t> chunk(static_cast<size_t>(chunkBytes));
    std::vector<uint8_t> spare(static_cast<size_t>(blockBytes));
    bool keptValid = keptTrusted && OmapBlockIsMap(kept, spare, false);
    for (uint64_t done = 0; done < areaBytes; done += chunkBytes) {
        std::fill(chunk.begin(), chunk.end(), 0);
        const uint64_t want = std::min(chunkBytes, areaBytes - done);
        const int got =
            ReadBlock(static_cast<int64_t>(descBase + done / blockBytes), chunk.data(), static_cast<int>(want));
        // A failed read skips only that chunk; later chunks are still read.
        if (got <= 0) continue;
        // Only whole blocks inside what was actually read are examined; a trailing partial block
        // is ignored.
        for (uint64_t at = 0; at + blockBytes <= static_cast<uint64_t>(got); at += blockBytes) {
            const ByteSpan block(chunk.data() + at, static_cast<size_t>(blockBytes));
            // A copy torn in the middle of its write must not win.
            if (ApfsFletcher64(block) != ReadLe64(block, 0)) continue;
            OfferCandidate(block, spare, keptValid, true);
        }
    }
    // The early return for a non-contiguous area leaves this false, so InitNxSuperBlockCheckPoint
    // makes the choice once a space manager is set.
    m_initialised = true;
}

void CDRApfsContainer::InitNxSuperBlockCheckPoint()
{
    // Runs at most once per container, and only when a space manager is held. After a scan of a
    // contiguous area it does nothing.
    if (m_initialised || !m_spaceManager) return;
    CDRRefPtr<IDRApfsCheckPoint> checkPoint = CDRRefPtr<IDRApfsCheckPoint>::Adopt(m_spaceManager->GetApfsCheckPoint());
    if (!checkPoint) return;
    const CApfsSuperblockView kept = *CApfsSuperblockView::Fields(Kept());
    if (!CApfsSuperblockView::IsBlockBytes(kept.BlockSize())) return;
    const uint32_t descBlocks = kept.DescBlocks();
    std::vector<uint8_t> spare(static_cast<size_t>(kept.BlockSize()));
    // Here the kept superblock's validity rests only on its object-map block.
    bool keptValid = OmapBlockIsMap(kept, spare, false);
    apfs_nx_superblock candidate;
    // Indexes are passed as int, so the loop stops at INT_MAX even if the descriptor count is
    // larger. An index the reader cannot supply is skipped.
    for (uint32_t i = 0; i < descBlocks && i <= static_cast<uint32_t>(std::numeric_limits<int>::max()); ++i) {
        if (!checkPoint->GetNxSuperBlockCP(static_cast<int>(i), &candidate)) continue;
        OfferCandidate(ByteSpan(candidate.bytes, sizeof(candidate.bytes)), spare, keptValid, false);
    }
    m_initialised = true;
}

void CDRApfsContainer::SetApfsSpaceManager(IDRApfsSpaceManager* spaceManager)
{
    // Null and the manager already held are ignored, so the ownership links are not redone.
    if (!spaceManager || spaceManager == m_spaceManager.Get()) return;
    if (CDRApfsSpaceManager* old = dynamic_cast<CDRApfsSpaceManager*>(m_spaceManager.Get())) old->ForgetOwner(this);
    m_spaceManager = CDRRefPtr<IDRApfsSpaceManager>::Share(spaceManager);
    // The old manager forgets this container before the new one is held and told its owner. The
    // checkpoint choice runs last because it reads m_spaceManager.
    if (CDRApfsSpaceManager* owned = dynamic_cast<CDRApfsSpaceManager*>(spaceManager)) owned->OwnedBy(this);
    InitNxSuperBlockCheckPoint();
}

IDRApfsSpaceManager* CDRApfsContainer::GetApfsSpaceManager()
{
    // The copy's reference is detached, so the caller receives a reference of its own to release.
    return CDRRefPtr<IDRApfsSpaceManager>(m_spaceManager).Detach();
}

int CDRApfsContainer::SetSuperBlock(int index, apfs_uuid_fs record)
{
    // Gives -1 for a slot out of range or a UUID already in the slot, 0 when a listed volume
    // already has that superblock offset, and otherwise the slot's new count. For example, a slot
    // holding A at X gives 0 for B at X, -1 for A at Y, and 2 for B at Y.
    if (index < 0 || index >= kApfsMaxVolumes) return -1;
    std::vector<apfs_uuid_fs>& list = m_volumes[static_cast<size_t>(index)];
    for (const apfs_uuid_fs& known : list) {
        if (std::memcmp(known.uuid, record.uuid, sizeof(record.uuid)) == 0) return -1;
        if (known.superblockOffsetBytes == record.superblockOffsetBytes) return 0;
    }
    list.push_back(record);
    return static_cast<int>(list.size());
}

const std::vector<apfs_uuid_fs>& CDRApfsContainer::GetVolumes(int index) const
{
    static const std::vector<apfs_uuid_fs> kNone;
    // An out-of-range slot gets a shared empty list, so a reference can always be returned.
    return index < 0 || index >= kApfsMaxVolumes ? kNone : m_volumes[static_cast<size_t>(index)];
}

IDRApfsBTree* CDRApfsContainer::GetMapTree() { return CDRRefPtr<IDRApfsBTree>(m_mapTree).Detach(); }

void CDRApfsContainer::SetMapTree(IDRApfsBTree* tree)
{
    if (!tree || tree == m_mapTree.Get()) return;
    m_mapTree = CDRRefPtr<IDRApfsBTree>::Share(tree);
}

int64_t CDRApfsContainer::GetVolSuperBlockAddr(int index)
{
    const CApfsSuperblockView kept = *CApfsSuperblockView::Fields(Kept());
    // A slot beyond nx_max_file_systems or kApfsMaxVolumes, or a missing map tree, gives -1.
    if (index < 0 || index >= kApfsMaxVolumes || index >= kept.MaxFileSystems() || !m_mapTree) return -1;
    const uint64_t oid = kept.FsOid(index);
    const int64_t mapped = m_mapTree->GetBlockAddrFromMapTree(static_cast<int64_t>(oid));
    // A mapping flagged deleted names no live volume.
    if (mapped != -1 && (mapped & kDeletedMark) == 0) return mapped;
    // Otherwise the checkpoint's ephemeral mappings are searched, one map block index at a time.
    if (!m_spaceManager) return -1;
    CDRRefPtr<IDRApfsCheckPoint> checkPoint = CDRRefPtr<IDRApfsCheckPoint>::Adopt(m_spaceManager->GetApfsCheckPoint());
    if (!checkPoint) return -1;
    // At least one index is tried, even when the reader reports no map blocks. The first address
    // found wins, and the fs oid it reports is not used.
    const uint64_t tries = std::max<uint64_t>(checkPoint->GetCheckPointMapBufferNum(), 1);
    for (uint64_t i = 0; i < tries; ++i) {
        int64_t address = -1, fsOid = -1;
        if (checkPoint->GetSpaceManBlockAddrAndFsId(static_cast<int64_t>(i), static_cast<int64_t>(oid), address, fsOid))
            return address;
    }
    return -1;
}

void CDRApfsContainer::InitVolSuperBlockUUID()
{
    const CApfsSuperblockView kept = *CApfsSuperblockView::Fields(Kept());
    const int blockBytes = GetBlockSize();
    // A block size that is not a positive multiple of 512 stops the scan before any read; a zero
    // oid below marks an empty slot.
    if (kept.MaxFileSystems() <= 0 || blockBytes <= 0 || blockBytes % 512 != 0) return;
    const int count = std::min(kept.MaxFileSystems(), kApfsMaxVolumes);
    std::vector<uint8_t> buffer(kVolumeReadBytes);
    for (int i = 0; i < count; ++i) {
        const uint64_t oid = kept.FsOid(i);
        if (oid == 0) continue;
        const int64_t address = GetVolSuperBlockAddr(i);
        if (address == -1) continue;
        std::fill(buffer.begin(), buffer.end(), 0);
        // Only the first 4 KiB of the volume superblock's block are read, whatever the block size.
        const int got = ReadBlock(address, buffer.data(), kVolumeReadBytes);
        if (got <= 0) continue;
        const std::optional<CDRApfsVolumeSuperblockView> volume =
            CDRApfsVolumeSuperblockView::From(ByteSpan(buffer.data(), static_cast<size_t>(got)));
        // The volume superblock must name slot i as its index, so one reached through a wrong
        // mapping is dropped.
        if (!volume || volume->FsIndex() != static_cast<uint32_t>(i)) continue;
        apfs_uuid_fs record{};
        std::memcpy(record.uuid, volume->Uuid().data, sizeof(record.uuid));
        // Example: a 20480-byte start offset, block 1000 and 4096-byte blocks give 20480 + 4096000
        // = 4116480.
        record.superblockOffsetBytes =
            m_startOffset + static_cast<uint64_t>(address) * static_cast<uint64_t>(blockBytes);
        record.volumeOid = oid;
        // The result is ignored; a UUID or offset already known leaves the slot unchanged.
        SetSuperBlock(i, record);
    }
}

int64_t CDRApfsContainer::GetFSOffsetFromUUID(int index, const char* uuid)
{
    if (!uuid) return -1;
    // The search starts at slot index (slot 0 when out of range) and wraps once through every
    // slot. The first UUID match gives its byte offset.
    const int first = index >= 0 && index < kApfsMaxVolumes ? index : 0;
    for (int step = 0; step < kApfsMaxVolumes; ++step) {
        for (const apfs_uuid_fs& known : m_volumes[static_cast<size_t>((first + step) % kApfsMaxVolumes)])
            if (std::memcmp(known.uuid, uuid, sizeof(known.uuid)) == 0)
                return static_cast<int64_t>(known.superblockOffsetBytes);
    }
    return -1;
}

void CDRApfsContainer::AttachedTo(IDRDevice* device)
{
    if (device != m_device.Get()) return;
    // The device now holds the container, so holding the device as well would form a cycle. The
    // container switches to borrowing it, and a concrete map tree is told to drop its device.
    m_device.Borrow();
    if (CDRApfsBTree* tree = dynamic_cast<CDRApfsBTree*>(m_mapTree.Get())) tree->DropDevice();
}

namespace {

// The container attached at position, or null when that node is none.
CDRRefPtr<CDRApfsContainer> ContainerNode(IDRDevice& device, long long position)
{
    // A node that is not a CDRApfsContainer gives null; Share takes the result's own reference
    // before node releases the one it adopted.
    CDRRefPtr<IDRUnknown> node = CDRRefPtr<IDRUnknown>::Adopt(
        device.GetCustomParserNode(position, kApfsContainerNodeType, kApfsContainerNodeGroup));
    return CDRRefPtr<CDRApfsContainer>::Share(dynamic_cast<CDRApfsContainer*>(node.Get()));
}

// Of the containers attached to the device that `accepts` takes, the one
// `better` ranks first (the first attached among equals), with a reference; null
// without a device or such a container.
template <class Accepts, class Better>
IDRApfsContainer* PickAttachedContainer(IDRDevice* device, Accepts accepts, Better better)
{
    if (!device) return nullptr;
    CDRRefPtr<CDRApfsContainer> held;
    long long position = 0;
    int type = 0, group = 0;
    // Indexes are walked from 0 until the device reports none; nodes of another type or group are
    // passed over.
    for (int i = 0; device->GetCustomParserNodeIndex(i, position, type, group); ++i) {
        if (type != kApfsContainerNodeType || group != kApfsContainerNodeGroup) continue;
        CDRRefPtr<CDRApfsContainer> found = ContainerNode(*device, position);
        if (!found || !accepts(position, *found)) continue;
        // Because better is strict, the first container attached stays among equals.
        if (!held || better(*found, *held)) held = found;
    }
    // Detach hands the held reference to the caller.
    return static_cast<IDRApfsContainer*>(held.Detach());
}

// Reads where the superblock's object map begins and gives the map tree its root.
void SetMapRoot(CDRApfsContainer& container, IDRApfsBTree& tree)
{
    apfs_nx_superblock superblock;
    container.GetNxSuperBlock(superblock);
    const uint64_t omapOid =
        CApfsSuperblockView::Fields(ByteSpan(superblock.bytes, sizeof(superblock.bytes)))->OmapOid();
    std::vector<uint8_t> block(kVolumeReadBytes, 0);
    // Read through the container, so the start offset is added.
    const int got = container.ReadBlock(static_cast<int64_t>(omapOid), block.data(), kVolumeReadBytes);
    if (got <= 0) return;
    const ByteSpan bytes(block.data(), static_cast<size_t>(got));
    const std::optional<CDRApfsObjectView> object = CDRApfsObjectView::From(bytes);
    if (!object) return;
    const uint32_t type = object->TypeCode();
    // An object-map B-tree at nx_omap_oid is itself the root, so its block becomes both root index
    // and address. An object map there gives only the root index, taken from its tree oid.
    // Anything else sets nothing.
    if (object->SubtypeCode() == kApfsTypeOmap && (type == kApfsTypeBTreeRoot || type == kApfsTypeBTreeNode)) {
        tree.SetRootIndex(static_cast<int64_t>(omapOid));
        tree.SetRootBlockAddr(static_cast<int64_t>(omapOid));
    } else if (type == kApfsTypeOmap) {
        if (std::optional<CDRApfsOmapView> omap = CDRApfsOmapView::From(bytes))
            tree.SetRootIndex(static_cast<int64_t>(omap->TreeOid()));
    }
}

}  // namespace

extern "C" IDRApfsContainer* CreateApfsContainer(IDRDevice* device)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsContainer*>(nullptr),
                               [&]() -> IDRApfsContainer* { return new CDRApfsContainer(device); });
}

extern "C" IDRApfsContainer* GetApfsContainer(IDRDevice* device, int64_t offsetBytes)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsContainer*>(nullptr), [&]() -> IDRApfsContainer* {
        // A device holds one container node per position, so an offset picks at most one.
        return PickAttachedContainer(
            device, [&](long long position, CDRApfsContainer&) { return offsetBytes == -1 || position == offsetBytes; },
            [](CDRApfsContainer& found, CDRApfsContainer& held) {
                // With offset -1, the container with the lowest start offset among all of them is
                // returned.
                return found.GetFsStartOffset() < held.GetFsStartOffset();
            });
    });
}

extern "C" IDRApfsContainer* GetApfsContainerHolding(IDRDevice* device, uint64_t offsetBytes)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRApfsContainer*>(nullptr), [&]() -> IDRApfsContainer* {
        return PickAttachedContainer(
            device,
            [&](long long, CDRApfsContainer& found) {
                const uint64_t start = found.GetFsStartOffset();
                const uint64_t blockBytes = static_cast<uint64_t>(found.GetBlockSize());
                // The block count is capped by the device, so the span does not wrap.
                return offsetBytes >= start && (offsetBytes - start) / blockBytes < found.GetBlockCount();
            },
            [](CDRApfsContainer& found, CDRApfsContainer& held) {
                // Of the containers holding the offset, the one starting last, the innermost when
                // they nest, is returned.
                return found.GetFsStartOffset() > held.GetFsStartOffset();
            });
    });
}

extern "C" int InitApfsContainer(IDRDevice* device, uint64_t offsetBytes)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        // The offset must fit the long long position the file handle reads at.
        if (!device || offsetBytes > static_cast<uint64_t>(std::numeric_limits<long long>::max())) return -1;
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
        if (!handle) return -1;
        std::vector<uint8_t> block(kVolumeReadBytes, 0);
        const int got = handle->Read(static_cast<long long>(offsetBytes), block.data(), kVolumeReadBytes);
        if (got <= 0) return -1;
        CDRRefPtr<CDRApfsContainer> container = CDRRefPtr<CDRApfsContainer>::Adopt(new CDRApfsContainer(device));
        // Device size and start offset are set before the superblock is taken, because the fit
        // checks and the descriptor reads use them. A negative size counts as 0.
        container->SetDeviceSize(static_cast<uint64_t>(std::max<long long>(handle->GetSize(), 0)));
        container->SetStartOffset(offsetBytes);
        // Only a well-formed superblock whose areas lie in the device starts a container.
        if (!container->TakeSuperblockBlock(ByteSpan(block.data(), static_cast<size_t>(got)))) return -1;
        CDRRefPtr<IDRApfsCheckPoint> checkPoint =
            CDRRefPtr<IDRApfsCheckPoint>::Adopt(CreateApfsCheckPoint(container.Get()));
        CDRRefPtr<IDRApfsSpaceManager> spaceManager =
            CDRRefPtr<IDRApfsSpaceManager>::Adopt(CreateApfsSpaceManager(container.Get()));
        // The tree is made with the block size of the superblock already chosen.
        CDRRefPtr<IDRApfsBTree> tree = CDRRefPtr<IDRApfsBTree>::Adopt(
            CreateApfsBTree(device, container->GetBlockSize(), kApfsNodeMap, offsetBytes));
        // Any failure returns -1, and the unattached container and the objects made so far are
        // released with their pointers.
        if (!checkPoint || !spaceManager || !tree) return -1;
        // The reader goes to the space manager before the manager goes to the container, because
        // SetApfsSpaceManager may ask the manager for the reader to make its choice.
        spaceManager->SetApfsCheckPoint(checkPoint.Get());
        container->SetApfsSpaceManager(spaceManager.Get());
        container->SetMapTree(tree.Get());
        // The object map must be rooted and walked before volume superblocks are looked up through
        // it.
        SetMapRoot(*container, *tree);
        tree->LookUpTree(tree->GetRootIndex());
        // Complete before it is attached: other threads may look it up from then on.
        container->InitVolSuperBlockUUID();
        device->SetCustomParserNode(static_cast<long long>(offsetBytes), kApfsContainerNodeType,
                                    kApfsContainerNodeGroup, static_cast<IDRApfsContainer*>(container.Get()));
        // From here the container borrows the device, which holds it as a node.
        container->AttachedTo(device);
        return 0;
    });
}

}  // namespace NORV
