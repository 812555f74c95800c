// Writes a seed of the scan-record import target: a volume image fast-scanned
// as the volume targets scan it, its results saved as the engine saves a scan
// record, then the record's length, the record and the image.
//
//   fuzz_scan_record_seed VOLUME SEED
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzDevice.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "Scaner/IDRScanner.h"
#include "VolumeScan.h"

using namespace NORV;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_scan_record_seed VOLUME SEED\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> volume = WholeSectors(image.data(), image.size());
    if (volume.empty()) return 1;
    const CDRRefPtr<IDRDevice> device = MakeFuzzVolume(volume);
    const CDRRefPtr<IDRFileSystem> fileSystem = OpenVolume(*device, 0, volume.size() / 512, volume.data(), 512);
    const CDRRefPtr<IDRDataManager> data = fileSystem ? ScanVolume(*device, *fileSystem, kScanTypeFastScan) : nullptr;
    if (!data) return 1;
    tagScanRecord record;
    record.device = ScanRecordDevice(device.Get());
    record.partitions = ScanRecordPartitions(device.Get());
    // The volume's one partition is the one scanned.
    if (!record.partitions.empty()) record.scanned = record.partitions[0];
    record.files = ScanRecordFiles(data.Get(), 0);
    const std::vector<uint8_t> bytes = CDRScanRecordWriter::Encode(record);
    if (bytes.empty()) return 1;
    std::ofstream out(argv[2], std::ios::binary);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(length >> (8 * i)));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.write(reinterpret_cast<const char*>(volume.data()), static_cast<std::streamsize>(volume.size()));
    return out ? 0 : 1;
}
