// ExtractToStream of one stored 64 MB entry against floors made here from the
// same bytes:
//   encrypted: the archive's entry data read in 32 KiB blocks, deciphered by a
//     plain loop of the traditional cipher and summed by zlib's crc32 into a
//     preallocated buffer. Target: ExtractToStream within 1.3x.
//   plain: the entry's bytes, already in memory, copied into a preallocated
//     buffer and summed by the CRC-32 the reader uses (its fastest form here).
//     Target: ExtractToStream (into a stream emptied between iterations, its
//     buffer kept, as the floor's is) within 1.2x.
//
// Run: build/bench/unzip_stored_bench (needs Info-ZIP zip to make the archives).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "unzip/Awktypes.h"
#include "unzip/UnZIP.h"
#include "unzip/crc32.h"

namespace {

namespace fs = std::filesystem;

// 64 MiB, 67,108,864 bytes. The page is generated at this size, and both benchmarks count
// throughput by it, so their rates compare directly.
constexpr std::size_t kEntrySize = 64u << 20;
const char* const kPassword = "73064918250462839157";

struct Archive {
    fs::path dir;
    fs::path path;
    fs::path plain_path;  // the same entry, stored without encryption
    std::string bytes;    // the entry's bytes
    bool ok = false;
    std::uint64_t data_offset = 0;  // first byte of the encryption header
    std::uint32_t crc = 0;
};

const Archive& TheArchive() {
    static const Archive archive = [] {
        Archive a;
        a.dir = fs::temp_directory_path() / ("unzip-stored-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(a.dir);
        {
            std::mt19937 random(7);
            std::vector<char> bytes(kEntrySize);
            for (auto& b : bytes) b = static_cast<char>(random());
            std::ofstream(a.dir / "page.rtf", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            a.bytes.assign(bytes.begin(), bytes.end());
        }
        const std::string command = "cd '" + a.dir.string() + "' && zip -q -0 -P " + kPassword +
                                    " page.cd page.rtf && zip -q -0 plain.cd page.rtf";
        if (std::system(command.c_str()) != 0) return a;
        a.path = a.dir / "page.cd";
        a.plain_path = a.dir / "plain.cd";
        std::ifstream in(a.path, std::ios::binary);
        std::uint8_t header[unzip::LocalRecord::kSize];
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto local = unzip::LocalRecord::FromBytes(header);
        a.data_offset = unzip::LocalRecord::kSize + local.NameLength + local.ExtraLength;
        a.ok = true;
        return a;
    }();
    return archive;
}

void BM_ExtractToStream(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    unzip::TUnZIP component;
    component.SetPasswords({kPassword});
    bool passed = false;
    component.SetOnEnd([&passed](unzip::TZipCommon&, const std::string&, bool crc_pass) { passed = crc_pass; });
    for (auto _ : state) {
        // Setting the archive and building a fresh stream are inside the timed loop, so their cost
        // counts towards the result.
        component.SetArchiveFile(archive.path.string());
        platform::MemoryStream stream;
        component.ExtractToStream("page.rtf", &stream);
        benchmark::DoNotOptimize(stream.Data());
        if (!passed || stream.Size() != kEntrySize) state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

// The traditional cipher written plainly, as any reader of the format would.
struct Keys {
    std::uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    const z_crc_t* table = get_crc_table();
    // The order matters: k1 takes the low byte of the new k0, and k2 the top byte of the new k1.
    // The argument is the plain byte, never the enciphered one.
    void Update(std::uint8_t c) {
        k0 = table[(k0 ^ c) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    std::uint8_t Stream() const {
        // Only the low 16 bits are kept, so the product fits in 32 bits. With the starting k2, t
        // is 0x7892, the product ends in 0xABD6 and the stream byte is 0xAB.
        const std::uint32_t t = (k2 & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
};

void BM_FloorDecryptAndZlibCrc(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    // Both buffers are allocated outside the loop, so the floor pays for no allocation of them.
    std::vector<std::uint8_t> out(kEntrySize);
    std::vector<std::uint8_t> block(32768);
    for (auto _ : state) {
        std::FILE* file = std::fopen(archive.path.string().c_str(), "rb");
        std::fseek(file, static_cast<long>(archive.data_offset), SEEK_SET);
        Keys keys;
        // The keys change with every byte, so each iteration starts from new ones and feeds them
        // the password first.
        for (const char c : std::string(kPassword)) keys.Update(static_cast<std::uint8_t>(c));
        std::uint8_t header[12];
        if (std::fread(header, 1, 12, file) != 12) state.SkipWithError("short read");
        // The 12 deciphered header bytes are not used themselves, but they must pass through the
        // keys or all the data after them would decipher wrongly.
        for (auto& b : header) {
            b ^= keys.Stream();
            keys.Update(b);
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        std::size_t done = 0;
        while (done < kEntrySize) {
            // The cap stops the last read at the end of the entry, before the central directory.
            // Full reads make 2048 blocks.
            const std::size_t got = std::fread(block.data(), 1, std::min(block.size(), kEntrySize - done), file);
            if (got == 0) break;
            for (std::size_t i = 0; i < got; ++i) {
                // Stream() does not advance the keys, so it is called once per byte, before
                // Update() takes the plain result.
                const auto plain = static_cast<std::uint8_t>(block[i] ^ keys.Stream());
                block[i] = plain;
                keys.Update(plain);
            }
            std::copy(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got), out.begin() + static_cast<std::ptrdiff_t>(done));
            crc = crc32(crc, block.data(), static_cast<uInt>(got));
            done += got;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

void BM_ExtractPlainToStream(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    unzip::TUnZIP component;
    bool passed = false;
    component.SetOnEnd([&passed](unzip::TZipCommon&, const std::string&, bool crc_pass) { passed = crc_pass; });
    platform::MemoryStream stream;
    for (auto _ : state) {
        component.SetArchiveFile(archive.plain_path.string());
        stream.Empty();
        component.ExtractToStream("page.rtf", &stream);
        benchmark::DoNotOptimize(stream.Data());
        if (!passed || stream.Size() != kEntrySize) state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

void BM_FloorCopyAndCrc(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    std::vector<std::uint8_t> out(kEntrySize);
    for (auto _ : state) {
        std::memcpy(out.data(), archive.bytes.data(), kEntrySize);
        std::uint32_t crc = 0xFFFFFFFF;
        unzip::UpdateCrc32(out.data(), static_cast<std::int32_t>(kEntrySize), crc);
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

// The entry's data read from the archive with read(2) in blocks of block
// bytes straight into out, each block summed into crc unless crc is null;
// the bytes read.
std::size_t ReadEntry(const Archive& archive, std::vector<std::uint8_t>& out, std::size_t block, std::uint32_t* crc) {
    const int fd = ::open(archive.plain_path.c_str(), O_RDONLY);
    std::size_t done = 0;
    if (fd >= 0 && ::lseek(fd, static_cast<off_t>(archive.data_offset), SEEK_SET) >= 0) {
        while (done < kEntrySize) {
            const ssize_t got = ::read(fd, out.data() + done, std::min(block, kEntrySize - done));
            if (got <= 0) break;
            if (crc != nullptr) unzip::UpdateCrc32(out.data() + done, static_cast<std::int32_t>(got), *crc);
            done += static_cast<std::size_t>(got);
        }
    }
    if (fd >= 0) ::close(fd);
    return done;
}

// What reading the entry costs at least: its data read from the archive with
// read(2) in 32 KiB blocks straight into a preallocated buffer, and summed.
// The difference between this and the copy above is the system's copy out of
// the page cache.
void BM_FloorReadAndCrc(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    std::vector<std::uint8_t> out(kEntrySize);
    for (auto _ : state) {
        std::uint32_t crc = 0xFFFFFFFF;
        if (ReadEntry(archive, out, 32768, &crc) != kEntrySize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

// The system's copy alone: the entry's data read with read(2) in 1 MiB blocks
// straight into a preallocated buffer, nothing summed. Where this passes 1.2x
// the copy and CRC above, no reader of a file by read(2) can meet that mark.
void BM_FloorReadOnly(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    std::vector<std::uint8_t> out(kEntrySize);
    for (auto _ : state) {
        if (ReadEntry(archive, out, std::size_t{1} << 20, nullptr) != kEntrySize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

// The other way to the bytes: the archive mapped (the pages faulted in as
// they are read), the entry copied out of the mapping and summed. The reader
// does not map archives (a file cut short under a mapping raises SIGBUS);
// this says what mapping would give.
void BM_FloorMapCopyAndCrc(benchmark::State& state) {
    const Archive& archive = TheArchive();
    if (!archive.ok) {
        state.SkipWithError("zip could not make the archive");
        return;
    }
    std::vector<std::uint8_t> out(kEntrySize);
    const std::size_t mapped = static_cast<std::size_t>(archive.data_offset) + kEntrySize;
    for (auto _ : state) {
        const int fd = ::open(archive.plain_path.c_str(), O_RDONLY);
        void* view = fd >= 0 ? ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        std::uint32_t crc = 0xFFFFFFFF;
        if (view != MAP_FAILED) {
            std::memcpy(out.data(), static_cast<const std::uint8_t*>(view) + archive.data_offset, kEntrySize);
            unzip::UpdateCrc32(out.data(), static_cast<std::int32_t>(kEntrySize), crc);
            ::munmap(view, mapped);
        } else {
            state.SkipWithError("mmap failed");
        }
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}

BENCHMARK(BM_ExtractToStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorDecryptAndZlibCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExtractPlainToStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorCopyAndCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorReadAndCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorReadOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorMapCopyAndCrc)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    // The error_code overload reports a failed removal without throwing. If a filter kept both
    // benchmarks from running, this call itself builds the archive and then removes it.
    fs::remove_all(TheArchive().dir, error);
    return 0;
}
