// zipcat: runs archive detection and ExtractToStream exactly as the page
// viewer does and writes the stream to standard output.
//
//   zipcat [-P PASSWORD]... [--password-file FILE] [--events] [--max-size BYTES] ARCHIVE [ENTRY]
//   zipcat --kind ARCHIVE
//
// Errors go to standard error as "zipcat: NAME: TEXT (CODE)"; --events also
// prints every event fired, one line each on standard error, starting with
// the event's name. Passwords are never echoed. Exit status: 0 when an entry
// was delivered and passed its CRC check, 1 when nothing matched or anything
// was reported, 2 for a wrong call.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/codepage.h"
#include "platform/memory_stream.h"
#include "platform/shown_text.h"
#include "platform/size_text.h"
#include "unzip/AwkGbls.h"
#include "unzip/UnZIP.h"
#include "unzip/detect.h"
#include "unzip/err_msgs.h"
#include "unzip/file_helpers.h"
#include "unzip/file_spec_match.h"

namespace {

// The page viewer's limit is 64 MB; a command-line tool may need more.
constexpr std::size_t kDefaultMaxSize = std::size_t{1} << 30;  // 1 GiB
// What the page viewer's component is loaded with.
constexpr std::int32_t kCommentBufferSize = 2000;

constexpr int kExitDelivered = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: zipcat [-P PASSWORD]... [--password-file FILE] [--events] [--max-size BYTES] ARCHIVE [ENTRY]\n"
    "       zipcat --kind ARCHIVE\n";

// The answer to --help: the calls, every option and the exit status.
void PrintHelp(std::ostream& out) {
    out << kUsage
        << "\n"
           "Extracts one entry of an archive to standard output with the dictionary's own\n"
           "archive reader, exactly as the page view does (detection, the ZIP walk, the\n"
           "passwords, the CRC check). Without ENTRY the first entry matching *.* is taken.\n"
           "\n"
           "options:\n"
           "  -P PASSWORD           try PASSWORD on encrypted entries (may be repeated)\n"
           "  --password-file FILE  try every line of FILE (at most 4 MiB) as a password\n"
           "  --events              print every event the reader fires to standard error\n"
           "  --max-size BYTES      refuse an entry larger than BYTES (default 1 GiB)\n"
           "  --kind ARCHIVE        print the detected kind, its start and the\n"
           "                        self-extractor offset, separated by tabs\n"
           "  --help                this text\n"
           "\n"
           "Errors go to standard error as \"zipcat: ARCHIVE: TEXT (CODE)\", or for a\n"
           "failure of one entry \"zipcat: ARCHIVE: ENTRY: TEXT (CODE)\".\n"
           "exit status: 0 an entry was delivered and passed its CRC check, 1 nothing\n"
           "matched or a failure was reported, 2 a wrong call\n";
}

int Usage(const std::string& problem) {
    std::cerr << "zipcat: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// The password list is a side file like any other: a regular file of at
// most this size (a million passwords of a few bytes), read without waiting.
constexpr std::size_t kMaxPasswordFileBytes = 4u << 20;  // 4 MiB

// A name of the reader's own (code page 1251, "\" separators: an entry's
// stored name) for the terminal.
std::string ShownEntryName(const std::string& reader_text) {
    return platform::ShownText(platform::Cp1251ToUtf8(unzip::SystemPath(reader_text)));
}

// The archive's path is the system's bytes, given on the command line: it is
// shown as those bytes (escaped where they are not UTF-8), never converted
// from 1251. The reader reports it whole, as its name part, or as the folder
// in front of an entry's OutputName, in its own form (ToBackslashes, which
// keeps every length); the rest of an OutputName is the entry's stored path.
std::string archive_system_path;
// The archive's path as the command line gave it: what messages show.
std::string archive_as_given;

std::string Shown(const std::string& reader_name) {
    const std::string archive = unzip::ToBackslashes(archive_system_path);
    const std::size_t folder = unzip::PathPart(archive).size();
    if (!archive.empty() && reader_name == archive) return platform::ShownText(archive_system_path);
    if (!archive.empty() && reader_name == unzip::NamePart(archive))
        return platform::ShownText(std::string_view(archive_system_path).substr(folder));
    if (folder > 0 && reader_name.compare(0, folder, archive, 0, folder) == 0)
        return platform::ShownText(std::string_view(archive_system_path).substr(0, folder)) +
               ShownEntryName(reader_name.substr(folder));
    return ShownEntryName(reader_name);
}

// The stored name of the entry under way (as OnBegin gives it), or empty
// before the walk has reached one.
std::string current_entry;

// Every message names the archive as given on the command line, then, for a
// failure of one entry, that entry's stored name: "zipcat: ARCHIVE: ENTRY:
// TEXT (CODE)". The reader's own FN is the archive, the name part of the
// entry's output path, or that whole path, which names no real file.
void PrintError(const std::string& name, const std::string& text, std::int32_t code) {
    std::cerr << "zipcat: " << platform::ShownText(archive_as_given) << ": ";
    if (!name.empty() && name != unzip::ToBackslashes(archive_system_path))
        std::cerr << ShownEntryName(current_entry.empty() ? unzip::NamePart(name) : current_entry) << ": ";
    std::cerr << text << " (" << code << ")\n";
}

// Says why the stream refused a write (25136): the entry does not fit in the
// bound, --max-size's or the default, or, well below it, memory ran short.
// The largest write is one refill or one window of 32768 bytes.
void PrintBound(const std::string& archive, std::size_t bound, bool given, std::size_t delivered) {
    std::cerr << "zipcat: " << platform::ShownText(archive) << ": ";
    if (!current_entry.empty()) std::cerr << ShownEntryName(current_entry) << ": ";
    if (delivered + 32768 > bound) {
        std::cerr << "the entry is larger than " << (given ? "the bound of --max-size, " : "the default bound, ")
                  << bound << " bytes; the first " << delivered << " bytes were written"
                  << (given ? "" : " (--max-size BYTES sets another bound)") << "\n";
    } else {
        std::cerr << "not enough memory for the entry; the first " << delivered << " bytes were written\n";
    }
}

struct Options {
    bool kind = false;
    bool events = false;
    std::size_t max_size = kDefaultMaxSize;
    bool max_size_given = false;
    std::vector<std::string> passwords;
    std::string archive;
    std::string entry;
    bool have_entry = false;
};

// Returns an exit status for a wrong call, or nothing when the options are sound.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-P") {
            if (!has_value) return Usage("-P needs a password");
            options.passwords.push_back(argv[++i]);
        } else if (arg == "--password-file") {
            if (!has_value) return Usage("--password-file needs a file");
            const std::string path = argv[++i];
            std::string text;
            try {
                text = platform::ReadWholeFile(path, kMaxPasswordFileBytes);
            } catch (const platform::EInOutError& error) {
                std::cerr << "zipcat: " << platform::ShownText(path) << ": cannot read the password file ("
                          << platform::ReadFailureText(error.ErrorCode(), kMaxPasswordFileBytes) << ")\n";
                return kExitUsage;
            }
            // One password a line; a line end may be LF or CR LF; a last line
            // without its end counts, an end at the very end adds no line.
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                options.passwords.push_back(std::move(line));
                start = end + 1;
            }
        } else if (arg == "--events") {
            options.events = true;
        } else if (arg == "--max-size") {
            if (!has_value) return Usage("--max-size needs a number of bytes");
            const auto size = platform::ParseSize(argv[++i]);
            if (!size) return Usage("--max-size needs a number of bytes");
            options.max_size = *size;
            options.max_size_given = true;
        } else if (arg == "--kind") {
            options.kind = true;
        } else if (arg == "--help" || arg == "-h") {
            PrintHelp(std::cout);
            return kExitDelivered;
        } else {
            return Usage("unknown option " + arg);
        }
    }
    if (options.kind) {
        if (positional.size() != 1 || options.events || !options.passwords.empty())
            return Usage("--kind takes one archive and nothing else");
    } else if (positional.empty() || positional.size() > 2) {
        return Usage("name one archive and at most one entry");
    }
    // The archive is a path: the system's bytes, passed on unchanged whatever
    // the folder names hold, and made full, as the page viewer's are (so that
    // OutputName, which the reader forms from the archive's folder, names a
    // real place). The entry is a name stored inside the archive, which the
    // reader compares as code page 1251 text, as the dictionary's are.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(positional[0], error);
    options.archive = error ? positional[0] : full.string();
    archive_system_path = options.archive;
    archive_as_given = positional[0];
    if (positional.size() == 2) {
        const auto entry = platform::Utf8ToCp1251(positional[1]);
        if (!entry) {
            std::cerr << "zipcat: " << platform::ShownText(positional[1])
                      << ": the entry name cannot be written in code page 1251\n";
            return kExitFailed;
        }
        if (entry->size() > unzip::kMaxFileSpecLength) {
            std::cerr << "zipcat: the entry name is " << entry->size() << " bytes long; a ZIP archive stores names of at most "
                      << unzip::kMaxFileSpecLength << " bytes\n";
            return kExitUsage;
        }
        options.entry = *entry;
        options.have_entry = true;
    }
    return std::nullopt;
}

// Assigning ArchiveFile runs detection, which raises for a failed read
// (EInOutError) or close (E_RAISE, after OnError).
bool AssignArchive(unzip::TUnZIP& component, const std::string& archive) {
    try {
        component.SetArchiveFile(archive);
        return true;
    } catch (const unzip::E_RAISE&) {
        return false;  // OnError has printed it
    } catch (const std::exception& error) {
        std::cerr << "zipcat: " << platform::ShownText(archive_as_given) << ": " << platform::ShownText(error.what())
                  << "\n";
        return false;
    }
}

int Kind(const Options& options) {
    unzip::TUnZIP component;
    component.SetZipCmntBufSize(kCommentBufferSize);
    component.SetOnError([](unzip::TZipCommon&, const std::string& FN, const std::string&, const std::string&,
                            std::int32_t ECode) { PrintError(FN, unzip::MessageText(ECode), ECode); });
    if (!AssignArchive(component, options.archive)) return kExitFailed;
    std::string name(unzip::ArcTypeDisplayName(component.ArcType()));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::cout << name << '\t' << component.ArcStartPos << '\t' << unzip::AwkGlobals.SfxBaseOffset << '\n';
    return kExitDelivered;
}

int Extract(const Options& options) {
    unzip::TUnZIP component;
    component.SetFileSpec("*.*");
    component.SetZipCmntBufSize(kCommentBufferSize);
    component.SetCpuType(unzip::cptAuto);
    component.SetPasswords(options.passwords);

    bool reported = false;
    bool begun = false;
    bool crc_passed = false;
    bool password_declined = false;
    // A write refused at the bound: said once, and the entry is then not
    // reported as failing its CRC (its bytes were cut, not damaged).
    bool bound_reached = false;
    const platform::MemoryStream* delivered = nullptr;
    const bool events = options.events;
    auto event = [events](const std::string& line) {
        if (events) std::cerr << line << '\n';
    };

    component.SetOnError([&](unzip::TZipCommon&, const std::string& FN, const std::string&, const std::string&,
                             std::int32_t ECode) {
        reported = true;
        event("OnError\t" + Shown(FN) + '\t' + std::to_string(ECode));
        PrintError(FN, unzip::MessageText(ECode), ECode);
        if (ECode == unzip::kMsgWriteError && delivered != nullptr && !bound_reached) {
            bound_reached = true;
            PrintBound(archive_as_given, options.max_size, options.max_size_given, delivered->Size());
        }
    });
    component.SetOnBegin([&](unzip::TZipCommon&, const std::string& FN, std::int32_t RecNum, bool&) {
        begun = true;
        current_entry = FN;
        event("OnBegin\t" + Shown(FN) + '\t' + std::to_string(RecNum));
    });
    // A handler that declines: the reader then reports 26522 "Password failed"
    // instead of failing silently. The password is never shown.
    component.SetOnGetPassword([&](unzip::TZipCommon&, const std::string& FN, std::string&, bool& TryAgain) {
        event("OnGetPassword\t" + Shown(FN));
        password_declined = true;
        TryAgain = false;
    });
    // With OnEnd assigned the reader leaves the CRC verdict to the handler;
    // zipcat reports a mismatch where the reader would (not for an entry no
    // password opened), in the reader's own words.
    component.SetOnEnd([&](unzip::TZipCommon& sender, const std::string& FN, bool CRC_PASS) {
        event("OnEnd\t" + Shown(FN) + '\t' + (CRC_PASS ? "pass" : "fail"));
        crc_passed = CRC_PASS;
        if (!CRC_PASS && !password_declined && !bound_reached) {
            reported = true;
            PrintError(unzip::NamePart(sender.OutputName), unzip::MessageText(unzip::kMsgCrcFailed),
                       unzip::kMsgCrcFailed);
        }
    });
    if (events) {
        component.SetOnActivate([&](unzip::TZipCommon&) { event("OnActivate"); });
        component.SetOnDeactivate([&](unzip::TZipCommon&) { event("OnDeactivate"); });
        component.SetOnProgress([&](unzip::TZipCommon&, const std::string& FN, std::uint8_t Progress) {
            event("OnProgress\t" + Shown(FN) + '\t' + std::to_string(Progress));
        });
        component.SetOnElapsedTime([&](unzip::TZipCommon&, float ElapsedTime) {
            event("OnElapsedTime\t" + std::to_string(ElapsedTime));
        });
    }

    if (!AssignArchive(component, options.archive)) return kExitFailed;

    platform::MemoryStream stream(options.max_size);
    delivered = &stream;
    try {
        component.ExtractToStream(options.have_entry ? options.entry : std::string(), &stream);
    } catch (const std::exception& error) {
        std::cerr << "zipcat: " << platform::ShownText(archive_as_given) << ": " << platform::ShownText(error.what())
                  << "\n";
        return kExitFailed;
    }
    // Whatever the reader delivered, complete or not, as the page viewer would show it.
    if (stream.Size() > 0 && std::fwrite(stream.Data(), 1, stream.Size(), stdout) != stream.Size()) {
        std::cerr << "zipcat: standard output: write failed\n";
        return kExitFailed;
    }
    if (std::fflush(stdout) != 0) {
        std::cerr << "zipcat: standard output: write failed\n";
        return kExitFailed;
    }
    if (!begun) {
        if (reported) return kExitFailed;
        std::cerr << "zipcat: " << platform::ShownText(archive_as_given) << ": no entry matches "
                  << ShownEntryName(options.have_entry ? options.entry : std::string("*.*")) << "\n";
        return kExitFailed;
    }
    return !reported && crc_passed ? kExitDelivered : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options;
        if (const auto status = ParseOptions(argc, argv, options)) return *status;
        return options.kind ? Kind(options) : Extract(options);
    } catch (const std::bad_alloc&) {
        // Every input has its bound; this is the machine running short.
        std::cerr << "zipcat: not enough memory for this archive\n";
        return kExitFailed;
    } catch (const std::exception& error) {
        std::cerr << "zipcat: " << platform::ShownText(error.what()) << "\n";
        return kExitFailed;
    }
}
