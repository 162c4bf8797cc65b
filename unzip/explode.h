// Explode: entries of compression method 6 (imploded).
#pragma once

namespace unzip {

class TZipCommon;

// Allocates the trees and tables of one entry; false when an allocation failed.
bool ExplodeSetup(TZipCommon& component);
// Decodes the whole entry.
void Explode(TZipCommon& component);
// Releases what ExplodeSetup allocated (safe to call after a partial set-up).
void FreeExplodeTables();

}  // namespace unzip
