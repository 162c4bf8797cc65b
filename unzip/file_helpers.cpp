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
    // splitmix64's finaliser over each field in turn: positions that differ
    // by small amounts must still land in different buckets.
    static std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }
    std::size_t operator()(const PairKey& k) const {
        std::uint64_t h = Mix(0, k.a_start);
        h = Mix(h, k.a_end);
        h = Mix(h, k.b_start);
        h = Mix(h, k.b_end);
        h = Mix(h, static_cast<std::uint64_t>(k.a_tail) << 8 | k.b_tail);
        return static_cast<std::size_t>(h);
    }
};

// The routine with its recursion kept on a stack of its own: stored names may
// be long (the length field has 16 bits), and every star of one would
// otherwise cost a few frames of the thread's stack.
class Matcher {
public:
    bool Run(const Piece& name, const Piece& pattern) {
        Enter(name, pattern, PairKey{}, /*remember=*/false);
        bool child_result = false;
        bool have_child = false;
        for (;;) {
            Frame& f = stack_.back();
            if (have_child) {
                have_child = false;
                if (child_result)
                    FinishSearch(f, true);
                else
                    ++f.k;
            }
            if (f.searching && TrySearch(f)) continue;  // a new frame is on top
            if (!f.searching) Compare(f);
            if (f.searching) continue;  // a star: try the rests first
            Finish(f);
            const bool result = f.result;
            const PairKey key = f.key;
            const bool remember = f.remember;
            stack_.pop_back();
            if (remember) decided_.emplace(key, result);
            if (stack_.empty()) return result;
            child_result = result;
            have_child = true;
        }
    }

private:
    // One application of the routine to a pair of texts.
    struct Frame {
        Piece a, b;
        std::size_t a_size = 0, b_size = 0, i = 0, j = 0;
        bool result = true;
        PairKey key{};          // the pair as given, before the dot rules
        bool remember = false;  // the outermost pair is not worth keeping
        // A star under way: fixed matched against other.From(k), k = first ..
        // the last character of other; fixed is the pattern's rest when
        // vary_name is true.
        bool searching = false;
        bool vary_name = false;
        Piece fixed{}, other{};
        std::size_t k = 0;
        std::vector<PairKey> tried;
    };

    static PairKey KeyOf(const Piece& a, const Piece& b) {
        return {a.start, a.end, b.start, b.end, a.tail, b.tail};
    }

    void Enter(Piece a, Piece b, const PairKey& key, bool remember) {
        // Dot rule for the name.
        if (a.Size() > 0 && a.At(a.Size() - 1) == '.')
            a.DropLast();
        else if (!a.HasDot() && b.HasDotStar())
            a.AppendDotStar();
        // Dot rule for the pattern, seeing the name as just changed.
        if (b.Size() > 0 && b.At(b.Size() - 1) == '.')
            b.DropLast();
        else if (!b.HasDot() && a.HasDotStar())
            b.AppendDotStar();

        Frame f;
        f.a = a;
        f.b = b;
        f.a_size = a.Size();
        f.b_size = b.Size();
        f.key = key;
        f.remember = remember;
        // An empty text needs a leading star on the other side; the final
        // check then demands that nothing but stars remain there.
        if (f.a_size == 0)
            f.result = f.b_size > 0 && b.At(0) == '*';
        else if (f.b_size == 0)
            f.result = a.At(0) == '*';
        stack_.push_back(std::move(f));
    }

    // Walks both texts until a mismatch, the end of one, or a star that needs
    // the rests tried.
    void Compare(Frame& f) {
        while (f.result && f.i < f.a_size && f.j < f.b_size) {
            const char ca = f.a.At(f.i);
            const char cb = f.b.At(f.j);
            if (ca == '?' || cb == '?') {
                ++f.i;
                ++f.j;
            } else if (ca == '*') {
                ++f.i;
                if (f.i == f.a_size) {
                    f.j = f.b_size;
                } else {
                    StartSearch(f, f.a.From(f.i), f.b, f.j, /*vary_name=*/false);
                    return;
                }
            } else if (cb == '*') {
                ++f.j;
                if (f.j == f.b_size) {
                    f.i = f.a_size;
                } else {
                    StartSearch(f, f.b.From(f.j), f.a, f.i, /*vary_name=*/true);
                    return;
                }
            } else if (FoldCase(static_cast<unsigned char>(ca)) == FoldCase(static_cast<unsigned char>(cb))) {
                ++f.i;
                ++f.j;
            } else {
                f.result = false;
            }
        }
    }

    static void StartSearch(Frame& f, const Piece& fixed, const Piece& other, std::size_t first, bool vary_name) {
        f.searching = true;
        f.vary_name = vary_name;
        f.fixed = fixed;
        f.other = other;
        f.k = first;
        f.tried.clear();
    }

    // Goes on with the rests of a star; true when it pushed a frame for a
    // pair not decided yet. The answer for every rest tried is kept ("some
    // rest from here on matches"), so a later search over the same rests ends
    // at its first step.
    bool TrySearch(Frame& f) {
        auto& any = f.vary_name ? any_name_ : any_pattern_;
        for (; f.k < f.other.Size(); ++f.k) {
            const Piece rest = f.other.From(f.k);
            const PairKey key = f.vary_name ? KeyOf(rest, f.fixed) : KeyOf(f.fixed, rest);
            if (const auto known = any.find(key); known != any.end()) {
                FinishSearch(f, known->second);
                return false;
            }
            f.tried.push_back(key);
            if (const auto decided = decided_.find(key); decided != decided_.end()) {
                if (decided->second) {
                    FinishSearch(f, true);
                    return false;
                }
                continue;
            }
            const Piece name = f.vary_name ? rest : f.fixed;
            const Piece pattern = f.vary_name ? f.fixed : rest;
            Enter(name, pattern, key, /*remember=*/true);  // f is not to be used after this
            return true;
        }
        FinishSearch(f, false);
        return false;
    }

    void FinishSearch(Frame& f, bool found) {
        auto& any = f.vary_name ? any_name_ : any_pattern_;
        for (const PairKey& key : f.tried) any.emplace(key, found);
        f.tried.clear();
        f.searching = false;
        if (found) {
            f.i = f.a_size;
            f.j = f.b_size;
        } else {
            f.result = false;
        }
    }

    static void Finish(Frame& f) {
        if (f.result && f.i == f.a_size) {
            while (f.j < f.b_size && f.b.At(f.j) == '*') ++f.j;
            if (f.j < f.b_size) f.result = false;
        }
        if (f.result && f.j == f.b_size) {
            while (f.i < f.a_size && f.a.At(f.i) == '*') ++f.i;
            if (f.i < f.a_size) f.result = false;
        }
    }

    std::vector<Frame> stack_;
    std::unordered_map<PairKey, bool, PairKeyHash> decided_;   // the routine on a pair
    std::unordered_map<PairKey, bool, PairKeyHash> any_pattern_;  // some later rest of the pattern
    std::unordered_map<PairKey, bool, PairKeyHash> any_name_;  // some later rest of the name
};

}  // namespace

bool MatchFileSpec(std::string_view name, std::string_view pattern) {
    const BaseText a(ToBackslashes(name));
    const BaseText b(ToBackslashes(pattern));
    Matcher matcher;
    return matcher.Run(Piece{&a, 0, static_cast<std::uint32_t>(a.text.size()), 0},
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
    return path;
#endif
}

bool OpenFileForRead(platform::ByteFile& handle, std::string_view path) {
    if (!DriveReady(path)) return false;
    try {
        handle.Open(std::string(path));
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
