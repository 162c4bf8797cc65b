#include "unzip/stored.h"

#include <algorithm>

#include "unzip/AwkGbls.h"
#include "unzip/AwkMain.h"
#include "unzip/crc32.h"
#include "unzip/entry_io.h"
#include "unzip/err_msgs.h"

namespace unzip {

void CopyStored(TZipCommon& component) {
    TAwkGlobals& g = AwkGlobals;
    const auto size = static_cast<std::int32_t>(component.CentralRecord.CompressedSize);
    while (component.CompressedLeft > 0) {
        // Where the caller's stream can take the refill in place, the archive
        // is read straight into it: the write is then only its verdict.
        const std::int32_t want = std::min(component.CompressedLeft, kWindowSize);
        std::uint8_t* const room = StreamRoom(want);
        if (room != nullptr) {
            RefillInputInto(component, room);
        } else {
            RefillInput(component);
        }
        if (g.InputCount <= 0) {
            component.CompressedLeft = 0;
        } else {
            g.InputPos = static_cast<std::uint16_t>(g.InputCount);  // the whole refill is taken
            if (room != nullptr) {
                StreamWritten(g.InputCount);
                UpdateCrc32(room, g.InputCount, g.RunningCrc);
            } else {
                if (!WriteOutputBlock(g.InputBuffer.get(), g.InputCount)) RaiseEntryError(component, kMsgWriteError);
                UpdateCrc32(g.InputBuffer.get(), g.InputCount, g.RunningCrc);
            }
            component.CompressedLeft -= g.InputCount;
        }
        // The progress rule of the byte source, tested once per refill.
        if (component.ProgressStep != 0 && component.CompressedLeft % component.ProgressStep == 0) {
            ComputePercent(size - component.CompressedLeft, size);
            ReportEntryProgress(g.ProgressPercent);
        }
    }
}

}  // namespace unzip
