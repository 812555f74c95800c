/*
 * Passes a failure's code, message text, source line and file on to the record GetTarskException
 * returns.
 */
#include "DataRecoveryCommon/DRErrorRecord.h"

#include "vessgrid/vessgrid.h"

namespace NORV {

void RecordError(int code, const std::string& message, int line, const char* file)
{
    GetTarskException()->SetException(code, message.c_str(), line, file);
}

}  // namespace NORV
