#include "unzip/Inflat.h"

#include "unzip/AwkGbls.h"
#include "unzip/err_msgs.h"
#include "unzip/pipeline.h"

namespace unzip {

// Placeholder until the inflate decoder lands: the method fails visibly.
void Inflate(TZipCommon& component) { RaiseEntryError(component, kMsgUnsupportedMethod); }

void FreeHuffmanTables() {
    if (AwkGlobals.HuffmanTableList) AwkGlobals.HuffmanTableList->clear();
    AwkGlobals.FixedLiteralTable = nullptr;
    AwkGlobals.FixedDistanceTable = nullptr;
}

}  // namespace unzip
