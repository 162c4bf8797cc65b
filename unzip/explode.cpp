#include "unzip/explode.h"

#include <algorithm>
#include <new>

#include "unzip/AwkMain.h"
#include "unzip/err_msgs.h"
#include "unzip/entry_io.h"
#include "unzip/slide_window.h"

namespace unzip {

namespace {

// A lookup slot: what the bits of its index, taken least significant first,
// do when a symbol is decoded from the root. A leaf reached after n bits
// (the symbol and n), a node still internal after all of them (its index),
// or an empty link on the way (decoded bit by bit, which raises where it
// meets it). The literal tree, whose codes are longest, gets 12 index bits;
// the length and distance trees (64 symbols) 8.
constexpr unsigned kLiteralLookupBits = 12;
constexpr unsigned kOtherLookupBits = 8;
constexpr std::size_t kLiteralLookupSlots = 1u << kLiteralLookupBits;
constexpr std::size_t kOtherLookupSlots = 1u << kOtherLookupBits;
constexpr std::size_t kLookupSlots = kLiteralLookupSlots + 2 * kOtherLookupSlots;
constexpr std::uint32_t kLookupLeaf = 1u << 24;
constexpr std::uint32_t kLookupNode = 1u << 25;
constexpr std::uint32_t kLookupEmpty = 0;

// Fills the slots whose low depth bits are prefix, below node.
void FillLookup(const ShannonFanoNode* tree, const ShannonFanoShape& shape, std::uint32_t* lookup, unsigned bits,
                std::int32_t node, unsigned depth, std::uint32_t prefix) {
    for (std::uint32_t bit = 0; bit < 2; ++bit) {
        const std::int32_t next = tree[node].Link[bit];
        const std::uint32_t code = prefix | bit << depth;
        const unsigned length = depth + 1;
        if (next == -1) continue;  // the slots stay empty
        if (next <= shape.SymbolLimit) {
            const std::uint32_t slot = kLookupLeaf | length << 16 | static_cast<std::uint32_t>(next);
            for (std::uint32_t i = code; i < (1u << bits); i += 1u << length) lookup[i] = slot;
        } else if (length == bits) {
            lookup[code] = kLookupNode | static_cast<std::uint32_t>(next);
        } else {
            FillLookup(tree, shape, lookup, bits, next, length, code);
        }
    }
}

void BuildLookup(const ShannonFanoNode* tree, const ShannonFanoShape& shape, std::uint32_t* lookup, unsigned bits) {
    std::fill(lookup, lookup + (std::size_t{1} << bits), kLookupEmpty);
    FillLookup(tree, shape, lookup, bits, shape.Root, 0, 0);
}

// The lookup of a tree of the entry, when built.
const std::uint32_t* LookupOf(const ShannonFanoNode* tree) {
    const TAwkGlobals& g = AwkGlobals;
    if (!g.ExplodeLookupReady || tree == nullptr) return nullptr;
    if (tree == g.LiteralTree.get()) return g.ExplodeLookup.get();
    if (tree == g.LengthTree.get()) return g.ExplodeLookup.get() + kLiteralLookupSlots;
    if (tree == g.DistanceTree.get()) return g.ExplodeLookup.get() + kLiteralLookupSlots + kOtherLookupSlots;
    return nullptr;
}

std::unique_ptr<ShannonFanoNode[]> NewTree(const ShannonFanoShape& shape) {
    // The node's initialiser makes every link -1.
    return std::unique_ptr<ShannonFanoNode[]>(new (std::nothrow) ShannonFanoNode[shape.Nodes]);
}

// Reads one tree description into CodeLengthTable, gives every entry its code
// and builds the tree from them.
void LoadOneTree(TZipCommon& component, ShannonFanoNode* tree, const ShannonFanoShape& shape) {
    CodeLengthEntry* table = AwkGlobals.CodeLengthTable.get();
    const int symbols = shape.SymbolLimit + 1;

    // A -1 (the data has ended) is taken by its low byte like any other value,
    // so the description stays within its 256 bytes and the lengths within 1..16.
    const int description_bytes = (ReadBits(component, 8) & 0xFF) + 1;
    int n = 0;
    for (int i = 0; i < description_bytes; ++i) {
        const int b = ReadBits(component, 8) & 0xFF;
        const int bit_length = (b & 15) + 1;
        const int repeat = (b >> 4) + 1;
        // More entries than symbols would overrun the table or store leaf
        // values above the symbol limit: refused before anything is written.
        if (n + repeat > symbols) RaiseEntryError(component, kMsgAmbiguousTree);
        for (int r = 0; r < repeat; ++r, ++n) {
            table[n].BitLength = static_cast<std::uint8_t>(bit_length);
            table[n].Symbol = static_cast<std::uint8_t>(n);
            table[n].Code = 0;
        }
    }
    SortCodeLengths(n - 1);

    // Codes from the longest entry down: the entry with the longest length and
    // the highest symbol gets code 0. 16-bit arithmetic; a complete tree wraps
    // to exactly 0 after its shortest code.
    std::uint16_t code = 0, increment = 0;
    std::uint8_t last_length = 0;
    for (int i = n - 1; i >= 0; --i) {
        code = static_cast<std::uint16_t>(code + increment);
        if (table[i].BitLength != last_length) {
            last_length = table[i].BitLength;
            increment = static_cast<std::uint16_t>(1u << (16 - last_length));
        }
        table[i].Code = static_cast<std::uint16_t>(code >> (16 - table[i].BitLength));
    }

    std::int32_t free_node = shape.FirstFree;
    for (int i = n - 1; i >= 0; --i)
        AddTreeCode(component, tree, free_node, table[i].Symbol, table[i].BitLength, table[i].Code,
                    shape);
}

}  // namespace

bool ExplodeSetup(TZipCommon& component) {
    FreeExplodeTables();
    const std::uint16_t flags = component.CentralRecord.Flags;
    AwkGlobals.ExplodeTreeCount = (flags & kImplodeFlagLiteralTree) ? 3 : 2;
    AwkGlobals.MinMatchLength = AwkGlobals.ExplodeTreeCount;
    AwkGlobals.SlideSize = (flags & kImplodeFlag8KWindow) ? 8192 : 4096;
    AwkGlobals.SlidePos = 0;

    if (AwkGlobals.ExplodeTreeCount == 3) AwkGlobals.LiteralTree = NewTree(kLiteralTreeShape);
    AwkGlobals.LengthTree = NewTree(kLengthTreeShape);
    AwkGlobals.DistanceTree = NewTree(kDistanceTreeShape);
    AwkGlobals.CodeLengthTable.reset(new (std::nothrow) CodeLengthEntry[kCodeLengthTableSize]());
    AwkGlobals.ExplodeLookup.reset(new (std::nothrow) std::uint32_t[kLookupSlots]);
    AwkGlobals.ExplodeLookupReady = false;
    const bool window = AllocateSlideWindow();
    return window && AwkGlobals.LengthTree && AwkGlobals.DistanceTree && AwkGlobals.CodeLengthTable &&
           AwkGlobals.ExplodeLookup &&
           (AwkGlobals.ExplodeTreeCount == 2 || AwkGlobals.LiteralTree);
}

void FreeExplodeTables() {
    AwkGlobals.LiteralTree.reset();
    AwkGlobals.LengthTree.reset();
    AwkGlobals.DistanceTree.reset();
    AwkGlobals.CodeLengthTable.reset();
    AwkGlobals.ExplodeLookup.reset();
    AwkGlobals.ExplodeLookupReady = false;
    ReleaseSlideWindow();
}

void LoadExplodeTrees(TZipCommon& component) {
    if (AwkGlobals.ExplodeTreeCount == 3)
        LoadOneTree(component, AwkGlobals.LiteralTree.get(), kLiteralTreeShape);
    LoadOneTree(component, AwkGlobals.LengthTree.get(), kLengthTreeShape);
    LoadOneTree(component, AwkGlobals.DistanceTree.get(), kDistanceTreeShape);
}

void SortCodeLengths(int last) {
    // Ascending bit length, then symbol. Every symbol occurs once, so the
    // order is total and any sort gives what the exchange sort of the format
    // gives; the table has at most 256 entries.
    if (last < 1) return;
    CodeLengthEntry* table = AwkGlobals.CodeLengthTable.get();
    std::sort(table, table + last + 1, [](const CodeLengthEntry& a, const CodeLengthEntry& b) {
        return a.BitLength != b.BitLength ? a.BitLength < b.BitLength : a.Symbol < b.Symbol;
    });
}

void AddTreeCode(TZipCommon& component, ShannonFanoNode* tree, std::int32_t& free_node,
                 std::uint8_t symbol, std::uint8_t bit_length, std::uint16_t code,
                 const ShannonFanoShape& shape) {
    std::int32_t node = shape.Root;
    for (int p = bit_length - 1; p >= 1; --p) {
        // A leaf on the path: the codes are not prefix-free, or the internal
        // nodes ran out and the counter has reached the symbol range.
        if (node <= shape.SymbolLimit) RaiseEntryError(component, kMsgAmbiguousTree);
        std::int32_t& link = tree[node].Link[(code >> p) & 1];
        if (link == -1) link = free_node--;
        node = link;
    }
    // The same test before the final link: a node taken from the counter
    // after the internal nodes ran out lies in the symbol range, and a leaf
    // stored in it would be read back as that node's number.
    if (node <= shape.SymbolLimit) RaiseEntryError(component, kMsgAmbiguousTree);
    std::int32_t& last = tree[node].Link[code & 1];
    if (last != -1) RaiseEntryError(component, kMsgAmbiguousTree);
    last = symbol;
}

std::uint8_t DecodeTreeSymbol(TZipCommon& component, const ShannonFanoNode* tree,
                              const ShannonFanoShape& shape) {
    // Every stored link is -1, a symbol, or a node index in (symbol limit,
    // root]: AddTreeCode never leaves a counter value at or below the limit
    // in a tree it accepts.
    TAwkGlobals& g = AwkGlobals;
    std::int32_t node = shape.Root;
    // Several bits at once where they can be had without a byte an observer
    // sees; the bits a leaf took, or all of them on the way to an inner node,
    // are taken as the walk below would take them one at a time.
    std::uint32_t bits;
    const unsigned width = tree == g.LiteralTree.get() ? kLiteralLookupBits : kOtherLookupBits;
    if (const std::uint32_t* lookup = LookupOf(tree); lookup != nullptr && PeekBits(component, width, bits)) {
        const std::uint32_t slot = lookup[bits];
        if (slot & kLookupLeaf) {
            SkipBits(component, (slot >> 16) & 0xFF);
            return static_cast<std::uint8_t>(slot & 0xFFFF);
        }
        if (slot & kLookupNode) {
            SkipBits(component, width);
            node = static_cast<std::int32_t>(slot & 0xFFFF);
        }
    }
    while (node > shape.SymbolLimit) {
        // The bits of the current byte but its last, from locals: taking
        // them is ReadBits(1) without a fetch. The last bit, the first byte
        // and the end of the data go through ReadBits itself.
        if (!g.NeedFirstByte && g.LastByteRead != -1 && g.BitsLeft > 1) {
            std::uint8_t byte = g.BitByte;
            std::uint8_t left = g.BitsLeft;
            do {
                node = tree[node].Link[byte & 1];
                byte = static_cast<std::uint8_t>(byte >> 1);
                --left;
            } while (node > shape.SymbolLimit && left > 1);
            g.BitByte = byte;
            g.BitsLeft = left;
        } else {
            node = tree[node].Link[ReadBits(component, 1) & 1];
        }
        if (node == -1) RaiseEntryError(component, kMsgAmbiguousTree);
    }
    return static_cast<std::uint8_t>(node);
}

void Explode(TZipCommon& component) {
    LoadExplodeTrees(component);
    TAwkGlobals& g = AwkGlobals;
    if (g.ExplodeTreeCount == 3)
        BuildLookup(g.LiteralTree.get(), kLiteralTreeShape, g.ExplodeLookup.get(), kLiteralLookupBits);
    BuildLookup(g.LengthTree.get(), kLengthTreeShape, g.ExplodeLookup.get() + kLiteralLookupSlots, kOtherLookupBits);
    BuildLookup(g.DistanceTree.get(), kDistanceTreeShape,
                g.ExplodeLookup.get() + kLiteralLookupSlots + kOtherLookupSlots, kOtherLookupBits);
    g.ExplodeLookupReady = true;
    ResetSlideWindow();

    // The uncompressed size (offset 24 of the central record), compared signed.
    const std::int32_t size = static_cast<std::int32_t>(component.CentralRecord.UncompressedSize);
    const bool literal_tree = AwkGlobals.ExplodeTreeCount == 3;
    const bool window_8k = AwkGlobals.SlideSize == 8192;

    do {
        if (AwkGlobals.LastByteRead == -1) {
            // The data has ended: from here every ReadBits gives -1 and reads
            // nothing, so every flag bit is 1 and every symbol is the literal
            // all-ones bits decode to (or the same tree error at once). The
            // rest of the entry is that byte over and over.
            const std::uint8_t literal =
                literal_tree ? DecodeTreeSymbol(component, AwkGlobals.LiteralTree.get(), kLiteralTreeShape) : 0xFF;
            // At least the one of this pass, as the size is tested after it.
            FillSlideBytes(component, literal, std::max(1, size - AwkGlobals.OutputCount));
            break;
        }
        if (ReadBitsFast(component, 1) & 0xFF) {
            const std::uint8_t literal =
                literal_tree ? DecodeTreeSymbol(component, AwkGlobals.LiteralTree.get(), kLiteralTreeShape)
                             : static_cast<std::uint8_t>(ReadBitsFast(component, 8) & 0xFF);
            PutSlideByte(component, literal);
        } else {
            // Raw low bits, then the tree's high bits; a -1 for the raw bits
            // sets every bit, and the mask keeps the distance in the window.
            std::int32_t distance;
            if (window_8k) {
                const std::int32_t low = ReadBitsFast(component, 7);
                const std::int32_t high = DecodeTreeSymbol(component, AwkGlobals.DistanceTree.get(), kDistanceTreeShape);
                distance = ((high << 7) | low) & 8191;
            } else {
                const std::int32_t low = ReadBitsFast(component, 6);
                const std::int32_t high = DecodeTreeSymbol(component, AwkGlobals.DistanceTree.get(), kDistanceTreeShape);
                distance = ((high << 6) | low) & 4095;
            }
            std::uint16_t length = DecodeTreeSymbol(component, AwkGlobals.LengthTree.get(), kLengthTreeShape);
            if (length == 63) length = static_cast<std::uint16_t>(length + ReadBitsFast(component, 8));
            length = static_cast<std::uint16_t>(length + AwkGlobals.MinMatchLength);

            std::int32_t source = AwkGlobals.SlidePos - distance - 1;
            if (source < 0) source += AwkGlobals.SlideSize;
            CopySlideBytes(component, source, length);
        }
    } while (AwkGlobals.OutputCount < size);

    ReportEntryProgress(100);
}

}  // namespace unzip
