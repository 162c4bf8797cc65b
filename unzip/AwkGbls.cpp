#include "unzip/AwkGbls.h"

namespace unzip {

TAwkGlobals AwkGlobals;

}  // namespace unzip
