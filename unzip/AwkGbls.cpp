// The reader-wide state AwkGlobals, one instance for the process.
#include "unzip/AwkGbls.h"

namespace unzip {

TAwkGlobals AwkGlobals;

}  // namespace unzip
