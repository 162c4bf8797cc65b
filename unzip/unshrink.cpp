#include "unzip/unshrink.h"

#include <new>

#include "unzip/AwkGbls.h"
#include "unzip/err_msgs.h"
#include "unzip/legacy_io.h"
#include "unzip/pipeline.h"

namespace unzip {

namespace {

constexpr std::int32_t kWidenCodes = 1;
constexpr std::int32_t kPartialClear = 2;

}  // namespace

bool UnshrinkSetup(TZipCommon&) {
    FreeUnshrinkTables();
    AwkGlobals.ShrinkTable.reset(new (std::nothrow) ShrinkEntry[kShrinkTableSize]);
    AwkGlobals.ShrinkFreeList.reset(new (std::nothrow) std::uint16_t[kShrinkFreeListSize]);
    AwkGlobals.ShrinkStack.reset(new (std::nothrow) std::uint16_t[kShrinkStackSize]);
    if (!AwkGlobals.ShrinkTable || !AwkGlobals.ShrinkFreeList || !AwkGlobals.ShrinkStack) return false;
    for (std::int32_t code = 0; code < kShrinkTableSize; ++code)
        AwkGlobals.ShrinkTable[code] = {-1, static_cast<std::uint8_t>(code < 256 ? code : 0), 0};
    for (std::uint16_t slot = 0; slot < kShrinkFreeListSize; ++slot)
        AwkGlobals.ShrinkFreeList[slot] = static_cast<std::uint16_t>(slot + kShrinkFirstFreeCode);
    AwkGlobals.ShrinkFreeNext = kShrinkFirstFreeCode;
    AwkGlobals.ShrinkStackCount = 0;
    return true;
}

void FreeUnshrinkTables() {
    AwkGlobals.ShrinkTable.reset();
    AwkGlobals.ShrinkFreeList.reset();
    AwkGlobals.ShrinkStack.reset();
}

void UnshrinkAddEntry(std::int32_t parent, std::uint8_t c) {
    if (AwkGlobals.ShrinkFreeNext >= kShrinkTableSize) return;  // full until a partial clear
    const std::uint16_t code = AwkGlobals.ShrinkFreeList[AwkGlobals.ShrinkFreeNext - kShrinkFirstFreeCode];
    ++AwkGlobals.ShrinkFreeNext;
    ShrinkEntry& entry = AwkGlobals.ShrinkTable[code];
    entry.Parent = parent;
    entry.LastCharacter = c;
    // parent is always a code read from the stream, 0 to 8191.
    ++AwkGlobals.ShrinkTable[parent].ChildCount;
}

void UnshrinkPartialClear() {
    ShrinkEntry* table = AwkGlobals.ShrinkTable.get();
    std::uint16_t* stack = AwkGlobals.ShrinkStack.get();
    std::uint16_t* free_list = AwkGlobals.ShrinkFreeList.get();
    // Collect the childless codes first (codes never given out count too),
    // so that a code whose last child is freed now is not freed itself. The
    // counts live in locals while the 16-bit stores could alias them.
    std::uint16_t count = 0;
    for (std::uint16_t code = kShrinkFirstFreeCode; code < kShrinkTableSize; ++code)
        if (table[code].ChildCount == 0) stack[count++] = code;
    // Popped highest first, so the freed codes fill the top of the free list
    // in ascending order and the lowest is given out first.
    std::uint16_t next = kShrinkTableSize;
    while (count > 0) {
        const std::uint16_t code = stack[--count];
        ShrinkEntry& entry = table[code];
        if (entry.Parent != -1) --table[entry.Parent].ChildCount;
        entry = ShrinkEntry{};
        --next;
        free_list[next - kShrinkFirstFreeCode] = code;
    }
    AwkGlobals.ShrinkStackCount = 0;
    AwkGlobals.ShrinkFreeNext = next;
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

    // A string is expanded last byte first onto the stack, then output from
    // its first byte. The stack is counted in a local while in use (its
    // 16-bit entries could alias the count) and left empty.
    const auto overflow = [&component] {
        FlushOutputWindow(component);
        ReportEntryError(component, kMsgStackOverflow);
    };

    for (std::int32_t code = ReadBitsFast(component, code_size); code != -1;
         code = ReadBitsFast(component, code_size)) {
        if (code == kShrinkControlCode) {
            const std::int32_t sub = ReadBitsFast(component, code_size);
            if (sub == kWidenCodes && code_size < kShrinkMaxCodeSize) {
                ++code_size;
            } else if (sub == kPartialClear) {
                UnshrinkPartialClear();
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
        std::uint16_t count = 0;
        if (code >= kShrinkFirstFreeCode && table[code].Parent == -1) {
            // Not defined (yet, or again after a clear): the string being
            // defined, which is old's string plus old's first byte.
            stack[count++] = first;
            code = old;
        }
        while (code >= kShrinkFirstFreeCode) {
            // Full: a string longer than the stack, or parents in a loop.
            if (count > kShrinkStackSize - 1) {
                overflow();
                return;
            }
            stack[count++] = table[code].LastCharacter;
            code = table[code].Parent;
            // A string whose prefix was freed by a partial clear has no first
            // byte left to reach.
            if (code < 0) {
                ReportEntryError(component, kMsgInvalidCode);
                return;
            }
        }
        first = table[code].LastCharacter;
        if (std::uint8_t* out = OutputRoom(count + 1)) {
            out[0] = first;
            for (std::uint16_t i = 0; i < count; ++i) out[1 + i] = static_cast<std::uint8_t>(stack[count - 1 - i]);
            CommitOutput(count + 1);
        } else {
            PutOutputByte(component, first);
            while (count > 0) PutOutputByte(component, static_cast<std::uint8_t>(stack[--count]));
        }
        AwkGlobals.ShrinkStackCount = 0;
        UnshrinkAddEntry(old, first);
        old = in;
    }
}

}  // namespace unzip
