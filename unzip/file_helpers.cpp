#include "unzip/file_helpers.h"

#include <array>
#include <exception>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "unzip/err_msgs.h"

namespace unzip {

std::string ToBackslashes(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

std::string AppendBackslash(std::string_view path) {
    std::string result(path);
    if (!result.empty() && result.back() != '\\') result.push_back('\\');
    return result;
}

std::string OemToAnsiPath(std::string_view stored_name) {
    if (stored_name.empty()) return {};
    return ToBackslashes(platform::Cp866ToCp1251(stored_name));
}

std::string ExtensionPart(std::string_view path) {
    const std::size_t last = path.find_last_of("\\/:");
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// ---------------------------------------------------------------------------
// MatchFileSpec
//
// The comparison is recursive: at a "*" it tries every rest of the other text
// against the rest after the star, and each try is the whole routine again,
// dot rules included, applied to the two remainders. Done naively that is
// exponential in the number of stars, so the remainders are described
// without copying and every pair already decided is remembered.
//
// Every text the recursion meets is a piece of one of the two original texts
// (after ToBackslashes), possibly with final dots removed, possibly followed
// by a short tail that the ".*" rule appended: "", "*", ".*" or "*.*" (a
// suffix of an appended ".*" is "*" or "", and "*" may get ".*" appended in
// turn; a text is extended only while it holds no ".", so no longer tail
// arises, and removing a final "." never touches a tail, which ends in "*").
namespace {

constexpr std::array<std::string_view, 4> kTails = {"", "*", ".*", "*.*"};

int TailIndex(std::string_view tail) {
    for (std::size_t i = 0; i < kTails.size(); ++i)
        if (kTails[i] == tail) return static_cast<int>(i);
    return -1;  // unreachable, see above
}

unsigned char FoldCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// One original text with the counts that answer "holds a ." and "holds .*"
// for any piece of it in constant time.
struct BaseText {
    std::string text;
    std::vector<std::uint32_t> dots_before;      // dots in text[0, p)
    std::vector<std::uint32_t> dot_stars_before;  // p' < p with text[p'] = '.', text[p'+1] = '*'

    explicit BaseText(std::string value) : text(std::move(value)) {
        dots_before.assign(text.size() + 1, 0);
        dot_stars_before.assign(text.size() + 1, 0);
        for (std::size_t p = 0; p < text.size(); ++p) {
            dots_before[p + 1] = dots_before[p] + (text[p] == '.');
            const bool pair = text[p] == '.' && p + 1 < text.size() && text[p + 1] == '*';
            dot_stars_before[p + 1] = dot_stars_before[p] + pair;
        }
    }
};

// base.text[start, end) followed by kTails[tail].
struct Piece {
    const BaseText* base;
    std::uint32_t start;
    std::uint32_t end;
    std::uint8_t tail;

    std::string_view Tail() const { return kTails[tail]; }
    std::size_t Size() const { return (end - start) + Tail().size(); }
    char At(std::size_t i) const {
        const std::size_t body = end - start;
        return i < body ? base->text[start + i] : Tail()[i - body];
    }
    bool HasDot() const {
        return base->dots_before[end] != base->dots_before[start] ||
               Tail().find('.') != std::string_view::npos;
    }
    bool HasDotStar() const {
        // A tail other than "" and ".*" follows an empty body, so no pair
        // straddles the body and the tail. Pairs inside the body start at
        // start .. end-2.
        if (end - start >= 2 && base->dot_stars_before[end - 1] != base->dot_stars_before[start])
            return true;
        return Tail().find(".*") != std::string_view::npos;
    }
    // The rest from character i on.
    Piece From(std::size_t i) const {
        const std::size_t body = end - start;
        if (i <= body) return {base, static_cast<std::uint32_t>(start + i), end, tail};
        return {base, end, end, static_cast<std::uint8_t>(TailIndex(Tail().substr(i - body)))};
    }
    void DropLast() {  // the last character is a "." of the body
        if (Tail().empty()) --end;
    }
    void AppendDotStar() {  // only while the piece holds no ".", so the tail is "" or "*"
        tail = static_cast<std::uint8_t>(TailIndex(std::string(Tail()) + ".*"));
    }
};

struct PairKey {
    std::uint32_t a_start, a_end, b_start, b_end;
    std::uint8_t a_tail, b_tail;
    bool operator==(const PairKey&) const = default;
};

struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        std::uint64_t h = k.a_start;
        h = h * 1000003u ^ k.a_end;
        h = h * 1000003u ^ k.b_start;
        h = h * 1000003u ^ k.b_end;
        h = h * 1000003u ^ (static_cast<std::uint64_t>(k.a_tail) << 8 | k.b_tail);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

class Matcher {
public:
    bool Match(Piece a, Piece b) {
        // Dot rule for the name.
        if (a.Size() > 0 && a.At(a.Size() - 1) == '.')
            a.DropLast();
        else if (!a.HasDot() && b.HasDotStar())
            a.AppendDotStar();
        // Dot rule for the specification, seeing the name as just changed.
        if (b.Size() > 0 && b.At(b.Size() - 1) == '.')
            b.DropLast();
        else if (!b.HasDot() && a.HasDotStar())
            b.AppendDotStar();

        const std::size_t a_size = a.Size();
        const std::size_t b_size = b.Size();
        bool result = true;
        std::size_t i = 0;
        std::size_t j = 0;
        // An empty text needs a leading star on the other side; the final
        // check below then demands that nothing but stars remain there.
        if (a_size == 0)
            result = b_size > 0 && b.At(0) == '*';
        else if (b_size == 0)
            result = a.At(0) == '*';
        while (result && i < a_size && j < b_size) {
            const char ca = a.At(i);
            const char cb = b.At(j);
            if (ca == '?' || cb == '?') {
                ++i;
                ++j;
            } else if (ca == '*') {
                ++i;
                if (i == a_size) {
                    j = b_size;
                } else if (AnyRestMatches(a.From(i), b, j, /*vary_name=*/false)) {
                    i = a_size;
                    j = b_size;
                } else {
                    result = false;
                }
            } else if (cb == '*') {
                ++j;
                if (j == b_size) {
                    i = a_size;
                } else if (AnyRestMatches(b.From(j), a, i, /*vary_name=*/true)) {
                    i = a_size;
                    j = b_size;
                } else {
                    result = false;
                }
            } else if (FoldCase(static_cast<unsigned char>(ca)) ==
                       FoldCase(static_cast<unsigned char>(cb))) {
                ++i;
                ++j;
            } else {
                result = false;
            }
        }

        if (result && i == a_size) {
            while (j < b_size && b.At(j) == '*') ++j;
            if (j < b_size) result = false;
        }
        if (result && j == b_size) {
            while (i < a_size && a.At(i) == '*') ++i;
            if (i < a_size) result = false;
        }
        return result;
    }

private:
    // Whether fixed matches other.From(k) for some k from first to the last
    // character of other; fixed stands on the name side when vary_name is true.
    bool AnyRestMatches(const Piece& fixed, const Piece& other, std::size_t first, bool vary_name) {
        for (std::size_t k = first; k < other.Size(); ++k) {
            const Piece rest = other.From(k);
            if (vary_name ? Remembered(rest, fixed) : Remembered(fixed, rest)) return true;
        }
        return false;
    }

    bool Remembered(const Piece& a, const Piece& b) {
        const PairKey key{a.start, a.end, b.start, b.end, a.tail, b.tail};
        if (const auto found = decided_.find(key); found != decided_.end()) return found->second;
        const bool result = Match(a, b);
        decided_.emplace(key, result);
        return result;
    }

    std::unordered_map<PairKey, bool, PairKeyHash> decided_;
};

}  // namespace

bool MatchFileSpec(std::string_view name, std::string_view spec) {
    const BaseText a(ToBackslashes(name));
    const BaseText b(ToBackslashes(spec));
    Matcher matcher;
    return matcher.Match(Piece{&a, 0, static_cast<std::uint32_t>(a.text.size()), 0},
                         Piece{&b, 0, static_cast<std::uint32_t>(b.text.size()), 0});
}

// ---------------------------------------------------------------------------

std::string DrivePromptText(char drive, std::string_view system_text) {
    std::string text(1, static_cast<char>(platform::UpperCase1251(static_cast<unsigned char>(drive))));
    text += ":\\ ";
    text += MessageText(kMsgNotAccessible);
    text += "\r\n\r\n";
    text += system_text;
    return text;
}

bool DriveReady(std::string_view path, const DriveReadyServices& services) {
    if (!services.paths_have_drive_letters) return true;
    // Relative paths and network paths ("\\server\...") get no drive test.
    if (path.size() <= 2 || path[1] != ':') return true;
    const char drive = path[0];
    try {
        for (;;) {
            std::string error_text;
            if (services.query_root && services.query_root(drive, error_text)) return true;
            if (!services.ask) return false;
            if (services.ask(DrivePromptText(drive, error_text)) != platform::DrivePromptAnswer::Retry)
                return false;
        }
    } catch (const std::exception&) {
        // A failing prompt counts as Cancel: the drive test itself never raises.
        return false;
    }
}

bool DriveReady(std::string_view path) {
    static const DriveReadyServices system_services{
        platform::PathsHaveDriveLetters(), platform::QueryDriveRoot, platform::AskDrivePrompt};
    return DriveReady(path, system_services);
}

std::string SystemPath(std::string_view name) {
#ifdef _WIN32
    return std::string(name);
#else
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return platform::Cp1251ToUtf8(path);
#endif
}

bool OpenFileForRead(platform::ByteFile& handle, std::string_view name) {
    if (!DriveReady(name)) return false;
    try {
        handle.Open(SystemPath(name));
        return true;
    } catch (const std::exception&) {
        handle.Close();
        return false;
    }
}

std::int32_t OctalToInt(std::string_view text) {
    std::uint32_t result = 0;  // unsigned, so that a long text wraps instead of overflowing
    for (const char c : text)
        if (c >= '0' && c <= '7') result = result * 8 + static_cast<std::uint32_t>(c - '0');
    return static_cast<std::int32_t>(result);
}

}  // namespace unzip
