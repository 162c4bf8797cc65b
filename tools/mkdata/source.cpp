/*
 * Decodes one entry's body on demand from the shared text, naming the entry's origin when its
 * bytes are malformed.
 */
#include "tools/mkdata/source.h"

#include "platform/codepage.h"
#include "tools/mkdata/mkdata_error.h"

namespace mkdata {

std::u32string Source::Body(const SourceEntry& entry) const {
    auto decoded = platform::DecodeUtf8(BodyBytes(entry));
    if (!decoded) throw MkdataError(entry.origin + ": the entry is not valid UTF-8");
    return std::move(*decoded);
}

}  // namespace mkdata
