// Linked into every test program with Qt: a case fails when Qt says it could
// not queue a signal's arguments, or that a signal spy cannot record one. The
// first signal was emitted on one thread to an object of another and was
// dropped; the spy records an invalid value for the argument, which reads as
// a default and lets a comparison pass whatever was sent. Qt only prints
// either.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler s_next = nullptr;

void FailOnDroppedSignal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Cannot queue arguments")))
        ADD_FAILURE() << "Qt dropped a signal: " << message.toStdString();
    if (message.contains(QLatin1String("Unable to handle parameter")))
        ADD_FAILURE() << "a signal spy records nothing of an argument: " << message.toStdString();
    if (s_next) s_next(type, context, message);
}

// Installed before main, so programs that make their application object in
// their cases are checked too; Qt passes on to its own printing.
[[maybe_unused]] const bool s_installed = [] {
    s_next = qInstallMessageHandler(&FailOnDroppedSignal);
    return true;
}();

}  // namespace
