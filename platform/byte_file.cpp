/*
 * Reads regular files through POSIX descriptors and turns each failed system call into an
 * EInOutError with the error number and path. Open must succeed before the other operations, which
 * work on the descriptor and on the path remembered for messages. They first go through Consult,
 * where an installed test hook can fail the call or shorten a read. The whole-file readers at the
 * end loop over Read and enforce a size limit, and ReadBoundedFile rewords their failures for a
 * user.
 */
#include "platform/byte_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

[[noreturn]] void Fail(int error_code, const std::string& path) {
    throw EInOutError(error_code, SystemErrorText(error_code) + ": " + path);
}

// A function-local static is built on first use, so the hook exists even if a file is opened while
// other globals are still being initialised.
ByteFileHook& Hook() {
    static ByteFileHook hook;
    return hook;
}

// Asks the test hook, if any, about one operation; raises the error it names.
void Consult(ByteFileOp op, const std::string& path, std::size_t& count) {
    const ByteFileHook& hook = Hook();
    if (!hook) return;
    const std::size_t asked = count;
    if (const int error_code = hook(op, path, count)) Fail(error_code, path);
    // A hook may only lower the count: a larger value would let Read write past the caller's
    // buffer.
    if (count > asked) count = asked;
}

void Consult(ByteFileOp op, const std::string& path) {
    std::size_t none = 0;
    Consult(op, path, none);
}

}  // namespace

// Handing back the previous hook lets a test restore it afterwards.
ByteFileHook SetByteFileHook(ByteFileHook hook) { return std::exchange(Hook(), std::move(hook)); }

std::string SystemErrorText(int error_code) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(error_code, buffer, sizeof buffer);
    return text;
}

ByteFile::~ByteFile() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void ByteFile::Open(const std::string& path) {
    // The old file is closed first, so a failed Open leaves the object closed rather than on the
    // earlier file.
    Close();
    Consult(ByteFileOp::kOpen, path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) Fail(errno, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // errno is saved because close may overwrite it before the error is raised.
        const int error_code = errno;
        ::close(fd);
        Fail(error_code, path);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        Fail(EISDIR, path);
    }
    // Only a regular file has an end: a FIFO, socket or device in its place
    // could block a read for ever or never run dry. (The open itself does not
    // wait for a FIFO's writer: O_NONBLOCK.)
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(EINVAL, path);
    }
    // The members are set only after the checks above have passed; until then the descriptor is
    // local, and each failing branch closes it itself.
    fd_ = fd;
    path_ = path;
}

void ByteFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::int64_t ByteFile::Size() const {
    Consult(ByteFileOp::kSize, path_);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) Fail(errno, path_);
    return info.st_size;
}

std::int64_t ByteFile::Position() const {
    Consult(ByteFileOp::kPosition, path_);
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) Fail(errno, path_);
    return position;
}

void ByteFile::Seek(std::int64_t position) {
    Consult(ByteFileOp::kSeek, path_);
    if (position < 0) Fail(EINVAL, path_);
    if (::lseek(fd_, position, SEEK_SET) < 0) Fail(errno, path_);
}

std::size_t ByteFile::Read(void* buffer, std::size_t count) {
    Consult(ByteFileOp::kRead, path_, count);
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read call may return less than asked, so the loop goes on until count is met or the file
    // ends; a call interrupted by a signal is repeated. A result below count therefore means the
    // end of the file, or a count lowered by the hook.
    while (done < count) {
        const ssize_t got = ::read(fd_, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail(errno, path_);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string ReadWholeFile(const std::string& path, std::size_t max_bytes) {
    ByteFile file;
    file.Open(path);
    const std::int64_t size = file.Size();
    if (static_cast<std::uint64_t>(size) > max_bytes) Fail(EFBIG, path);
    std::string bytes;
    // One allocation of the file's size, not a doubling string's twice that.
    bytes.reserve(static_cast<std::size_t>(size));
    char block[65536];
    // The loop trusts the end of the file, not the reported size, which serves only for the early
    // refusal and the reservation.
    for (;;) {
        const std::size_t got = file.Read(block, sizeof block);
        // bytes never exceeds max_bytes, so this subtraction cannot wrap, whereas adding got to
        // the size could overflow with the default limit of SIZE_MAX.
        if (got == 0) break;
        // The file may grow while it is read.
        if (got > max_bytes - bytes.size()) Fail(EFBIG, path);
        bytes.append(block, got);
    }
    return bytes;
}

std::string ReadBoundedFile(const std::string& path, std::size_t max_bytes) {
    try {
        return ReadWholeFile(path, max_bytes);
    } catch (const EInOutError& error) {
        throw EInOutError(error.ErrorCode(), path + ": " + ReadFailureText(error.ErrorCode(), max_bytes));
    }
}

std::string ByteCountText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // 4194304 gives "4 MiB"; 1572864 is one and a half MiB and stays "1572864 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string ReadFailureText(int error_code, std::size_t max_bytes) {
    switch (error_code) {
    case EISDIR: return "a folder, not a file";
    case EINVAL: return "not a regular file (a FIFO, a device or a socket)";
    case EFBIG: return "larger than " + ByteCountText(max_bytes);
    default: return SystemErrorText(error_code);
    }
}

}  // namespace platform
