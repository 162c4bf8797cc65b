#include "unzip/unreduce.h"

#include "unzip/err_msgs.h"
#include "unzip/pipeline.h"

namespace unzip {

// Placeholders until the unreduce decoder lands: the method fails visibly.
bool UnreduceSetup(TZipCommon&) { return true; }
void Unreduce(TZipCommon& component) { RaiseEntryError(component, kMsgUnsupportedMethod); }
void FreeUnreduceTables() {}

}  // namespace unzip
