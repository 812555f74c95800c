// Item streams, file details and preview preparation of the product adapter.
#include "ProductAdapter/CDRProductAdapter.h"

namespace NORV {

IDRFileStream* CDRProductAdapter::GetStream(unsigned long long)
{
    return nullptr;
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
