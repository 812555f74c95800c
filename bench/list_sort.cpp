// A header click on a result list of 200,000 rows: the list model's sort by
// the path column (its keys read once per row) against a plain sort of the
// same texts.
#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchMeasure.h"
#include "ProductAdapter/DRListRowData.h"
#include "QListModelCommon.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    constexpr int kRows = 200000;
    std::mt19937 random(7);
    std::vector<tagLIST_ROW_DATA> records(kRows);
    QStringList paths;
    QListModelCommon list;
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
        paths << QString::fromUtf8(path);
    }
    bool ascending = true;
    const double model = bench::BestSeconds(3, [&] {
        list.sort(4, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        return true;
    });
    const double plain = bench::BestSeconds(3, [&] {
        QStringList copy = paths;
        std::sort(copy.begin(), copy.end());
        return true;
    });
    std::printf("sort of %d rows by path: %.1f ms; plain sort of the texts: %.1f ms; ratio %.2f\n", kRows,
                model * 1000, plain * 1000, model / plain);
    list.DeleteAllItems();
    return 0;
}
