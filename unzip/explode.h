// Explode: compression method 6 ("imploded") of ZIP.
//
// Format, as the PKWARE application note defines it (every value least
// significant bit first):
//   - two or three Shannon-Fano tree descriptions: the literal tree (only when
//     general-purpose flag bit 2 is set), then the length tree, then the
//     distance tree. A description is a count byte k and k + 1 bytes; byte b
//     gives the next (b >> 4) + 1 symbols, in ascending order, the bit length
//     (b & 15) + 1.
//   - then, until the entry's uncompressed size is reached, a flag bit:
//       1: a literal: a literal-tree symbol, or 8 raw bits without that tree;
//       0: a match: 6 raw low distance bits (7 with the 8K window of flag
//          bit 1) and a distance-tree symbol for the high bits, then a
//          length-tree symbol, followed by 8 raw bits when it is 63; the
//          length is that sum plus 3 with a literal tree, plus 2 without.
//          The match copies from distance + 1 bytes back, byte by byte.
//
// A tree is an array of nodes with two links, followed on a 0 and a 1 bit. A
// link at most the tree's symbol limit is a leaf; a greater one is the index
// of another node; -1 is empty. Symbols are decoded bit by bit.
//
// The trees, the code-length table and the window are reader-wide, in
// AwkGlobals: ExplodeSetup allocates them for one entry and the dispatcher
// frees them with FreeExplodeTables.
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"

namespace unzip {

class TZipCommon;

// The fixed shape of one tree: internal nodes are taken downward from
// FirstFree; the symbol limit is (Root + 1) / 2 - 1.
struct ShannonFanoShape {
    std::int32_t Nodes;
    std::int32_t Root;
    std::int32_t FirstFree;
    std::int32_t SymbolLimit;
};

inline constexpr ShannonFanoShape kLiteralTreeShape{512, 511, 510, 255};
inline constexpr ShannonFanoShape kLengthTreeShape{128, 127, 126, 63};
inline constexpr ShannonFanoShape kDistanceTreeShape{128, 127, 126, 63};

inline constexpr int kCodeLengthTableSize = 256;

// General-purpose flag bits of an imploded entry.
inline constexpr std::uint16_t kImplodeFlag8KWindow = 0x0002;
inline constexpr std::uint16_t kImplodeFlagLiteralTree = 0x0004;

// Reads the flag, allocates the trees (every link -1), the window and the
// code-length table; false when an allocation failed.
bool ExplodeSetup(TZipCommon& component);
// Decodes the whole entry; raises 25292 for a tree description that does not
// make a tree, or a code that leads to an empty link.
void Explode(TZipCommon& component);
// Releases what ExplodeSetup allocated (safe to call after a partial set-up).
void FreeExplodeTables();

// The steps of Explode, for the tests.
void LoadExplodeTrees(TZipCommon& component);
// Sorts entries 0..last of CodeLengthTable by bit length, then symbol.
void SortCodeLengths(int last);
// Inserts one code; raises 25292 when its path meets a leaf or an occupied
// final link, or when the tree has run out of internal nodes.
void AddTreeCode(TZipCommon& component, ShannonFanoNode* tree, std::int32_t& free_node,
                 std::uint8_t symbol, std::uint8_t bit_length, std::uint16_t code,
                 const ShannonFanoShape& shape);
std::uint8_t DecodeTreeSymbol(TZipCommon& component, const ShannonFanoNode* tree,
                              const ShannonFanoShape& shape);

}  // namespace unzip
