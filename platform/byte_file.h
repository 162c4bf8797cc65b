// A read-only file of bytes: open by name, seek, position, size, block read,
// close. Failures raise EInOutError carrying the system's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

class EInOutError : public std::runtime_error {
public:
    EInOutError(int error_code, const std::string& message)
        : std::runtime_error(message), error_code_(error_code) {}
    int ErrorCode() const { return error_code_; }

private:
    int error_code_;
};

// The system's text for an error number ("No such file or directory").
std::string SystemErrorText(int error_code);

class ByteFile {
public:
    ByteFile() = default;
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& other) noexcept;
    ByteFile& operator=(ByteFile&& other) noexcept;

    // Opens an existing regular file for reading; raises EInOutError (a folder
    // in place of the file is refused with EISDIR, a FIFO, socket or device
    // with EINVAL, without waiting for a FIFO's writer).
    void Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    std::int64_t Size() const;
    std::int64_t Position() const;
    void Seek(std::int64_t position);
    // Reads up to count bytes; returns the number read, 0 at the end of file.
    std::size_t Read(void* buffer, std::size_t count);

    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Reads a whole file; raises EInOutError. A file of more than max_bytes is
// refused with EFBIG before it fills the memory.
std::string ReadWholeFile(const std::string& path, std::size_t max_bytes = SIZE_MAX);

// ReadWholeFile for a file of one kind, a user is to read about: a failure
// raises EInOutError with the same error number and the text "<path>: <why>"
// (ReadFailureText), so that a FIFO, a device, a folder or a file beyond
// max_bytes is refused at once with words, never waited on or read into memory.
std::string ReadBoundedFile(const std::string& path, std::size_t max_bytes);

// Why a whole-file read of the error number failed, in the words a user
// reads after the file's name: "a folder, not a file", "not a regular file
// (a FIFO, a device or a socket)", "larger than 4 MiB" (for EFBIG, with
// max_bytes), otherwise the system's text.
std::string ReadFailureText(int error_code, std::size_t max_bytes);
// max_bytes for showing: "4 MiB" when it is a whole number of MiB, else "N bytes".
std::string ByteCountText(std::size_t bytes);

// Fault injection for tests: when a hook is installed, every ByteFile
// operation asks it first. The hook returns 0 to let the operation run, or an
// error number to make it fail with EInOutError as the system would. For a
// read, count comes in as the number of bytes asked for and the hook may lower
// it, so that the read comes up short (0 reads as the end of the file).
// Nothing outside tests installs a hook; with none installed the operations
// run untouched.
enum class ByteFileOp { kOpen, kSize, kPosition, kSeek, kRead };
using ByteFileHook = std::function<int(ByteFileOp op, const std::string& path, std::size_t& count)>;
// Installs hook (an empty one removes it) and returns the hook it replaces.
ByteFileHook SetByteFileHook(ByteFileHook hook);

}  // namespace platform
