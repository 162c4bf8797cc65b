// Stored entries (compression method 0): the entry's data is its bytes. Each
// refill of InputBuffer is handed to the write routine as it stands, without
// passing through OutputWindow, and folded into RunningCrc; where the caller's
// stream can take it in place (entry_io.h, StreamRoom), the refill is read
// straight into the stream, so each byte is copied once, by the read.
#pragma once

namespace unzip {

class TZipCommon;

// Copies the entry's CompressedLeft bytes; raises 25136 when a write is
// refused. Reports progress when the bytes left reach a multiple of
// ProgressStep after a refill (as a rule only at the end: 100). Does not look
// at Cancel.
void CopyStored(TZipCommon& component);

}  // namespace unzip
