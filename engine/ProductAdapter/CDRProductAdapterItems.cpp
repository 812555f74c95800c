// Item streams, file details and preview preparation of the product adapter.
#include "ProductAdapter/CDRProductAdapter.h"

#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/DRAdapterScannerServices.h"

namespace NORV {

IDRFileStream* CDRProductAdapter::GetStream(unsigned long long id)
{
    // The main data stream that the record's file system gives.
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!record || !m_pScanner || !services.getDataInterface) return nullptr;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    const CDRRefPtr<IDRFileSystem> fileSystem =
        CDRRefPtr<IDRFileSystem>::Adopt(data ? data->GetFileSystem(static_cast<long long>(id)) : nullptr);
    int stream = -1;
    return fileSystem ? fileSystem->GetStream(record.Get(), stream) : nullptr;
}

int CDRProductAdapter::ReadFileBuf(unsigned long long, unsigned char*, unsigned long long, unsigned long long)
{
    return -1;
}

int CDRProductAdapter::FileInfoFdt2Std(tagSTD_FILEINFO*, unsigned long long)
{
    return -1;
}

int CDRProductAdapter::GetStdFileInfo(void*, tagSTD_FILEINFO&, E_TREE_TYPE, tagTreeListInfo)
{
    return -1;
}

int CDRProductAdapter::InitPreView(int, tagCALLFUNCTIONPARA, tagTreeListInfo)
{
    return -1;
}

int CDRProductAdapter::PrePareForPreview(int, tagCALLFUNCTIONPARA, tagTreeListInfo, unsigned char*&, int&, int&,
                                         void*, void*)
{
    return -1;
}

}  // namespace NORV
