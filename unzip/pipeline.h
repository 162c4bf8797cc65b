// The decoding pipeline: DecodeEntry sets up the reader-wide decode state for
// one entry, dispatches on its compression method and leaves in RunningCrc
// the CRC-32 register over every byte written.
//
//   method 0       stored.h      CopyStored
//   method 1       unshrink.h    UnshrinkSetup, Unshrink
//   methods 2..5   unreduce.h    UnreduceSetup, Unreduce
//   method 6       explode.h     ExplodeSetup, Explode
//   method 8       Inflat.h      Inflate
//   any other      25301 "Unsupported compression method"
//
// The decoders read and write through the entry's input and output
// (entry_io.h); the CRC-32 is crc32.h.
#pragma once

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"

namespace unzip {

class TZipCommon;

// Decodes the current entry: ArchiveHandle is positioned at its first byte of
// compressed data (after the encryption header, whose check has run) and
// CentralRecord holds its method, sizes and CRC. For an encrypted entry the
// compressed size of CentralRecord is lowered by 12 first. Every exception of
// the decoder is absorbed; only a failing final flush (25136) leaves.
void DecodeEntry(TZipCommon& component, bool encrypted);

// The decode state of one entry, as DecodeEntry sets it up before it
// dispatches: both buffers and an empty HuffmanTableList allocated, RunningCrc
// all ones, the counters at 0, the compressed size of CentralRecord lowered by
// 12 for an encrypted entry, CompressedLeft and ProgressStep set. Released
// when the scope ends. DecodeEntry uses it; decoder tests use it to drive a
// decoder or the entry's input and output directly.
class EntryDecodeScope {
public:
    EntryDecodeScope(TZipCommon& component, bool encrypted);
    ~EntryDecodeScope();
    EntryDecodeScope(const EntryDecodeScope&) = delete;
    EntryDecodeScope& operator=(const EntryDecodeScope&) = delete;
};

}  // namespace unzip
