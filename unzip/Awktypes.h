// Enumerations of the archive reader. The order of every enumeration is
// binding: detection tests ranges of TArcType, and the stored form of the
// component keeps ordinals.
#pragma once

#include <cstdint>

namespace unzip {

// Archive kinds. Values 0 to 3 name no archive; the ZIP family is atZIP to
// atZip250Exe (23 to 26).
enum TArcType : std::uint8_t {
    atNA,           // 0
    atUnsupported,  // 1
    atFileOpenErr,  // 2
    atUnknown,      // 3
    atARC,          // 4
    atArcExe,       // 5
    atARJ,          // 6
    atArjExe,       // 7
    atBH,           // 8
    atBHExe,        // 9
    atCAB,          // 10
    atGZip,         // 11
    atHA,           // 12
    atLHA,          // 13
    atLhaExe,       // 14
    atLZH,          // 15
    atLzhExe,       // 16
    atPAK,          // 17
    atPakExe,       // 18
    atRAR,          // 19
    atRarExe,       // 20
    atTAR,          // 21
    atUUE,          // 22
    atZIP,          // 23
    atZipExe,       // 24
    atZip250,       // 25
    atZip250Exe,    // 26
    atZOO,          // 27
};

inline constexpr bool IsZipFamily(TArcType type) { return type >= atZIP && type <= atZip250Exe; }

enum TCpuType : std::uint8_t { cptAuto, cpt80286, cpt80386, cpt80486 };

// Progress is reported every 5, 10, 15, 20 or 25 percent of the compressed size.
enum TProgressNotify : std::uint8_t { Five, Ten, Fifteen, Twenty, TwentyFive };

enum TSetDate : std::uint8_t { sdOrigDate, sdSysDate };

}  // namespace unzip
