// Archive-kind detection, the PE string-resource reader and the wildcard
// test on arbitrary bytes.
//
// Input: one control byte, then the file. Control bits 0-1 pick the file's
// extension (none, ".exe", ".tar", ".uue"), bit 2 ZipCmntBufSize (never
// assigned, so 0, or 2000 as the main window sets it).
//
// The seeds in tests/fuzz/corpus/detect/ are archives made by zip, tar,
// uuencode, arj, lha, gcab, gzip and mingw-w64 (an executable naming its
// attached ZIP in string resource 1), an MS-DOS image with a ZIP at its end,
// one found through its end record, each behind its control byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/pe_resources.h"
#include "unzip/AwkMain.h"
#include "unzip/detect.h"
#include "unzip/file_helpers.h"
#include "unzip/file_spec_match.h"

namespace {

// One scratch folder per process; the file inside is rewritten for each input.
const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/detect-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::uint8_t* file_bytes = data + 1;
    const std::size_t file_size = size - 1;

    static const char* const kExtensions[] = {"", ".exe", ".tar", ".uue"};
    const std::string path = ScratchFolder() + "/input" + kExtensions[control & 3];
    WriteScratch(path, file_bytes, file_size);

    unzip::TZipCommon component;
    if (control & 4) component.SetZipCmntBufSize(2000);
    component.FArchiveFile = unzip::ToBackslashes(path);
    try {
        unzip::DetectArcType(component);
    } catch (const std::exception&) {
        // A failed read or close is reported by exception; nothing else may leave.
    }
    if (component.ArchiveHandle.IsOpen()) std::abort();
    if (component.FArcType > unzip::atZOO) std::abort();
    std::remove(path.c_str());

    const std::string_view image(reinterpret_cast<const char*>(file_bytes), file_size);
    platform::PeStringResources resources;
    if (resources.Open(image)) {
        for (std::uint32_t id = 0; id < 20; ++id) {
            const auto text = resources.LoadString(id, 5);
            if (text && (text->empty() || text->size() > 5)) std::abort();
        }
    }

    // The wildcard test: name and pattern split at the first NUL. The
    // pattern is the caller's own entry name, so it is kept short; names
    // are kept to 256 bytes for speed (file_spec_match_test covers 65535).
    const std::size_t split = image.find('\0');
    if (split != std::string_view::npos && split <= 256 && file_size - split - 1 <= 32)
        (void)unzip::MatchFileSpec(image.substr(0, split), image.substr(split + 1));
    return 0;
}
