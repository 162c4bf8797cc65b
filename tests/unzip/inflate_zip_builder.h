// Test-side helpers for inflate: a writer of raw Deflate streams by hand
// (bits, canonical Huffman codes, fixed and dynamic blocks), a plain model of
// LZ77 copying, and one-entry ZIP archives of a stream, plain or with
// traditional PKWARE encryption (written by tests/support/zip_writer.h). Used
// by the inflate tests, the inflate fuzz target and the inflate benchmark;
// independent of the reader's own code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/zip_writer.h"

namespace inflate_test {

// CRC-32 of the ZIP format, bit by bit from the reflected polynomial.
using test_support::Crc32;

// Bits least significant first, as Deflate packs them.
class BitWriter {
public:
    void Bits(std::uint32_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code: its most significant bit goes first.
    void Code(std::uint32_t code, unsigned length) {
        for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    }
    void AlignToByte() {
        while (used_ != 0) Bit(0);
    }
    void Byte(std::uint8_t b) { Bits(b, 8); }
    std::string Finish() {
        AlignToByte();
        return bytes_;
    }
    std::size_t BitLength() const { return bytes_.size() * 8 - (used_ ? 8 - used_ : 0); }

private:
    void Bit(unsigned bit) {
        if (used_ == 0) bytes_.push_back('\0');
        if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
        used_ = (used_ + 1) % 8;
    }
    std::string bytes_;
    unsigned used_ = 0;
};

// Canonical codes (RFC 1951 section 3.2.2) of a list of code lengths.
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<unsigned>& lengths) {
    unsigned max_length = 0;
    for (unsigned l : lengths) max_length = std::max(max_length, l);
    std::vector<std::uint32_t> count(max_length + 2, 0), next(max_length + 2, 0);
    for (unsigned l : lengths)
        if (l) ++count[l];
    std::uint32_t code = 0;
    for (unsigned bits = 1; bits <= max_length; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t n = 0; n < lengths.size(); ++n)
        if (lengths[n]) codes[n] = next[lengths[n]]++;
    return codes;
}

// One thing a Huffman block sends: a literal, a length/distance pair, the end.
struct Symbol {
    enum Kind { kLiteral, kMatch, kEnd } kind;
    unsigned literal = 0;   // byte, or any literal/length symbol when raw_symbol
    unsigned length = 0;    // 3..258
    unsigned distance = 0;  // 1..32768
    bool raw_symbol = false;      // literal is a literal/length symbol sent as is (286, 287 ...)
    int raw_distance_symbol = -1; // with kMatch: send this distance symbol, no extra bits
};
inline Symbol Lit(unsigned byte) { return {Symbol::kLiteral, byte}; }
inline Symbol Match(unsigned length, unsigned distance) { return {Symbol::kMatch, 0, length, distance}; }
inline Symbol End() { return {Symbol::kEnd}; }
inline Symbol RawLiteralSymbol(unsigned symbol) {
    Symbol s{Symbol::kLiteral, symbol};
    s.raw_symbol = true;
    return s;
}
inline Symbol RawDistanceSymbol(unsigned length, unsigned distance_symbol) {
    Symbol s{Symbol::kMatch, 0, length, 1};
    s.raw_distance_symbol = static_cast<int>(distance_symbol);
    return s;
}

// Length and distance symbols with their extra bits (RFC 1951 section 3.2.5),
// computed from the rules rather than copied from a table.
struct Coded {
    unsigned symbol, extra_bits, extra;
};
inline Coded LengthSymbol(unsigned length) {
    if (length == 258) return {285, 0, 0};
    unsigned base = 3;
    for (unsigned sym = 257; sym < 285; ++sym) {
        const unsigned idx = sym - 257;
        const unsigned extra_bits = idx < 8 ? 0 : idx / 4 - 1;
        if (length < base + (1u << extra_bits)) return {sym, extra_bits, length - base};
        base += 1u << extra_bits;
    }
    return {285, 0, 0};
}
inline Coded DistanceSymbol(unsigned distance) {
    unsigned base = 1;
    for (unsigned sym = 0; sym < 30; ++sym) {
        const unsigned extra_bits = sym < 4 ? 0 : sym / 2 - 1;
        if (distance < base + (1u << extra_bits)) return {sym, extra_bits, distance - base};
        base += 1u << extra_bits;
    }
    return {29, 13, distance - 24577};
}

inline void SendSymbols(BitWriter& out, const std::vector<Symbol>& symbols, const std::vector<unsigned>& lit_lengths,
                        const std::vector<unsigned>& dist_lengths) {
    const auto lit_codes = CanonicalCodes(lit_lengths);
    const auto dist_codes = CanonicalCodes(dist_lengths);
    for (const Symbol& s : symbols) {
        if (s.kind == Symbol::kLiteral) {
            out.Code(lit_codes[s.literal], lit_lengths[s.literal]);
        } else if (s.kind == Symbol::kEnd) {
            out.Code(lit_codes[256], lit_lengths[256]);
        } else {
            const Coded l = LengthSymbol(s.length);
            out.Code(lit_codes[l.symbol], lit_lengths[l.symbol]);
            out.Bits(l.extra, l.extra_bits);
            if (s.raw_distance_symbol >= 0) {
                out.Code(dist_codes[s.raw_distance_symbol], dist_lengths[s.raw_distance_symbol]);
            } else {
                const Coded d = DistanceSymbol(s.distance);
                out.Code(dist_codes[d.symbol], dist_lengths[d.symbol]);
                out.Bits(d.extra, d.extra_bits);
            }
        }
    }
}

inline std::vector<unsigned> FixedLiteralLengths() {
    std::vector<unsigned> l(288);
    for (unsigned i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return l;
}

inline void FixedBlock(BitWriter& out, bool last, const std::vector<Symbol>& symbols) {
    out.Bits(last ? 1 : 0, 1);
    out.Bits(1, 2);
    SendSymbols(out, symbols, FixedLiteralLengths(), std::vector<unsigned>(32, 5));
}

inline void StoredBlock(BitWriter& out, bool last, const std::string& data, bool bad_complement = false) {
    out.Bits(last ? 1 : 0, 1);
    out.Bits(0, 2);
    out.AlignToByte();
    const unsigned len = static_cast<unsigned>(data.size());
    out.Bits(len, 16);
    out.Bits((~len ^ (bad_complement ? 1u : 0u)) & 0xFFFF, 16);
    for (unsigned char c : data) out.Byte(c);
}

// A code-length symbol of a dynamic header, with the extra bits of 16..18.
struct LengthOp {
    unsigned symbol;
    unsigned extra = 0;
};

// The complete code-length code used unless a case brings its own:
// symbols 0..12 four bits long, 13..18 five bits.
inline std::vector<unsigned> DefaultCodeLengthLengths() {
    std::vector<unsigned> l(19);
    for (unsigned i = 0; i < 19; ++i) l[i] = i <= 12 ? 4 : 5;
    return l;
}

inline const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A dynamic block header: counts, the code-length code, then the ops.
inline void DynamicHeader(BitWriter& out, bool last, unsigned nl, unsigned nd, const std::vector<unsigned>& cl_lengths,
                          const std::vector<LengthOp>& ops) {
    out.Bits(last ? 1 : 0, 1);
    out.Bits(2, 2);
    out.Bits(nl - 257, 5);
    out.Bits(nd - 1, 5);
    unsigned nb = 19;
    while (nb > 4 && cl_lengths[kOrder[nb - 1]] == 0) --nb;
    out.Bits(nb - 4, 4);
    for (unsigned j = 0; j < nb; ++j) out.Bits(cl_lengths[kOrder[j]], 3);
    const auto cl_codes = CanonicalCodes(cl_lengths);
    for (const LengthOp& op : ops) {
        out.Code(cl_codes[op.symbol], cl_lengths[op.symbol]);
        if (op.symbol == 16) out.Bits(op.extra, 2);
        if (op.symbol == 17) out.Bits(op.extra, 3);
        if (op.symbol == 18) out.Bits(op.extra, 7);
    }
}

// Every length sent as itself, no repeat codes.
inline std::vector<LengthOp> PlainOps(const std::vector<unsigned>& lit, const std::vector<unsigned>& dist) {
    std::vector<LengthOp> ops;
    for (unsigned l : lit) ops.push_back({l});
    for (unsigned l : dist) ops.push_back({l});
    return ops;
}

inline void DynamicBlock(BitWriter& out, bool last, const std::vector<unsigned>& lit, const std::vector<unsigned>& dist,
                         const std::vector<Symbol>& symbols,
                         const std::vector<unsigned>& cl_lengths = DefaultCodeLengthLengths()) {
    DynamicHeader(out, last, static_cast<unsigned>(lit.size()), static_cast<unsigned>(dist.size()), cl_lengths,
                  PlainOps(lit, dist));
    SendSymbols(out, symbols, lit, dist);
}

// What the symbols decode to, by the plain definition of LZ77 copying.
inline void Expand(std::string& out, const std::vector<Symbol>& symbols) {
    for (const Symbol& s : symbols) {
        if (s.kind == Symbol::kLiteral) out.push_back(static_cast<char>(s.literal));
        if (s.kind == Symbol::kMatch)
            for (unsigned i = 0; i < s.length; ++i) out.push_back(out[out.size() - s.distance]);
    }
}

// --- ZIP archives of one entry ------------------------------------------------

struct EntrySpec {
    std::string name = "entry.bin";
    std::string data;             // the compressed data as stored (before encryption)
    std::uint32_t crc = 0;        // CRC-32 of the uncompressed bytes
    std::uint32_t size = 0;       // uncompressed size
    std::uint16_t method = 8;
    std::string password;         // not empty: traditional encryption
};

// The one entry as stored: the compressed data, encrypted when a password
// is given (the encryption header's check byte is the high byte of the CRC,
// flag bit 3 clear); version 2.0, dated 2025-01-01, the archive attribute set.
inline std::string MakeZip(const EntrySpec& e) {
    test_support::ZipEntryFields fields;
    fields.name = e.name;
    fields.data = e.data;
    fields.method = e.method;
    fields.date = 0x5A21;
    fields.crc = e.crc;
    fields.uncompressed_size = e.size;
    fields.external_attributes = 0x20;
    fields.password = e.password;
    return test_support::OneEntryZip(fields);
}

// A deflated entry of the given raw stream whose uncompressed bytes are data.
inline std::string DeflatedZip(const std::string& stream, const std::string& data, const std::string& password = {},
                               const std::string& name = "entry.bin") {
    EntrySpec e;
    e.name = name;
    e.data = stream;
    e.crc = Crc32(data);
    e.size = static_cast<std::uint32_t>(data.size());
    e.password = password;
    return MakeZip(e);
}

}  // namespace inflate_test
