#include "ScanTips.h"

#include <initializer_list>

#include "RichTextAccent.h"

namespace {

// A tip: the first three parts on one line, the second marked as a warning,
// the rest as further paragraphs. Font and colour are the tip label's
// (QLabel#scanTip in the style sheet).
QString TipText(std::initializer_list<const char*> parts, bool tightLines = false)
{
    auto it = parts.begin();
    QString html = QStringLiteral("<p>%1%2%3</p>")
                       .arg(QString::fromUtf8(it[0]), Accented(QString::fromUtf8(it[1]), eTextAccent::Warning),
                            QString::fromUtf8(it[2]));
    const QString paragraph =
        tightLines ? QStringLiteral("<p style='line-height:80%;'>%1</p>") : QStringLiteral("<p>%1</p>");
    for (it += 3; it != parts.end(); ++it) html += paragraph.arg(QString::fromUtf8(*it));
    return html;
}

}  // namespace

QString DeepScanTip() { return TipText({"深度恢复可以", "找回更多数据", "，用时会稍久一些，请耐心期待，谢谢！"}); }

QString DeviceTip() { return TipText({"若扫描外接设备，为保证扫描正常进行，请确保", "设备连接稳定", "，谢谢！"}); }

QString HealthTip(eScanHealth health)
{
    switch (health) {
    case eScanHealth::Stuck:
        return TipText(
            {"扫描过程中遇到", "未知问题", "，导致了扫描卡死", "建议停止扫描，在结果中查找已扫描出的数据。"});
    case eScanHealth::ReadError:
        return TipText({"扫描过程中遇到", "物理损坏区域", "，导致该区域的扫描时间会比较长",
                        "建议耐心等待，如果有紧急数据待恢复，可以先停止扫描，在结果中查", "找已扫描出的数据"},
                       true);
    case eScanHealth::ReadSlow:
        return TipText({"因物理原因导致磁盘", "读写缓慢", "，导致扫描时间会比较长",
                        "如果有紧急数据待恢复，可以先停止扫描，在结果中查找已扫描出的数据。"});
    case eScanHealth::Normal: break;
    }
    return DeepScanTip();
}
