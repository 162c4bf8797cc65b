#include "unzip/unshrink.h"

#include "unzip/err_msgs.h"
#include "unzip/pipeline.h"

namespace unzip {

// Placeholders until the unshrink decoder lands: the method fails visibly.
bool UnshrinkSetup(TZipCommon&) { return true; }
void Unshrink(TZipCommon& component) { RaiseEntryError(component, kMsgUnsupportedMethod); }
void FreeUnshrinkTables() {}

}  // namespace unzip
