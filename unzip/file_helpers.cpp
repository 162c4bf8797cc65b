#include "unzip/file_helpers.h"

#include <array>
#include <bit>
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
// exponential in the number of stars. Pairs of texts without ".*" leave the
// dot rules nothing to do but remove final dots, and are decided by a table
// (SuffixTable, LevelTable); for the others the remainders are described
// without copying and every pair already decided is remembered (Matcher).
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

// The common case in a table: neither text holds the pair ".*" and neither
// ends in more than one ".". Then the dot rules act only on the whole texts
// (each loses its final "."): no remainder ever has ".*" to see on the
// other side, so nothing is appended, and after the first removal no
// remainder ends in "." again. Every try is then the routine's loop on a
// pair of suffixes, which a table over (i, j) decides in one pass from the
// ends backwards, each cell in constant time:
//
//   L(i, j)  the loop from a[i], b[j] with the final check; with a used up,
//            only stars may remain in b, and the other way round
//   SA(i, j) some rest b[k..], j <= k < m, matches a[i..]   (a star of a)
//   SB(i, j) some rest a[k..], i <= k < n, matches b[j..]   (a star of b)
//
// The loop gives "?" on either side precedence over a star, so a star meeting
// a "?" takes one character, as the routine does. Two rows are kept, so the
// memory is proportional to the pattern and the time to n x m.
class SuffixTable {
public:
    bool Run(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        const std::size_t m = b.size();
        if (n == 0) return m > 0 && AllStars(b);
        if (m == 0) return AllStars(a);
        return m < 64 ? RunInWords(a, b) : RunInBytes(a, b);
    }

private:
    static bool AllStars(std::string_view text) { return text.find_first_not_of('*') == std::string_view::npos; }

    // Rows as bit masks over j, for patterns of up to 63 characters (bit m
    // holds the column where b is used up). A row then costs a few word
    // operations, whatever a[i] is, which keeps a name of hundreds of stars
    // near the cost of reading it.
    static bool RunInWords(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        const std::size_t m = b.size();
        const std::uint64_t below_m = (std::uint64_t{1} << m) - 1;
        const std::uint64_t bit_m = std::uint64_t{1} << m;
        const std::uint64_t last = std::uint64_t{1} << (m - 1);
        std::uint64_t q = 0, star = 0, b_stars = bit_m;  // b_stars: b[j..] holds stars only
        for (std::size_t j = m; j-- > 0;) {
            if (b[j] == '?') q |= std::uint64_t{1} << j;
            if (b[j] == '*') {
                star |= std::uint64_t{1} << j;
                if (b_stars & (std::uint64_t{1} << (j + 1))) b_stars |= std::uint64_t{1} << j;
            }
        }
        std::uint64_t l_next = b_stars, sa_next = 0, sb_next = 0;
        bool a_stars = true;  // a[i..] holds stars only
        for (std::size_t i = n; i-- > 0;) {
            const char ca = a[i];
            a_stars = a_stars && ca == '*';
            const std::uint64_t diagonal = l_next >> 1;  // bit j: L(i+1, j+1)
            std::uint64_t l;
            if (ca == '?') {
                l = diagonal & below_m;
            } else if (ca == '*') {
                // "?" in b takes the star as one character; otherwise the
                // star tries every rest of b (or ends a, taking b with it).
                l = (q & diagonal) | (~q & below_m & (i + 1 == n ? below_m : sa_next));
            } else {
                const unsigned char folded = FoldCase(static_cast<unsigned char>(ca));
                std::uint64_t equal = 0;
                for (std::size_t j = 0; j < m; ++j)
                    if (FoldCase(static_cast<unsigned char>(b[j])) == folded) equal |= std::uint64_t{1} << j;
                const std::uint64_t plain = ((q | equal) & diagonal) & ~star & below_m;
                // At a star of b, L(i, j) = SB(i, j+1), and SB(i, j) =
                // L(i, j) | SB(i+1, j): along a run of stars the row feeds
                // itself from the right, so spread until nothing changes
                // (as many rounds as the longest run of stars).
                std::uint64_t sb = (plain | sb_next | (star & last)) & below_m;
                for (;;) {
                    const std::uint64_t spread = sb | (star & (sb >> 1));
                    if (spread == sb) break;
                    sb = spread;
                }
                l = plain | (star & ((sb >> 1) | last));
            }
            l &= below_m;
            std::uint64_t sa = 0;  // bit j: some L(i, k), j <= k < m
            if (l != 0) {
                const int high = 63 - std::countl_zero(l);
                sa = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << high) - 1;
            }
            sb_next = (l | sb_next) & below_m;
            sa_next = sa;
            l_next = l | (a_stars ? bit_m : 0);
        }
        return (l_next & 1) != 0;
    }

    // The same table a byte a cell, for longer patterns.
    bool RunInBytes(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        const std::size_t m = b.size();
        b_stars_.assign(m + 1, 1);
        for (std::size_t j = m; j-- > 0;) b_stars_[j] = b[j] == '*' && b_stars_[j + 1];
        for (auto* row : {&l_next_, &l_, &sa_next_, &sa_, &sb_next_, &sb_}) row->assign(m + 1, 0);
        // Row n: a used up.
        for (std::size_t j = 0; j <= m; ++j) l_next_[j] = b_stars_[j];
        bool a_stars_from_i = true;  // a[i..] holds stars only
        for (std::size_t i = n; i-- > 0;) {
            const char ca = a[i];
            a_stars_from_i = a_stars_from_i && ca == '*';
            l_[m] = a_stars_from_i;  // b used up
            sa_[m] = 0;
            sb_[m] = 0;
            for (std::size_t j = m; j-- > 0;) {
                const char cb = b[j];
                bool cell;
                if (ca == '?' || cb == '?')
                    cell = l_next_[j + 1];
                else if (ca == '*')
                    cell = i + 1 == n || sa_next_[j];
                else if (cb == '*')
                    cell = j + 1 == m || sb_[j + 1];
                else
                    cell = FoldCase(static_cast<unsigned char>(ca)) == FoldCase(static_cast<unsigned char>(cb)) &&
                           l_next_[j + 1];
                l_[j] = cell;
                sa_[j] = cell || sa_[j + 1];
                sb_[j] = cell || sb_next_[j];
            }
            l_.swap(l_next_);
            sa_.swap(sa_next_);
            sb_.swap(sb_next_);
        }
        return l_next_[0];
    }

    std::vector<std::uint8_t> b_stars_, l_next_, l_, sa_next_, sa_, sb_next_, sb_;
};

// The same table for texts that end in two or more dots (still without
// ".*"). Each try one level deeper removes one more final dot of either text
// while it has some, so a level d sees a[0, ea(d)) and b[0, eb(d)) with
// ea(d) = n - min(d + 1, dots of a), and likewise eb(d). From level S on
// (S + 1 = the larger number of final dots) nothing changes any more: that
// level is the table above, deciding its own tries. Every level above it is
// one more pass over the rows, reading the tries it makes from the level
// below (a remainder the removed dot leaves empty is decided as the routine's
// empty-text rule says). The cost is S + 1 passes of n rows, in words for
// patterns of up to 63 characters.
class LevelTable {
public:
    bool Run(std::string_view a, std::string_view b, std::size_t a_dots, std::size_t b_dots) {
        a_ = a;
        b_ = b;
        a_dots_ = a_dots;
        b_dots_ = b_dots;
        const std::size_t m = b.size();
        q_ = star_ = 0;
        for (std::size_t j = 0; j < m; ++j) {
            if (b[j] == '?') q_ |= Bit(j);
            if (b[j] == '*') star_ |= Bit(j);
        }
        const std::size_t top = std::max(a_dots, b_dots) - 1;  // the level from which nothing changes
        rows_.resize(a.size() + 1);
        level_sa_.resize(a.size() + 1);
        level_sb_.resize(a.size() + 1);
        for (std::size_t level = top + 1; level-- > 0;) {
            Level(level, level == top);
            if (level > 0) TriesFor(level);
        }
        // The whole texts: the top level's rule has removed one final dot.
        // Row 0, column 0 is the loop with its final check, and for an empty
        // text the empty-text rule, except that an empty name does not match
        // an empty pattern.
        if (EndA(0) == 0 && EndB(0) == 0) return false;
        return (rows_[0] & 1) != 0;
    }

private:
    static std::uint64_t Bit(std::size_t j) { return std::uint64_t{1} << j; }
    static std::uint64_t Below(std::size_t j) { return Bit(j) - 1; }
    static std::uint64_t Smear(std::uint64_t bits) {  // bit j: some bit k >= j
        if (bits == 0) return 0;
        const int high = 63 - std::countl_zero(bits);
        return high == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << high) - 1;
    }
    std::size_t EndA(std::size_t level) const { return a_.size() - std::min(level + 1, a_dots_); }
    std::size_t EndB(std::size_t level) const { return b_.size() - std::min(level + 1, b_dots_); }

    // rows_[i] := L(i, .) of the level, i = 0 .. ea, bits 0 .. eb. The tries
    // of a star read level_sa_/level_sb_ (the level below, made by TriesFor),
    // or, at the last level, the level's own rows as they are made.
    void Level(std::size_t level, bool own_tries) {
        const std::size_t ea = EndA(level);
        const std::size_t eb = EndB(level);
        const std::uint64_t below = Below(eb);
        const std::uint64_t used_up = Bit(eb);
        const std::uint64_t last = eb > 0 ? Bit(eb - 1) : 0;
        const std::uint64_t q = q_ & below, star = star_ & below;
        std::uint64_t b_stars = used_up;  // bit j: b[j, eb) holds stars only
        for (std::size_t j = eb; j-- > 0 && (star & Bit(j));) b_stars |= Bit(j);
        rows_[ea] = b_stars;
        std::uint64_t sa_next = 0, sb_next = 0;  // own tries, rows below
        bool a_stars = true;
        for (std::size_t i = ea; i-- > 0;) {
            const char ca = a_[i];
            a_stars = a_stars && ca == '*';
            const std::uint64_t diagonal = rows_[i + 1] >> 1;
            std::uint64_t l;
            if (ca == '?') {
                l = diagonal & below;
            } else if (ca == '*') {
                const std::uint64_t tries = i + 1 == ea ? below : (own_tries ? sa_next : level_sa_[i + 1]);
                l = (q & diagonal) | (~q & below & tries);
            } else {
                const unsigned char folded = FoldCase(static_cast<unsigned char>(ca));
                std::uint64_t equal = 0;
                for (std::size_t j = 0; j < eb; ++j)
                    if (FoldCase(static_cast<unsigned char>(b_[j])) == folded) equal |= Bit(j);
                const std::uint64_t plain = ((q | equal) & diagonal) & ~star & below;
                std::uint64_t sb;
                if (own_tries) {
                    sb = (plain | sb_next | (star & last)) & below;
                    for (;;) {
                        const std::uint64_t spread = sb | (star & (sb >> 1));
                        if (spread == sb) break;
                        sb = spread;
                    }
                } else {
                    sb = level_sb_[i];
                }
                l = plain | (star & ((sb >> 1) | last));
            }
            l &= below;
            if (own_tries) {
                sa_next = Smear(l);
                sb_next = (l | sb_next) & below;
            }
            rows_[i] = l | (a_stars ? used_up : 0);
        }
    }

    // The tries the level above makes into this level: its remainders end at
    // its own ends, one further than this level's while a dot is removed.
    // level_sa_[x] bit j: some rest b[k..], j <= k, matches a[x..] here;
    // level_sb_[x] bit j: some rest a[k..], x <= k, matches b[j..] here.
    void TriesFor(std::size_t level) {
        const std::size_t ea = EndA(level);
        const std::size_t eb = EndB(level);
        const std::size_t above_ea = EndA(level - 1);
        const std::size_t above_eb = EndB(level - 1);
        const std::uint64_t above_below = Below(above_eb);
        // A remainder of a that lost its last character to the dot rule is
        // empty: it matches a rest of b that is stars only (and not empty).
        const std::uint64_t empty_row = rows_[ea] & ~Bit(eb);
        std::uint64_t sb = 0;
        for (std::size_t x = above_ea; x-- > 0;) {
            const std::uint64_t e = (x < ea ? rows_[x] : empty_row) & above_below;
            level_sa_[x] = Smear(e);
            sb |= e;
            level_sb_[x] = sb;
        }
    }

    std::string_view a_, b_;
    std::size_t a_dots_ = 0, b_dots_ = 0;
    std::uint64_t q_ = 0, star_ = 0;
    std::vector<std::uint64_t> rows_, level_sa_, level_sb_;
};

// The loop of the routine up to the first star: most names are decided there
// (a plain name against a plain pattern never meets a star). Returns true
// with the answer when no star was met.
bool DecidedBeforeAStar(std::string_view a, std::string_view b, bool& result) {
    if (a.empty() || b.empty()) return false;
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const char ca = a[i];
        const char cb = b[i];
        if (ca == '?' || cb == '?') continue;
        if (ca == '*' || cb == '*') return false;
        if (FoldCase(static_cast<unsigned char>(ca)) != FoldCase(static_cast<unsigned char>(cb))) {
            result = false;
            return true;
        }
    }
    // One text used up: the rest of the other must be stars only.
    const std::string_view rest = i < a.size() ? a.substr(i) : b.substr(i);
    result = rest.find_first_not_of('*') == std::string_view::npos;
    return true;
}

std::size_t TrailingDots(std::string_view text) {
    const std::size_t last = text.find_last_not_of('.');
    return last == std::string_view::npos ? text.size() : text.size() - 1 - last;
}

}  // namespace

bool MatchFileSpec(std::string_view name, std::string_view pattern) {
    std::string a = ToBackslashes(name);
    std::string b = ToBackslashes(pattern);
    if (a.find(".*") == std::string::npos && b.find(".*") == std::string::npos && TrailingDots(a) <= 1 &&
        TrailingDots(b) <= 1) {
        if (!a.empty() && a.back() == '.') a.pop_back();
        if (!b.empty() && b.back() == '.') b.pop_back();
        bool result = false;
        if (DecidedBeforeAStar(a, b, result)) return result;
        thread_local SuffixTable table;
        return table.Run(a, b);
    }
    if (a.find(".*") == std::string::npos && b.find(".*") == std::string::npos && b.size() < 64) {
        const std::size_t a_dots = TrailingDots(a), b_dots = TrailingDots(b);
        bool result = false;
        if (DecidedBeforeAStar(std::string_view(a).substr(0, a.size() - std::min<std::size_t>(a_dots, 1)),
                               std::string_view(b).substr(0, b.size() - std::min<std::size_t>(b_dots, 1)), result))
            return result;
        thread_local LevelTable table;
        return table.Run(a, b, a_dots, b_dots);
    }
    const BaseText base_a(std::move(a));
    const BaseText base_b(std::move(b));
    Matcher matcher;
    return matcher.Run(Piece{&base_a, 0, static_cast<std::uint32_t>(base_a.text.size()), 0},
                       Piece{&base_b, 0, static_cast<std::uint32_t>(base_b.text.size()), 0});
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
