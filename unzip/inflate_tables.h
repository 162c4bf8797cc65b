// Decoding tables of inflate: the constant tables of the Deflate format
// (RFC 1951 sections 3.2.5 and 3.2.7) and BuildHuffmanTable, which turns a
// list of code lengths into a first-level look-up table with sub-tables for
// the longer codes.
//
// A table of j index bits is an array of 2^j HuffmanEntry slots (AwkGbls.h),
// indexed by the next j bits of the stream, least significant bit first. A
// slot's Op says what it is:
//   0..13  a length or distance code with that many extra bits, base in Value
//   15     end of block
//   16     literal, the byte in Value
//   17..32 link: Next is a sub-table indexed by Op - 16 further bits
//   99     invalid code
// and Bits is the number of bits the slot accounts for (for a link, the index
// width of the table that holds it).
#pragma once

#include <cstdint>

#include "unzip/AwkGbls.h"

namespace unzip {

class TZipCommon;

// Extra-bits value of a symbol that must never occur (literal/length symbols
// 286 and 287, distance symbols 30 and 31): such slots get Op 99.
inline constexpr std::uint8_t kInvalidOp = 99;
inline constexpr std::uint8_t kEndOfBlockOp = 15;
inline constexpr std::uint8_t kLiteralOp = 16;

// Literal/length symbols 257..287: base length and number of extra bits.
extern const std::uint16_t LengthBase[31];
extern const std::uint8_t LengthExtraBits[31];
// Distance symbols 0..31: base distance and number of extra bits.
extern const std::uint16_t DistanceBase[32];
extern const std::uint8_t DistanceExtraBits[32];
// Order in which a dynamic block sends the lengths of the code-length code.
extern const std::uint8_t CodeLengthOrder[19];
// BitMask[n] = 2^n - 1 for n = 0..16.
extern const std::uint32_t BitMask[17];

// Builds the decoding table of n symbols with the given code lengths (0..16,
// 0 = unused) and records every table it allocates in
// AwkGlobals.HuffmanTableList. Symbols below s are literals (Op 16) or, from
// 256 up, the end-of-block code (Op 15); a symbol v >= s takes
// Op = extras[v - s] and Value = bases[v - s].
//
// width comes in as the wanted first-level index width and goes out as the
// width actually used (at least the shortest, at most the longest code
// length; less when the end-of-block code must end at a table boundary).
//
// Returns 0 for a complete code (or no code at all, table = nullptr, width 0,
// or a single code of length 1), 1 for an incomplete code (built; the unused
// codes decode as Op 99), 2 for an over-subscribed code (nothing built).
// Raises 25253 "Out of memory" when a table cannot be allocated.
int BuildHuffmanTable(TZipCommon& component, const std::uint16_t* lengths, std::uint32_t n, std::uint32_t s,
                      const std::uint16_t* bases, const std::uint8_t* extras, HuffmanEntry*& table,
                      std::int32_t& width);

// What BuildHuffmanTable would return for these lengths (0, 1 or 2), with
// nothing built: so a block can be judged when it begins and its tables
// built only when they are used.
int CheckCodeLengths(const std::uint16_t* lengths, std::uint32_t n);

// --- the fast loop's tables -------------------------------------------------
//
// The fast loop of Inflat.cpp decodes with tables of its own, built from the
// same code lengths once the tables above have accepted them: one 32-bit entry
// per slot that carries everything one look-up needs,
//
//   bits  0..5   bits to take for the symbol: the code's length plus, for a
//                length or distance, its extra bits (for a sub-table link: the
//                first level's index width)
//   bit   7      a length led by a literal (below)
//   bits  8..11  the code's length (for a link: the sub-table's index width)
//   bits 12..15  flags: literal, sub-table link, end of block, invalid
//   bits 16..31  the literal byte, the base distance, or the index of the
//                sub-table's first slot in the same array; for a length:
//                bits 16..23 the base length less 3, bits 24..31 the leading
//                literal
//
// so that a length's extra bits are (bits & mask(bits to take)) >> length.
//
// In a literal/length table, a first-level slot whose literal code is
// followed, within the first level's index bits, by the whole code of a length
// holds both: the length slot with the literal in bits 24..31, bit 7 set, and
// as the code's length and the bits to take those of both codes together
// (the length's extra bits follow the two codes).
// Sub-table slots hold the code's whole length (the first level's bits
// included), so a code is looked up without taking any bits first. Invalid
// slots (unused codes of an incomplete code, literal/length symbols 286 and
// 287, distance symbols 30 and 31) send the loop back to the careful way.
inline constexpr std::uint32_t kFastLiteral = 1u << 12;
inline constexpr std::uint32_t kFastSubTable = 1u << 13;
inline constexpr std::uint32_t kFastEndOfBlock = 1u << 14;
inline constexpr std::uint32_t kFastInvalid = 1u << 15;
inline constexpr std::uint32_t kFastLeadingLiteral = 1u << 7;

inline constexpr unsigned kFastLiteralBits = 12;   // first-level index width, literal/length
inline constexpr unsigned kFastDistanceBits = 8;   // first-level index width, distance
// Table sizes. A first level of 2^w slots, and at most one sub-table per code
// longer than w bits (288 literal/length codes, 32 distance codes), each of
// at most 2^(15 - w) slots, since no Deflate code is longer than 15 bits:
//   2^12 + 288 * 2^3 = 6400,   2^8 + 32 * 2^7 = 4352.
// The fixed codes (at most 9 and 5 bits) need their first levels only.
inline constexpr std::size_t kFastLiteralSlots = (1u << kFastLiteralBits) + 288 * (1u << (15 - kFastLiteralBits));
inline constexpr std::size_t kFastDistanceSlots = (1u << kFastDistanceBits) + 32 * (1u << (15 - kFastDistanceBits));
inline constexpr std::size_t kFastFixedLiteralSlots = 1u << kFastLiteralBits;
inline constexpr std::size_t kFastFixedDistanceSlots = 1u << kFastDistanceBits;

// Builds the fast table of n symbols (lengths 0..15) into table, which has
// room for slots entries, with first-level width bits. Symbols as for
// BuildHuffmanTable (below s: literals, 256 the end of block; from s on,
// bases and extras, an extras value of 99 meaning invalid).
void BuildFastTable(const std::uint16_t* lengths, std::uint32_t n, std::uint32_t s, const std::uint16_t* bases,
                    const std::uint8_t* extras, unsigned bits, std::uint32_t* table, std::size_t slots);

}  // namespace unzip
