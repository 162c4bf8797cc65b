#include "unzip/unshrink.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "unzip/AwkGbls.h"
#include "unzip/err_msgs.h"
#include "unzip/entry_io.h"

namespace unzip {

namespace {

constexpr std::int32_t kWidenCodes = 1;
constexpr std::int32_t kPartialClear = 2;

// AwkGlobals.ShrinkSpans: where the output holds a code's string, a cache
// beside ShrinkTable, allocated and released with it.
//
// Invariant: a known span is exactly the string the parent links spell. A
// span is recorded only when a code is defined as old's string plus a byte
// and old's string was just output by a sound walk (one that the links
// would repeat); the links of a defined code's ancestors cannot change while
// it lives, as each has a child and only childless codes are freed. A code
// that is freed, or defined again, loses or replaces its span.
bool string_copies_enabled = true;
bool clear_scans = false;

// The output window holds the bytes of absolute positions from
// OutputCount - WindowPos on; index 0 of the window is that position.
// The bytes of the window written before stay in place above WindowPos until
// the new window's bytes reach them, so a string of the previous window is
// there too while it lies wholly above WindowPos. nullptr when the output no
// longer holds the length bytes from start.
const std::uint8_t* OutputAt(std::int32_t start, std::int32_t length) {
    const TAwkGlobals& g = AwkGlobals;
    if (!g.OutputWindow) return nullptr;
    const std::int32_t base = g.OutputCount - g.WindowPos;
    if (start >= base) return g.OutputWindow.get() + (start - base);
    const std::int32_t previous = base - kWindowSize;  // where the window written last began
    if (previous < 0 || start < previous) return nullptr;
    const std::int32_t index = start - previous;
    if (index < g.WindowPos || index + length > kWindowSize) return nullptr;
    return g.OutputWindow.get() + index;
}

}  // namespace

void SetUnshrinkStringCopies(bool enabled) { string_copies_enabled = enabled; }
void SetUnshrinkClearScans(bool enabled) { clear_scans = enabled; }

namespace {

inline void Insert(std::uint64_t* set, std::uint32_t code) { set[code >> 6] |= std::uint64_t{1} << (code & 63); }
inline void Erase(std::uint64_t* set, std::uint32_t code) { set[code >> 6] &= ~(std::uint64_t{1} << (code & 63)); }

// The codes 257 to 8191 of a set: word 4 holds 256 to 319, without 256.
constexpr int kFirstWord = kShrinkFirstFreeCode >> 6;
constexpr std::uint64_t kFirstWordCodes = ~std::uint64_t{0} << (kShrinkFirstFreeCode & 63);

}  // namespace

bool UnshrinkSetup(TZipCommon&) {
    FreeUnshrinkTables();
    AwkGlobals.ShrinkTable.reset(new (std::nothrow) ShrinkEntry[kShrinkTableSize]);
    AwkGlobals.ShrinkSets.reset(new (std::nothrow) ShrinkCodeSets);
    AwkGlobals.ShrinkStack.reset(new (std::nothrow) std::uint16_t[kShrinkStackSize]);
    AwkGlobals.ShrinkSpans.reset(new (std::nothrow) ShrinkSpan[kShrinkTableSize]());
    if (!AwkGlobals.ShrinkTable || !AwkGlobals.ShrinkSets || !AwkGlobals.ShrinkStack || !AwkGlobals.ShrinkSpans)
        return false;
    for (std::int32_t code = 0; code < kShrinkTableSize; ++code)
        AwkGlobals.ShrinkTable[code] = {-1, static_cast<std::uint8_t>(code < 256 ? code : 0), 0};
    // Every code from 257 up is free and childless, none in use.
    ShrinkCodeSets& sets = *AwkGlobals.ShrinkSets;
    for (int w = 0; w < ShrinkCodeSets::kWords; ++w) {
        const std::uint64_t codes = w < kFirstWord ? 0 : w == kFirstWord ? kFirstWordCodes : ~std::uint64_t{0};
        sets.Free[w] = codes;
        sets.Childless[w] = codes;
        sets.InUse[w] = 0;
    }
    sets.InUseWords[0] = sets.InUseWords[1] = 0;
    sets.ChildlessCount = kShrinkTableSize - kShrinkFirstFreeCode;
    sets.FreeCursor = kFirstWord;
    AwkGlobals.ShrinkFreeNext = kShrinkFirstFreeCode;
    AwkGlobals.ShrinkStackCount = 0;
    return true;
}

void FreeUnshrinkTables() {
    AwkGlobals.ShrinkTable.reset();
    AwkGlobals.ShrinkSets.reset();
    AwkGlobals.ShrinkStack.reset();
    AwkGlobals.ShrinkSpans.reset();
}

std::int32_t UnshrinkNextFreeCode() {
    if (AwkGlobals.ShrinkFreeNext >= kShrinkTableSize) return -1;
    ShrinkCodeSets& sets = *AwkGlobals.ShrinkSets;
    while (sets.Free[sets.FreeCursor] == 0) ++sets.FreeCursor;  // FreeNext < 8192: one is free
    return sets.FreeCursor * 64 + std::countr_zero(sets.Free[sets.FreeCursor]);
}

std::int32_t UnshrinkAddEntry(std::int32_t parent, std::uint8_t c) {
    const std::int32_t code = UnshrinkNextFreeCode();
    if (code < 0) return -1;  // full until a partial clear
    ShrinkCodeSets& sets = *AwkGlobals.ShrinkSets;
    Erase(sets.Free, static_cast<std::uint32_t>(code));
    Insert(sets.InUse, static_cast<std::uint32_t>(code));
    sets.InUseWords[code >> 12] |= std::uint64_t{1} << ((code >> 6) & 63);
    ++AwkGlobals.ShrinkFreeNext;
    ShrinkEntry& entry = AwkGlobals.ShrinkTable[code];
    entry.Parent = parent;
    entry.LastCharacter = c;
    // parent is always a code read from the stream, 0 to 8191.
    if (AwkGlobals.ShrinkTable[parent].ChildCount++ == 0 && parent >= kShrinkFirstFreeCode) {
        Erase(sets.Childless, static_cast<std::uint32_t>(parent));
        --sets.ChildlessCount;
    }
    return code;
}

void UnshrinkPartialClear() {
    ShrinkEntry* table = AwkGlobals.ShrinkTable.get();
    ShrinkCodeSets& sets = *AwkGlobals.ShrinkSets;
    ShrinkSpan* spans = AwkGlobals.ShrinkSpans.get();
    // The codes freed are those childless now (codes never given out count
    // too), taken before any is freed, so that a code whose last child is
    // freed now is not freed itself. They become the free list, in ascending
    // order, given out lowest first.
    int count = sets.ChildlessCount;
    if (clear_scans) {
        // The plain form: every entry's child count looked at.
        std::fill(sets.Free, sets.Free + ShrinkCodeSets::kWords, std::uint64_t{0});
        count = 0;
        for (std::uint32_t code = kShrinkFirstFreeCode; code < kShrinkTableSize; ++code) {
            if (table[code].ChildCount == 0) {
                Insert(sets.Free, code);
                ++count;
            }
        }
    } else {
        std::copy(sets.Childless, sets.Childless + ShrinkCodeSets::kWords, sets.Free);
    }
    // Of those, only the codes given out since their last clear hold
    // anything: the others are already as a clear leaves them. The words of
    // InUse that hold any are found from InUseWords.
    for (int half = 0; half < 2; ++half) {
        std::uint64_t words = sets.InUseWords[half];
        while (words != 0) {
            const int w = half * 64 + std::countr_zero(words);
            words &= words - 1;
            std::uint64_t freed = sets.Free[w] & sets.InUse[w];
            sets.InUse[w] &= ~freed;
            if (sets.InUse[w] == 0) sets.InUseWords[half] &= ~(std::uint64_t{1} << (w & 63));
            while (freed != 0) {
                const std::uint32_t code = static_cast<std::uint32_t>(w * 64 + std::countr_zero(freed));
                freed &= freed - 1;
                ShrinkEntry& entry = table[code];
                const std::int32_t parent = entry.Parent;
                if (parent != -1 && --table[parent].ChildCount == 0 && parent >= kShrinkFirstFreeCode) {
                    Insert(sets.Childless, static_cast<std::uint32_t>(parent));
                    ++sets.ChildlessCount;
                }
                entry = ShrinkEntry{};
                if (spans) spans[code].Length = 0;
            }
        }
    }
    sets.FreeCursor = kFirstWord;
    AwkGlobals.ShrinkStackCount = 0;
    AwkGlobals.ShrinkFreeNext = static_cast<std::uint16_t>(kShrinkTableSize - count);
}

// Codes are read with the inline reader, which takes up to 16 bits.
static_assert(kShrinkMaxCodeSize <= 16);

void Unshrink(TZipCommon& component) {
    ShrinkEntry* table = AwkGlobals.ShrinkTable.get();
    std::uint16_t* stack = AwkGlobals.ShrinkStack.get();
    std::uint8_t code_size = kShrinkInitialCodeSize;

    std::int32_t old = ReadBitsFast(component, code_size);
    if (old == -1) {
        ReportEntryError(component, kMsgBadBlock);
        return;
    }
    // The first code is taken as a byte without further test.
    std::uint8_t first = static_cast<std::uint8_t>(old);
    PutOutputByte(component, first);

    // The previous code's string as output: where, how long, and whether the
    // links of old would spell it again (a first code above 256 would not).
    std::int32_t old_start = 0, old_length = 1;
    bool old_sound = old < kShrinkFirstFreeCode;
    ShrinkSpan* const spans = AwkGlobals.ShrinkSpans.get();
    const bool copies = string_copies_enabled && spans;

    for (std::int32_t code = ReadBitsFast(component, code_size); code != -1;
         code = ReadBitsFast(component, code_size)) {
        if (code == kShrinkControlCode) {
            const std::int32_t sub = ReadBitsFast(component, code_size);
            if (sub == kWidenCodes && code_size < kShrinkMaxCodeSize) {
                ++code_size;
            } else if (sub == kPartialClear) {
                UnshrinkPartialClear();
                old_sound = false;  // old may have been freed
            } else {
                ReportEntryError(component, kMsgBadBlock);
                return;
            }
            continue;
        }
        if (code >= kShrinkTableSize) {
            ReportEntryError(component, kMsgInvalidCode);
            return;
        }

        const std::int32_t in = code;
        const std::int32_t start = AwkGlobals.OutputCount;
        const bool undefined = code >= kShrinkFirstFreeCode && table[code].Parent == -1;
        std::int32_t length = 0;
        if (copies && code >= kShrinkFirstFreeCode) {
            // The string from where the output holds it: a defined code's
            // span, or for a code not defined old's string and its first byte.
            const std::int32_t from = undefined ? (old_sound ? old_start : -1) : spans[code].Start;
            const std::int32_t n = undefined ? (old_sound ? old_length : 0) : spans[code].Length;
            const std::uint8_t* source = n > 0 ? OutputAt(from, n) : nullptr;
            std::uint8_t* out = source ? OutputRoom(n + 1) : nullptr;
            if (out) {
                // A string of the previous window may lie where this one goes.
                std::memmove(out, source, static_cast<std::size_t>(n));
                if (undefined) out[n] = first;
                length = undefined ? n + 1 : n;
                first = out[0];
                CommitOutput(length);
            }
        }
        if (length == 0) {
            std::uint16_t count = 0;
            if (undefined) {
                // Not defined (yet, or again after a clear): the string being
                // defined, which is old's string plus old's first byte.
                stack[count++] = first;
                code = old;
            }
            while (code >= kShrinkFirstFreeCode) {
                // Full: a string longer than the stack, or parents in a loop.
                if (count > kShrinkStackSize - 1) {
                    FlushOutputWindow(component);
                    ReportEntryError(component, kMsgStackOverflow);
                    return;
                }
                stack[count++] = table[code].LastCharacter;
                code = table[code].Parent;
                // A string whose prefix was freed by a partial clear has no
                // first byte left to reach.
                if (code < 0) {
                    ReportEntryError(component, kMsgInvalidCode);
                    return;
                }
            }
            first = table[code].LastCharacter;
            length = count + 1;
            // The stack is counted in a local (its 16-bit entries could alias
            // the count) and left empty.
            if (std::uint8_t* out = OutputRoom(length)) {
                out[0] = first;
                for (std::uint16_t i = 0; i < count; ++i) out[1 + i] = static_cast<std::uint8_t>(stack[count - 1 - i]);
                CommitOutput(length);
            } else {
                PutOutputByte(component, first);
                while (count > 0) PutOutputByte(component, static_cast<std::uint8_t>(stack[--count]));
            }
        }

        // The new string is old's string plus this string's first byte,
        // which the output holds right after old's string.
        const std::int32_t defined = UnshrinkAddEntry(old, first);
        const bool adds = defined >= 0;
        if (adds && spans) {
            spans[defined] = old_sound ? ShrinkSpan{old_start, static_cast<std::uint16_t>(old_length + 1)}
                                       : ShrinkSpan{0, 0};
        }
        // The links of in spell what was just output unless in is a code
        // still not defined (an undefined code that this step did not define).
        old_sound = in < kShrinkFirstFreeCode || table[in].Parent != -1;
        old_start = start;
        old_length = length;
        old = in;
    }
}

}  // namespace unzip
