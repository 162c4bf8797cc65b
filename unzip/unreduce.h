// Unreduce: entries of compression methods 2 to 5 (reduced, factors 1 to 4).
#pragma once

namespace unzip {

class TZipCommon;

// Allocates the follower sets and the history window; false when an allocation failed.
bool UnreduceSetup(TZipCommon& component);
// Decodes the whole entry.
void Unreduce(TZipCommon& component);
// Releases what UnreduceSetup allocated (safe to call after a partial set-up).
void FreeUnreduceTables();

}  // namespace unzip
