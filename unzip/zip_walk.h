// The ZIP walk (TUnZIP::ProcessArchive) and its two record searches.
#pragma once

#include "unzip/UnZIP.h"

namespace unzip {

// Searches the last min(ArcFileSize - 1, 32768) bytes of the open archive for
// the end-of-central-directory signature, from the end backwards, and reads
// the record found into EndRecord. True when found; an archive comment longer
// than 32745 bytes therefore hides the record.
bool FindEndRecord(TUnZIP& component);

// Fallback when the stored central-directory offset does not lead to a
// central header: the first central-header signature in the last 32768 bytes
// (the final two bytes not read) is read into CentralRecord and WalkPos set
// past it. True when found; raises nothing.
bool ScanForCentralHeader(TUnZIP& component);

}  // namespace unzip
