// Any bytes read by the reader and by the reference reader (the one it
// replaced, tests/platform/rtf_reference_reader.h) give the same model. The
// inputs stay far below the size where the reader's structure budget starts,
// the one place where the two differ by design.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtf_reader.h"
#include "tests/platform/rtf_reference_reader.h"

namespace {

// The links (HYPERLINK fields) are the reader's own, added after the
// reference: everything else is compared.
bool SameModel(const platform::RtfDocument& a, const platform::RtfDocument& b) {
    if (a.is_rtf != b.is_rtf || a.fonts.size() != b.fonts.size() || a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (std::size_t i = 0; i < a.fonts.size(); ++i)
        if (a.fonts[i].name != b.fonts[i].name || a.fonts[i].charset != b.fonts[i].charset ||
            a.fonts[i].code_page != b.fonts[i].code_page)
            return false;
    for (std::size_t p = 0; p < a.paragraphs.size(); ++p) {
        const auto& x = a.paragraphs[p];
        const auto& y = b.paragraphs[p];
        if (!(x.format == y.format) || x.runs.size() != y.runs.size()) return false;
        for (std::size_t r = 0; r < x.runs.size(); ++r)
            if (x.runs[r].text != y.runs[r].text || !(x.runs[r].format == y.runs[r].format)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!SameModel(platform::ReadRtf(bytes), rtf_reference::ReadRtf(bytes))) std::abort();
    return 0;
}
