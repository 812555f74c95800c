// Linked into every test program with Qt: a case fails when Qt says it could
// not queue a signal's arguments. Such a signal was emitted on one thread to
// an object of another and was dropped, which Qt only prints.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler s_next = nullptr;

void FailOnDroppedSignal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Cannot queue arguments")))
        ADD_FAILURE() << "Qt dropped a signal: " << message.toStdString();
    if (s_next) s_next(type, context, message);
}

// Installed before main, so programs that make their application object in
// their cases are checked too; Qt passes on to its own printing.
[[maybe_unused]] const bool s_installed = [] {
    s_next = qInstallMessageHandler(&FailOnDroppedSignal);
    return true;
}();

}  // namespace
