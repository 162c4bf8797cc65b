// Any bytes end in a document (RTF or plain text): no crash, no hang, memory
// in proportion to the input. The text also goes through the search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtf_reader.h"
#include "platform/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::RtfDocument doc = platform::ReadRtf(bytes);
    if (doc.paragraphs.empty()) std::abort();
    const std::u16string text = doc.PlainText();
    if (text.size() != doc.TextLength()) std::abort();
    // Every input byte gives at most two UTF-16 units (a \uN pair takes more
    // than four bytes; a paragraph end at least one).
    if (text.size() > 2 * size + 1) std::abort();
    for (const auto& paragraph : doc.paragraphs)
        for (const auto& run : paragraph.runs)
            for (const char16_t unit : run.text)
                if (unit == u'\n' || unit == u'\r' || unit == 0x2029) std::abort();
    // Links lie in the text, in order, none inside another, none empty.
    std::size_t link_end = 0;
    for (const platform::RtfLink& link : doc.links) {
        if (link.length == 0 || link.start < link_end || link.start + link.length > text.size() || link.target.empty())
            std::abort();
        link_end = link.start + link.length;
    }
    if (!text.empty()) {
        const std::u16string pattern = text.substr(text.size() / 2, 3);
        const int hit = platform::FindInText(text, pattern, 0, static_cast<long long>(text.size()), {});
        if (hit < 0 || hit > static_cast<int>(text.size() / 2)) std::abort();
        platform::FindInText(text, pattern, static_cast<long long>(size), 1LL << 40, {true, true});
    }
    (void)platform::Utf16ToUtf8(text);
    return 0;
}
