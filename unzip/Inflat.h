// Inflate: entries of compression method 8 (a Deflate stream, RFC 1951).
#pragma once

namespace unzip {

class TZipCommon;

// Decodes the entry's whole Deflate stream into AwkGlobals.OutputWindow.
void Inflate(TZipCommon& component);
// Releases every table recorded in AwkGlobals.HuffmanTableList, empties it
// and forgets the fixed tables.
void FreeHuffmanTables();

}  // namespace unzip
