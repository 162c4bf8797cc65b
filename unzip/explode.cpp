#include "unzip/explode.h"

#include "unzip/err_msgs.h"
#include "unzip/pipeline.h"

namespace unzip {

// Placeholders until the explode decoder lands: the method fails visibly.
bool ExplodeSetup(TZipCommon&) { return true; }
void Explode(TZipCommon& component) { RaiseEntryError(component, kMsgUnsupportedMethod); }
void FreeExplodeTables() {}

}  // namespace unzip
