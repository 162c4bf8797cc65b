// Unshrink: entries of compression method 1 (shrunk, dynamic LZW).
#pragma once

namespace unzip {

class TZipCommon;

// Allocates the code table, free list and stack; false when an allocation failed.
bool UnshrinkSetup(TZipCommon& component);
// Decodes the whole entry; problems are reported, not raised.
void Unshrink(TZipCommon& component);
// Releases what UnshrinkSetup allocated (safe to call after a partial set-up).
void FreeUnshrinkTables();

}  // namespace unzip
