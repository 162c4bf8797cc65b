/*
 * Writes a ZIP file with a single deflated, enciphered entry through libarchive. WritePageArchive
 * goes in the order the library needs: format, options and password, then the file, the entry
 * header, the data and the closing steps. A failed step goes to one lambda, which throws the
 * library's message with the file and step named, and the two deleters free the handles on a throw
 * too.
 */
#include "tools/mkdata/page_archive.h"

#include "tools/mkdata/mkdata_error.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace mkdata {
namespace {

// A fixed modification time keeps the archives of one source byte for byte
// the same from build to build: 2000-01-01 00:00 UTC.
constexpr time_t kEntryTime = 946684800;

struct ArchiveCloser {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryCloser {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

}  // namespace

void WritePageArchive(const std::filesystem::path& path, const std::string& entry_name, const std::string& bytes,
                      const std::string& password) {
    std::unique_ptr<archive, ArchiveCloser> zip(archive_write_new());
    auto fail = [&](const char* step) {
        const char* why = archive_error_string(zip.get());
        throw MkdataError(path.string() + ": cannot write the page archive (" + step + ": " +
                          (why ? why : "unknown error") + ")");
    };
    // Tested apart from the later steps, since fail asks the handle for its error text.
    if (!zip) throw MkdataError(path.string() + ": out of memory");
    if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK) fail("zip format");
    // Deflate and the traditional cipher: what the program's reader decodes.
    if (archive_write_set_options(zip.get(), "zip:compression=deflate,zip:encryption=zipcrypt") != ARCHIVE_OK)
        fail("options");
    if (archive_write_set_passphrase(zip.get(), password.c_str()) != ARCHIVE_OK) fail("password");
    if (archive_write_open_filename(zip.get(), path.c_str()) != ARCHIVE_OK) fail("open");

    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), entry_name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry.get(), kEntryTime, 0);
    if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK) fail("entry header");
    // archive_write_data returns the count of bytes taken or a negative code, so only the full
    // count is success.
    if (!bytes.empty() && archive_write_data(zip.get(), bytes.data(), bytes.size()) !=
                              static_cast<la_ssize_t>(bytes.size()))
        fail("entry data");
    if (archive_write_finish_entry(zip.get()) != ARCHIVE_OK) fail("entry end");
    // Closing writes the ZIP's central directory; left to the deleter, a failure here would go
    // unreported.
    if (archive_write_close(zip.get()) != ARCHIVE_OK) fail("close");
}

}  // namespace mkdata
