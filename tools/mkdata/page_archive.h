// A page archive: a ZIP file holding the one entry "<code>.rtf", deflated and
// enciphered with the traditional PKWARE cipher under the archive password.
// mkdata writes the records itself, so that one source gives the same bytes
// every build: the encryption header comes from a keyed hash of the password
// and the entry, and the entry's time from SOURCE_DATE_EPOCH when it is set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace mkdata {

// The archive's bytes: local header, the enciphered encryption header and
// deflated data, one central-directory header and the end record; no extra
// fields, no comment, no data descriptor. dos_time_date is the MS-DOS time
// (low 16 bits) and date (high 16 bits) of the entry.
std::string PageArchiveBytes(const std::string& entry_name, const std::string& bytes, const std::string& password,
                             std::uint32_t dos_time_date);

// The entry time: SOURCE_DATE_EPOCH (seconds since 1970-01-01 UTC) when it is
// set and not empty, else 2000-01-01 00:00 UTC. A value that is not a decimal
// count of seconds is an error.
std::int64_t EntryTimeFromEnvironment();

// Seconds since 1970 (UTC) in the MS-DOS form, held within 1980..2107.
std::uint32_t DosTimeDate(std::int64_t seconds);

void WritePageArchive(const std::filesystem::path& path, const std::string& entry_name, const std::string& bytes,
                      const std::string& password);

}  // namespace mkdata
