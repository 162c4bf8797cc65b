/*
 * Moves an entry's data unchanged from the input buffer to the output, one refill per turn, with
 * CompressedLeft both ending the loop and timing the progress reports.
 */
#include "unzip/stored.h"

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
        RefillInput(component);
        if (g.InputCount <= 0) {
            // Input that runs dry early ends the loop here without raising; the progress test
            // below still passes, since 0 is a multiple of every step.
            component.CompressedLeft = 0;
        } else {
            g.InputPos = static_cast<std::uint16_t>(g.InputCount);  // the whole refill is taken
            if (!WriteOutputBlock(g.InputBuffer.get(), g.InputCount)) RaiseEntryError(component, kMsgWriteError);
            // Comes after the write, so a refused block raises before it can enter the CRC.
            UpdateCrc32(g.InputBuffer.get(), g.InputCount, g.RunningCrc);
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
