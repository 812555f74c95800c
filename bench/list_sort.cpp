// A header click on a result list of 200,000 rows against a plain sort of
// the same texts. Without arguments the rows have no file record and are
// sorted by the path column (its keys read once per row); with an image (an
// MBR disk image, e.g. from make_many_files.sh) its first volume is scanned
// through the scan driver and the rows hold the engine's records of the found
// files, sorted by name as the page does, each row's record looked up.
//
//   list_sort [IMAGE]
#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchMeasure.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "ScannedViews.h"

namespace {

constexpr int kRows = 200000;

// Rows of made-up paths without file records, and their texts.
void FillWithoutRecords(QListModelCommon& list, std::vector<tagLIST_ROW_DATA>& records, QStringList& texts)
{
    std::mt19937 random(7);
    list.m_bSortPath = true;
    for (int i = 0; i < kRows; ++i) {
        records[static_cast<size_t>(i)].third = ~0ull;  // no file record: the engine is not asked
        tagLISTITEM item;
        item.pszText = const_cast<char*>("name");
        item.lParam = &records[static_cast<size_t>(i)];
        list.InsertItem(&item);
        QByteArray path = "/folder" + QByteArray::number(static_cast<int>(random() % 1000)) + "/file" +
                          QByteArray::number(static_cast<unsigned>(random()));
        list.SetItemText(i, 4, path.data());
        texts << QString::fromUtf8(path);
    }
}

// Rows over the engine's records of found files, each found file as often as
// the row count asks, and their names.
void FillWithRecords(QListModelCommon& list, std::vector<tagLIST_ROW_DATA>& records, QStringList& texts,
                     const std::vector<unsigned long long>& ids)
{
    for (int i = 0; i < kRows; ++i) {
        const unsigned long long id = ids[static_cast<size_t>(i) % ids.size()];
        records[static_cast<size_t>(i)].third = id;
        tagSTD_FILEINFO info;
        NORV::FileInfoFdt2Std(&info, id);
        char name[sizeof(info.name) + 1] = {};
        std::memcpy(name, info.name, sizeof(info.name));
        tagLISTITEM item;
        item.pszText = name;
        item.lParam = &records[static_cast<size_t>(i)];
        list.InsertItem(&item);
        texts << QString::fromUtf8(name);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) return std::fprintf(stderr, "usage: list_sort [IMAGE]\n"), 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<tagLIST_ROW_DATA> records(kRows);
    QStringList texts;
    QListModelCommon list;
    CScannedViews scanned;
    const bool engine = argc == 2;
    if (engine) {
        if (!scanned.Scan(argv[1], kChooseDeleted))
            return std::fprintf(stderr, "the image's volume was not scanned\n"), 1;
        const std::vector<unsigned long long> ids = scanned.FileIds();
        if (ids.empty()) return std::fprintf(stderr, "no file was found\n"), 1;
        std::printf("found files: %zu\n", ids.size());
        FillWithRecords(list, records, texts, ids);
    } else {
        FillWithoutRecords(list, records, texts);
    }
    const int column = engine ? 0 : 4;
    bool ascending = true;
    const double model = bench::BestSeconds(3, [&] {
        list.sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        return true;
    });
    const double plain = bench::BestSeconds(3, [&] {
        QStringList copy = texts;
        std::sort(copy.begin(), copy.end());
        return true;
    });
    std::printf("sort of %d rows by %s: %.1f ms; plain sort of the texts: %.1f ms; ratio %.2f\n", kRows,
                engine ? "name, engine records looked up" : "path", model * 1000, plain * 1000, model / plain);
    list.DeleteAllItems();
    if (engine) scanned.Release();
    return 0;
}
