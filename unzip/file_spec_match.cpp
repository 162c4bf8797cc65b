#include "unzip/file_spec_match.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "unzip/file_helpers.h"

namespace unzip {

namespace detail {
thread_local MatchCost last_match_cost;
MatchCost LastMatchCost() { return last_match_cost; }
}  // namespace detail

// MatchFileSpec
//
// The comparison is recursive: at a "*" it tries every rest of the other text
// against the rest after the star, and each try is the whole routine again,
// dot rules included, applied to the two remainders. Done naively that is
// exponential in the number of stars. Pairs of texts without ".*" leave the
// dot rules nothing to do but remove final dots, and are decided by tables:
// rows of machine words over the remainders (RowTable), in one word a row
// for one-word patterns (SuffixTable, and LevelTable while the final dots
// are few; LevelTable too for one-word patterns beyond RowTable's budgets). Pairs with ".*" go to a table over the few
// forms their remainders take (TailTable): for the last level alone when the
// other text ends in dots (the rows do the levels above it).
// The other pairs go to the same functions computed a row at a time in
// machine words (TailRowTable), and to that table only where those rows
// would not fit in memory. The memoised search over remainders (Matcher) is
// left for the pairs beyond both (both texts long, and many rows kept: see
// the header), and as the tests' reference.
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
    // At most budget steps (a character compared is one, a rest tried
    // kTryCost), or no bound;
    // Exhausted() then says whether the search gave up before an answer.
    explicit Matcher(std::size_t budget = kUnbounded) : budget_(budget) {}
    bool Exhausted() const { return exhausted_; }
    static constexpr std::size_t kUnbounded = std::size_t(-1);

    bool Run(const Piece& name, const Piece& pattern) {
        Enter(name, pattern, PairKey{}, /*remember=*/false);
        bool child_result = false;
        bool have_child = false;
        for (;;) {
            if (exhausted_) return false;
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
            if (exhausted_) return false;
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
            if (!Spend(1)) return;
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
            if (!Spend(kTryCost)) return false;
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

    // Steps of the budget; false once it is spent. A rest tried costs
    // about as much as a few hundred characters compared (it looks pairs up
    // and keeps them).
    static constexpr std::size_t kTryCost = 256;
    bool Spend(std::size_t steps) {
        if (budget_ == kUnbounded) return true;
        if (budget_ < steps) {
            exhausted_ = true;
            return false;
        }
        budget_ -= steps;
        return true;
    }

    std::size_t budget_;
    bool exhausted_ = false;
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
// memory is proportional to the pattern and the time to n x m. In one word a
// row, for patterns of up to 63 characters: the walk's names against its
// FileSpec, about three times as fast as the row table below on them (see
// the benchmark), which decides every longer pattern.
class SuffixTable {
public:
    bool Run(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        const std::size_t m = b.size();
        if (n == 0) return m > 0 && AllStars(b);
        if (m == 0) return AllStars(a);
        return RunInWords(a, b);
    }

private:
    static bool AllStars(std::string_view text) { return text.find_first_not_of('*') == std::string_view::npos; }

    // Rows as bit masks over j, for patterns of up to 63 characters (bit m
    // holds the column where b is used up). A row then costs a few word
    // operations, whatever a[i] is, which keeps a name of hundreds of stars
    // near the cost of reading it. With rows given, the rows down_to .. n are
    // kept there (rows[i] bit j: L(i, j)).
public:
    static bool RunInWords(std::string_view a, std::string_view b, std::vector<std::uint64_t>* rows = nullptr,
                           std::size_t down_to = 0) {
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
        if (rows) (*rows)[n] = l_next;
        bool a_stars = true;  // a[i..] holds stars only
        for (std::size_t i = n; i-- > down_to;) {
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
            if (rows) (*rows)[i] = l_next;
        }
        return (l_next & 1) != 0;
    }

private:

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

// Pairs where either text holds ".*": the dot rules may then append ".*" to
// remainders, and the table above no longer describes the tries. What they
// can be is still few:
//
// A remainder is a suffix of the text one level up after that level's dot
// rules. A text is extended only while it holds no "." and the appended ".*"
// ends in "*", so a final dot is removed only from a text without a tail,
// and a text ends in one of the tails "", "*", ".*", "*.*" (a suffix of ".*"
// is "*" or "", and "*" may get ".*" in turn). A tail after a body that is
// not empty is ".*", and such a body holds no ".". Of its original text a
// remainder keeps a body [p, e): without a tail, e is the length less the
// final dots removed so far, one a level while the body still ends in "."
// (so e depends on the level alone: at level d, the whole texts at 0, the
// rule has removed min(d + 1, final dots)); with a tail, the body held no "."
// when it got it, so every final dot was gone and e = length - final dots.
// From level S = (the larger number of final dots) - 1 on, every level is
// the same one.
//
// A side's state at a level is therefore (p, tail), p clamped to e (then the
// body is empty), and four functions of a pair of states at a level decide
// the routine, each from others in constant time:
//   L   the loop from the two states' first characters, the final check included
//   SA  a star of a: some rest of b from this state on (not empty) matches a
//       one level deeper
//   SB  a star of b: the same with the roles exchanged
//   F   the routine on the two states taken as texts one level deeper: their
//       dot rules, then the empty-text rule or L
// Pairs are decided on demand (only those the texts reach), on a stack of
// their own (a deep text nests as many tries), each once: the cost is at most
// levels x 4(n+1) x 4(m+1) cells, two bits a function.
class TailTable {
public:
    // Cells of the table beyond which the caller goes another way.
    static constexpr std::size_t kMaxCells = std::size_t{1} << 24;

    static std::size_t Levels(std::string_view a, std::string_view b) {
        return std::max<std::size_t>({TrailingDots(a), TrailingDots(b), 1});
    }
    static bool Fits(std::size_t n, std::size_t m, std::size_t levels) {
        const std::size_t na = 4 * (n + 1), nb = 4 * (m + 1);
        return na <= kMaxCells / nb && levels <= kMaxCells / (na * nb);
    }

    // A table kept for the next pair gives back what a long pair took.
    void Trim() {
        if (memo_.capacity() > (std::size_t{1} << 20)) memo_ = {};
        if (stack_.capacity() > (std::size_t{1} << 16)) stack_ = {};
    }

    // The loop on a[i..] and b[j..] (final check included), for texts that
    // end in no ".", after Start(a, b): the rows of level 0 of the row table.
    void Start(std::string_view a, std::string_view b) {
        Setup(a, b);
    }
    bool Loop(std::size_t i, std::size_t j) {
        return Get(kL, 0, static_cast<std::uint32_t>(i * 4), static_cast<std::uint32_t>(j * 4));
    }
    std::size_t Cells() const { return memo_.size(); }

    bool Run(std::string_view a, std::string_view b) {
        Setup(a, b);
        // The whole texts: no dot removed yet, so their ends are the lengths.
        const std::uint32_t whole_a = a_.RuleFromWhole(b_.HasDotStar(0, b.size(), 0));
        const std::uint32_t whole_b = b_.RuleFromWhole(a_.HasDotStarAt(0, whole_a));
        const bool a_empty = a_.Empty(0, whole_a), b_empty = b_.Empty(0, whole_b);
        if (a_empty && b_empty) return false;
        if (a_empty) return b_.AllStars(0, whole_b);
        if (b_empty) return a_.AllStars(0, whole_a);
        return Get(kL, 0, whole_a, whole_b);
    }

private:
    void Setup(std::string_view a, std::string_view b) {
        top_ = Levels(a, b) - 1;
        a_.Set(a, top_);
        b_.Set(b, top_);
        na_ = 4 * (a.size() + 1);
        nb_ = 4 * (b.size() + 1);
        memo_.assign((top_ + 1) * na_ * nb_, 0);
        // Rests after the last ".*" of either text hold none, and neither text
        // has final dots: such a pair is never extended, so the routine on it
        // is the plain table's (SuffixTable), whose rows for those rests of a
        // cost a word each (patterns of up to 63 characters).
        plain_from_a_ = plain_from_b_ = kNone;
        if (a_.dots == 0 && b_.dots == 0 && !a.empty() && !b.empty() && b.size() < 64) {
            plain_from_a_ = LastDotStar(a) + 1;
            plain_from_b_ = LastDotStar(b) + 1;
            plain_rows_.resize(a.size() + 1);
            if (plain_from_a_ < a.size()) SuffixTable::RunInWords(a, b, &plain_rows_, plain_from_a_);
        }
    }

    enum Fn : int { kL = 0, kSA = 1, kSB = 2, kF = 3 };

    static std::size_t TrailingDots(std::string_view text) {
        const std::size_t last = text.find_last_not_of('.');
        return last == std::string_view::npos ? text.size() : text.size() - 1 - last;
    }
    // The start of the last ".*", or -1 as an unsigned value (so that + 1 is 0).
    static std::size_t LastDotStar(std::string_view text) {
        const std::size_t at = text.rfind(".*");
        return at == std::string_view::npos ? std::size_t(-1) : at;
    }
    static constexpr std::size_t kNone = std::size_t(-1);

    // One side: its text and the counts that answer "holds a '.'", "holds
    // '.*'" and "only stars" for any body in constant time. A state is
    // p * 4 + tail, tail an index into kTails.
    struct Side {
        std::string_view text;
        std::size_t n = 0, dots = 0, top = 0;
        std::vector<std::uint32_t> dots_before, dot_stars_before, next_non_star;

        void Set(std::string_view value, std::size_t top_level) {
            text = value;
            n = value.size();
            dots = TrailingDots(value);
            top = top_level;
            dots_before.assign(n + 1, 0);
            dot_stars_before.assign(n + 1, 0);
            next_non_star.assign(n + 1, static_cast<std::uint32_t>(n));
            for (std::size_t p = 0; p < n; ++p) {
                dots_before[p + 1] = dots_before[p] + (text[p] == '.');
                dot_stars_before[p + 1] = dot_stars_before[p] + (text[p] == '.' && p + 1 < n && text[p + 1] == '*');
            }
            for (std::size_t p = n; p-- > 0;)
                next_non_star[p] = text[p] == '*' ? next_non_star[p + 1] : static_cast<std::uint32_t>(p);
        }
        // The end of a body at a level.
        std::size_t End(std::size_t level, unsigned tail) const {
            return tail == 0 ? n - std::min(level + 1, dots) : n - dots;
        }
        static std::uint32_t Make(std::size_t p, unsigned tail) { return static_cast<std::uint32_t>(p * 4 + tail); }
        std::uint32_t Clamped(std::size_t level, std::size_t p, unsigned tail) const {
            return Make(std::min(p, End(level, tail)), tail);
        }
        bool Empty(std::size_t level, std::uint32_t s) const { return (s & 3) == 0 && s / 4 >= End(level, 0); }
        char Char(std::size_t level, std::uint32_t s) const {
            const std::size_t p = s / 4;
            const unsigned tail = s & 3;
            return p < End(level, tail) ? text[p] : kTails[tail][0];
        }
        // The state one character on; the state must not be empty.
        std::uint32_t Next(std::size_t level, std::uint32_t s) const {
            const std::size_t p = s / 4;
            const unsigned tail = s & 3;
            if (p < End(level, tail)) return Make(p + 1, tail);
            // "*" -> "", ".*" -> "*", "*.*" -> ".*", the body staying empty
            // (an empty text without a tail sits at the level's end).
            if (tail == 1) return Make(End(level, 0), 0);
            return Make(p, tail - 1);
        }
        bool AllStars(std::size_t level, std::uint32_t s) const {
            const std::size_t p = s / 4;
            const unsigned tail = s & 3;
            return (tail == 0 || tail == 1) && (p >= End(level, tail) || next_non_star[p] >= End(level, tail));
        }
        bool HasDot(std::size_t p, std::size_t e, unsigned tail) const {
            return tail >= 2 || (p < e && dots_before[e] != dots_before[p]);
        }
        bool HasDotStar(std::size_t p, std::size_t e, unsigned tail) const {
            // Pairs starting at p .. e-2; no pair straddles a body and its tail
            // (a body before a tail holds no ".").
            return tail >= 2 || (p + 2 <= e && dot_stars_before[e - 1] != dot_stars_before[p]);
        }
        bool HasDotStarAt(std::size_t level, std::uint32_t s) const {
            return HasDotStar(s / 4, End(level, s & 3), s & 3);
        }
        // The dot rule on a state of a level taken as a text one level
        // deeper; the result is a state of that level (the same from the top
        // on). other_dot_star: the other text holds ".*".
        std::uint32_t Rule(std::size_t level, std::uint32_t s, bool other_dot_star) const {
            const std::size_t p = s / 4;
            const unsigned tail = s & 3;
            const std::size_t e = End(level, tail);
            const std::size_t deeper = std::min(level + 1, top);
            if (tail == 0 && p < e && text[e - 1] == '.') return Make(p, 0);  // e - 1 is the deeper end
            if (!HasDot(p, e, tail) && other_dot_star) return Clamped(deeper, p, tail == 0 ? 2 : 3);
            return Clamped(deeper, p, tail);
        }
        // The dot rule on the whole text; a state of level 0.
        std::uint32_t RuleFromWhole(bool other_dot_star) const {
            if (n > 0 && text[n - 1] == '.') return Make(0, 0);
            if (!HasDot(0, n, 0) && other_dot_star) return Clamped(0, 0, 2);
            return Clamped(0, 0, 0);
        }
    };

    std::size_t Cell(std::size_t level, std::uint32_t a, std::uint32_t b) const {
        return (level * na_ + a) * nb_ + b;
    }
    // 0 not decided, 1 false, 2 true.
    unsigned Known(Fn fn, std::size_t cell) const { return (memo_[cell] >> (2 * fn)) & 3; }
    void Store(Fn fn, std::size_t cell, bool value) {
        memo_[cell] = static_cast<std::uint8_t>(memo_[cell] | ((value ? 2 : 1) << (2 * fn)));
    }

    struct Task {
        Fn fn;
        std::uint32_t level, a, b;
    };

    bool Get(Fn fn, std::size_t level, std::uint32_t a, std::uint32_t b) {
        stack_.clear();
        stack_.push_back({fn, static_cast<std::uint32_t>(level), a, b});
        while (!stack_.empty()) {
            const Task t = stack_.back();
            const std::size_t cell = Cell(t.level, t.a, t.b);
            if (Known(t.fn, cell) != 0) {
                stack_.pop_back();
                continue;
            }
            // Either the value, or a task it needs pushed (then this one is
            // tried again once that is decided).
            int value = Step(t);
            if (value >= 0) {
                Store(t.fn, cell, value != 0);
                stack_.pop_back();
            }
        }
        return Known(fn, Cell(level, a, b)) == 2;
    }

    // -1 with the task it waits for pushed; otherwise the value.
    int Need(Fn fn, std::size_t level, std::uint32_t a, std::uint32_t b) {
        const unsigned known = Known(fn, Cell(level, a, b));
        if (known != 0) return known == 2;
        stack_.push_back({fn, static_cast<std::uint32_t>(level), a, b});
        return -1;
    }

    int Step(const Task& t) {
        const std::size_t level = t.level;
        switch (t.fn) {
        case kL: {
            if (a_.Empty(level, t.a)) return b_.AllStars(level, t.b);
            if (b_.Empty(level, t.b)) return a_.AllStars(level, t.a);
            const char ca = a_.Char(level, t.a), cb = b_.Char(level, t.b);
            if (ca == '?' || cb == '?') return Need(kL, level, a_.Next(level, t.a), b_.Next(level, t.b));
            if (ca == '*') {
                const std::uint32_t a1 = a_.Next(level, t.a);
                return a_.Empty(level, a1) ? 1 : Need(kSA, level, a1, t.b);
            }
            if (cb == '*') {
                const std::uint32_t b1 = b_.Next(level, t.b);
                return b_.Empty(level, b1) ? 1 : Need(kSB, level, t.a, b1);
            }
            if (FoldCase(static_cast<unsigned char>(ca)) != FoldCase(static_cast<unsigned char>(cb))) return 0;
            return Need(kL, level, a_.Next(level, t.a), b_.Next(level, t.b));
        }
        case kSA:
        case kSB: {
            const int here = Need(kF, level, t.a, t.b);
            if (here != 0) return here;  // true, or waiting
            if (t.fn == kSA) {
                const std::uint32_t b1 = b_.Next(level, t.b);
                return b_.Empty(level, b1) ? 0 : Need(kSA, level, t.a, b1);
            }
            const std::uint32_t a1 = a_.Next(level, t.a);
            return a_.Empty(level, a1) ? 0 : Need(kSB, level, a1, t.b);
        }
        case kF: {
            // Both rests without a tail and past the last ".*" of their texts
            // (no final dots, so level 0 and the texts as they stand).
            if ((t.a & 3) == 0 && (t.b & 3) == 0 && plain_from_a_ != kNone && t.a / 4 >= plain_from_a_ &&
                t.b / 4 >= plain_from_b_) {
                const std::size_t p = t.a / 4, q = t.b / 4;
                const bool a_empty = p >= a_.n, b_empty = q >= b_.n;
                if (a_empty && b_empty) return 0;
                if (a_empty) return b_.AllStars(0, t.b);
                if (b_empty) return a_.AllStars(0, t.a);
                return (plain_rows_[p] >> q) & 1;
            }
            const std::size_t deeper = std::min<std::size_t>(level + 1, top_);
            const std::uint32_t a1 = a_.Rule(level, t.a, b_.HasDotStarAt(level, t.b));
            const std::uint32_t b1 = b_.Rule(level, t.b, a_.HasDotStarAt(deeper, a1));
            const bool a_empty = a_.Empty(deeper, a1), b_empty = b_.Empty(deeper, b1);
            if (a_empty && b_empty) return 0;
            if (a_empty) return b_.AllStars(deeper, b1);
            if (b_empty) return a_.AllStars(deeper, a1);
            return Need(kL, deeper, a1, b1);
        }
        }
        return 0;
    }

    Side a_, b_;
    std::size_t top_ = 0, na_ = 0, nb_ = 0;
    std::size_t plain_from_a_ = kNone, plain_from_b_ = kNone;
    std::vector<std::uint64_t> plain_rows_;
    std::vector<std::uint8_t> memo_;
    std::vector<Task> stack_;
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

// Final dots up to which the table of levels is taken for one-word patterns.
constexpr std::size_t kFewLevels = 16;
// Steps the search is given before the tail rows take a pair whose texts
// end in at most one dot: about 30 ms and 20 MB of remembered pairs at most,
// which settles the pairs a star decides at its first tries (a name of "*a"
// against "*.*" and "a*", where the rows take a second) and costs the
// hostile ones that long.
constexpr std::size_t kSearchFirstSteps = std::size_t{1} << 25;
// Word steps the tail rows are given before that search (a few ms).
constexpr std::size_t kRowsFirstSteps = std::size_t{1} << 23;
// States of the tail rows' top level kept with the steps between them (see
// TailRowTable::TopLevel): at most this many, in at most this many words.
constexpr std::size_t kKnownStates = 64;
constexpr std::size_t kKnownStateWords = std::size_t{1} << 20;  // 8 MB

std::size_t TrailingDots(std::string_view text) {
    const std::size_t last = text.find_last_not_of('.');
    return last == std::string_view::npos ? text.size() : text.size() - 1 - last;
}

// The inner words of a row of RowTable whose first character is a letter
// or a star tried after the columns' stars: words 0 .. count-1, every bit of
// them below e - 1, so no end mask applies. Each word from the row below
// (next, bit j reading bit j+1) and from SB, its runs of stars filled from
// their right end inside the word when fill is set; the carry from the word
// to the right is left to the caller. No word depends on another, so the
// loops run in vector registers where the processor has them.
#if defined(__x86_64__) && defined(__GLIBC__) && defined(__GNUC__)
#define DICT_ROW_WORDS_TARGETS __attribute__((target_clones("avx2", "default")))
#define DICT_TAIL_WORDS_TARGETS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define DICT_ROW_WORDS_TARGETS
#define DICT_TAIL_WORDS_TARGETS
#endif

// Steps of 1, 2, 4, .. 32 bits, written out so that the loops over words
// take them in vector registers.
inline std::uint64_t FillStarsInWord(std::uint64_t g, std::uint64_t p) {
    g |= p & (g >> 1);
    p &= p >> 1;
    g |= p & (g >> 2);
    p &= p >> 2;
    g |= p & (g >> 4);
    p &= p >> 4;
    g |= p & (g >> 8);
    p &= p >> 8;
    g |= p & (g >> 16);
    p &= p >> 16;
    return g | (p & (g >> 32));
}

// plain: the row's own cells (the letter's equal columns, or the star's).
template <bool fill, typename Plain>
inline void StarredWords(const std::uint64_t* next, const std::uint64_t* sb, const std::uint64_t* stars,
                         std::uint64_t* out, std::size_t from, std::size_t to, Plain plain) {
    for (std::size_t w = from; w < to; ++w) {
        const std::uint64_t diagonal = (next[w] >> 1) | (next[w + 1] << 63);
        const std::uint64_t sb_shifted = (sb[w] >> 1) | (sb[w + 1] << 63);
        const std::uint64_t s = stars[w];
        const std::uint64_t generate = (plain(w, diagonal) & ~s) | (s & sb_shifted);
        out[w] = fill ? FillStarsInWord(generate, s) : generate;
    }
}

// A row's words from..to-1 joined into SB (when join is set); returns the
// bits in which they differ from next's.
template <bool join>
std::uint64_t JoinRow(std::uint64_t* sb, const std::uint64_t* row, const std::uint64_t* next, std::size_t from,
                      std::size_t to) {
    std::uint64_t differs = 0;
    for (std::size_t w = from; w < to; ++w) {
        if constexpr (join) sb[w] |= row[w];
        differs |= row[w] ^ next[w];
    }
    return differs;
}

// The same for inner words 0..count-1 of a filled row, each first given the
// carry into its top run of stars (top): the lowest bit of the word to its
// right, final already (see the caller).
DICT_ROW_WORDS_TARGETS
std::uint64_t CarryAndJoinRow(std::uint64_t* sb, std::uint64_t* row, const std::uint64_t* next,
                              const std::uint64_t* top, std::size_t count) {
    std::uint64_t differs = 0;
    for (std::size_t w = 0; w < count; ++w) {
        const std::uint64_t value = row[w] | (top[w] & (std::uint64_t{0} - (row[w + 1] & 1)));
        row[w] = value;
        sb[w] |= value;
        differs |= value ^ next[w];
    }
    return differs;
}

DICT_ROW_WORDS_TARGETS
void LetterRowWords(const std::uint64_t* next, const std::uint64_t* sb, const std::uint64_t* stars,
                    const std::uint64_t* equal, std::uint64_t* out, std::size_t count, bool fill) {
    auto plain = [equal](std::size_t w, std::uint64_t diagonal) { return equal[w] & diagonal; };
    if (fill)
        StarredWords<true>(next, sb, stars, out, 0, count, plain);
    else
        StarredWords<false>(next, sb, stars, out, 0, count, plain);
}

// A star of the columns' text: its own cells are the "?" columns on the
// diagonal and, off the stars and "?", the columns its tries reach: words
// below full all of them, word full those in part, none above.
DICT_ROW_WORDS_TARGETS
void StarRowWords(const std::uint64_t* next, const std::uint64_t* sb, const std::uint64_t* stars,
                  const std::uint64_t* q, std::uint64_t* out, std::size_t count, bool fill, std::size_t full,
                  std::uint64_t part) {
    const std::size_t whole = std::min(full, count);
    auto plain_with = [q, stars](std::uint64_t reach) {
        return [q, stars, reach](std::size_t w, std::uint64_t diagonal) {
            return (q[w] & diagonal) | (reach & ~q[w] & ~stars[w]);
        };
    };
    const auto all = plain_with(~std::uint64_t{0}), none = plain_with(0), some = plain_with(part);
    if (fill) {
        StarredWords<true>(next, sb, stars, out, 0, whole, all);
        if (full < count) StarredWords<true>(next, sb, stars, out, full, full + 1, some);
        StarredWords<true>(next, sb, stars, out, std::min(full + 1, count), count, none);
    } else {
        StarredWords<false>(next, sb, stars, out, 0, whole, all);
        if (full < count) StarredWords<false>(next, sb, stars, out, full, full + 1, some);
        StarredWords<false>(next, sb, stars, out, std::min(full + 1, count), count, none);
    }
}

// Pairs without ".*", decided row by row in machine words: the rows are the
// remainders of the text with more final dots, the bits of a row the
// remainders of the other (the columns), so that a row costs
// ceil((columns + 2) / 64) words whatever the lengths. Below, the columns
// end in at most one dot; RunMovingEnds says what changes when they end in
// more.
//
// Why rows and columns suffice. Without ".*" the dot rules never append, and
// the only change a try makes to a remainder is to remove its final ".". The
// column text C (at most one final dot, removed at the top) never ends in "."
// again, so its remainders are the suffixes C[j, e), j = 0 .. e. The row text
// R is R' followed by c final dots (R' not ending in "."): every remainder is
// R'[i..] + c dots (0 <= i < |R'|) or c dots alone, with c one less at every
// level the recursion goes down while any are left. So a row is a pair
// (i, c) or the dots row c, and, as a text determines the routine, the level
// itself never needs to be kept: dots rows of every level are one row each.
//
// For a row X, bit j of L(X) is the loop on X and C[j, e), final check
// included; with X1 the row after X's first character and pop(Y) the row a
// try makes of Y (its final dot removed when it has one):
//   X empty:           C[j, e) holds stars only (j = e included)
//   j = e:             X holds stars only
//   "?" on either side: L(X1)[j+1]
//   X's star first:    true when X is that star alone, else some
//                      L(pop(X1))[k], j <= k < e: a single number per row
//                      decides it, the highest such k (SA)
//   C's star first:    true when j+1 = e, else SB(X)[j+1], with SB(X) the OR
//                      of L(pop(Y)) over the remainders Y of X that are not
//                      empty: SB(i, c) = L(i, c-1) | SB(i+1, c) down to
//                      SB(dots c) = OR of the dots rows below c. At c = 0
//                      nothing is removed, SB(i, 0) holds L(i, 0) itself, and
//                      a star's bit is the bit to its right: a run of stars
//                      is filled from its right end in log2(64) steps a word.
//   equal characters:  L(X1)[j+1]
// The star of the name is tried first where both have one; the rows may be
// either text. An empty remainder of a try is the routine's empty-text case:
// C[k, e) is never empty in a try, and an empty row against it is the first
// line above.
//
// Order and space: dots rows c = 0, 1, ... (each needs the one below and the
// OR of those below), and with them the rows (i, c), i from |R'| - 1 down,
// each needing (i+1, c) and the level below at i and i+1. Either level by
// level, keeping the rows of one level in place ((i, c) replaces (i, c-1)
// once SB has taken it), or character by character, keeping three rows a
// level (row i+1, row i, SB): whichever keeps fewer. So the work is
// (|R'| + 1) x (final dots of R, at least 1) rows, the space min(|R'|,
// 3 x levels) rows (a few rows in all when R has at most one final dot),
// checked against a budget before the table is taken.
//
// Repeated rows. On one level (nothing kept, no tails) the row (i, 0) is
// one function of its character, of L(i+1, 0) with its highest bit, of
// SB(i+1, 0) = the OR of the rows below, and of whether R'[i..] holds stars
// only, for every i but |R'| - 1 (a star alone). So when L(i+1) = L(i+2),
// both of that general form, and R'[i] = R'[i+1] with the same stars-only
// answer, then SB(i+1) = SB(i+2) | L(i+1) = SB(i+2) and L(i) = L(i+1):
// such a row costs nothing, and the next row may repeat in turn (a name of
// 65,534 stars is a few rows).
//
// Settled levels. For c >= 1 a level is one function of the level below
// alone: dots(c) of dots(c-1) and O(c) = the OR of dots(< c); the row
// (i, c) of (i+1, c), of the rows (i, c-1) and (i+1, c-1) and of O(c), all
// at one column end. So when every row of level c, dots(c) included, equals
// its row of level c-1, O(c+1) = O(c) | dots(c) = O(c) (dots(c-1) is in
// O(c)), level c+1 is that function of the same arguments, and so is every
// level up to the top: the walk stops there. A hostile text of a star and
// 65,000 dots settles in a few levels instead of walking 65,000. With
// moving ends the same holds for the levels that share the deepest end
// (up to base - 1; level base is the first whose tries reach a new end),
// and for the dots chains while all of them are walked: a chain's row r is
// a function of its row r-1 and of prefix ORs that a repeated row leaves as
// they were.
class RowTable {
public:
    // Words of the rows kept, beyond which the pair goes another way.
    static constexpr std::size_t kMaxKeptWords = std::size_t{6} << 20;  // 48 MB

    // A table kept for the next pair gives back what a long pair took.
    void Trim() {
        if (rows_.capacity() > (std::size_t{1} << 17)) rows_ = {};
        if (w_ > 64) {
            for (Row& row : equal_) row = {};
            for (Saved& saved : saved_) saved = {};
        }
    }

    // Whether the rows kept stay within their budget. (The work is what it
    // is: no other way decides these pairs in less.)
    static bool Fits(std::string_view rows, std::string_view columns) {
        const std::size_t dots = Dots(rows);
        const std::size_t levels = dots > 0 ? dots : 1;
        const std::size_t column_dots = Dots(columns);
        if (column_dots >= 2) {  // moving ends: level by level, and the chains
            if (column_dots > dots || column_dots > kMaxMovingLevels) return false;
            return rows.size() - dots + 7 * column_dots <= kMaxKeptWords / Words(columns.size());
        }
        return KeptRows(rows.size() - dots, levels) <= kMaxKeptWords / Words(columns.size());
    }
    // Levels whose column end moves (the columns' final dots), beyond which
    // the pair goes another way: each costs a walk of the dots chains.
    static constexpr std::size_t kMaxMovingLevels = 64;

    // rows_are_name: R is the name, whose star comes first where both texts
    // have one.
    // The same where the columns hold ".*" but the rows do not, and the rows
    // end in two or more dots. Then a try made from a row with final dots
    // left removes one from it and appends nothing to either side (the row
    // has no ".*" to show, and ends in "."), so levels 1 and up are the rows
    // above; only level 0, the rows R'[i..] against the columns with
    // nothing more to remove, meets appended tails, and the table over
    // remainders gives it: L(i, 0)[j] is its loop on R'[i..] and C[j, e).
    static bool FitsWithTails(std::string_view rows, std::string_view columns) {
        const std::size_t dots = Dots(rows);
        const std::size_t interior = rows.size() - dots;
        const std::size_t words = Words(columns.size());
        return dots >= 2 && interior <= kMaxKeptWords / words &&
               TailTable::Fits(interior, columns.size(), 1);
    }
    bool RunWithTails(std::string_view rows, std::string_view columns, bool rows_are_name) {
        std::string_view interior = rows.substr(0, rows.size() - Dots(rows));
        std::string_view plain_columns = columns;
        if (!plain_columns.empty() && plain_columns.back() == '.') plain_columns.remove_suffix(1);
        thread_local TailTable tails;
        if (rows_are_name)
            tails.Start(interior, plain_columns);
        else
            tails.Start(plain_columns, interior);
        tails_ = &tails;
        const bool result = Run(rows, columns, rows_are_name);
        detail::last_match_cost.kept_bytes += tails.Cells();
        tails_ = nullptr;
        tails.Trim();
        return result;
    }

    bool Run(std::string_view rows, std::string_view columns, bool rows_are_name) {
        rows_are_name_ = rows_are_name;
        detail::last_match_cost = {};
        detail::last_match_cost.by_rows = true;
        const std::size_t p = Dots(rows);
        r_ = rows.substr(0, rows.size() - p);
        const std::size_t top = p > 0 ? p - 1 : 0;  // final dots left once the top has removed one
        c_ = columns;
        if (!c_.empty() && c_.back() == '.') c_.remove_suffix(1);
        e_ = c_.size();
        w_ = Words(columns.size());
        Prepare();
        const std::size_t n = r_.size();
        if (n == 0 && top == 0) return e_ > 0 && (stars_suffix_[0] & 1);  // an empty name or pattern
        if (e_ == 0) return AllStars(0, top);

        if (Dots(columns) >= 2) return RunMovingEnds(top, Dots(columns));
        if (tails_ == nullptr && ByCharacters(n, top + 1)) return RunByCharacters(top);
        const bool keep = top > 0;  // levels below the top: their rows are kept
        detail::last_match_cost.kept_bytes = (keep ? n * w_ : 0) * sizeof(std::uint64_t);
        Row dots(w_, 0), dots_below(w_, 0), dots_or(w_, 0), row_a(w_, 0), row_b(w_, 0), sb(w_, 0);
        if (keep) rows_.assign(n * w_, 0);
        hi_.assign(n + 1, kNone);
        hi_below_.assign(n + 1, kNone);
        const Row& eq = Equal('.');
        const Row* next = &dots;  // L(i+1, c)
        for (std::size_t c = 0; c <= top; ++c) {
            bool same = true;  // every row of level c so far equals its row of level c-1
            // L(dots c); dots_or: the OR of the dots rows below c. Words from
            // the left end of the row: a word reads the next one's lowest bit.
            std::size_t hi = kNone;
            if (c == 0) {
                dots = stars_suffix_;
                hi = Highest(dots);
            } else {
                for (std::size_t w = w_; w-- > 0;) {
                    dots_or[w] |= dots_below[w];
                    const std::uint64_t diagonal = Shifted(dots_below, w);
                    const std::uint64_t value =
                        ((eq[w] & diagonal) | (s_[w] & (Shifted(dots_or, w) | last_[w]))) & below_e_[w];
                    dots[w] = value;
                    if (hi == kNone && value) hi = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(value));
                }
            }
            detail::last_match_cost.word_steps += (n + 1) * w_;
            hi_[n] = hi;
            next = &dots;
            Row* current = &row_a;
            // One level: whether L(i+1) equals L(i+2), both rows of the
            // general form (see Repeated rows).
            bool repeating = false;
            const bool plain_level = !keep && tails_ == nullptr;
            // One level of a long text: the state after row i is L(i), SB(i)
            // and L(i)'s highest bit, and row i is one function of R'[i], of
            // whether it is the last or R'[i..] stars only, and of the state
            // after row i+1. So where the state after row i equals the one
            // after row i+p and the text below i repeats with period p, the
            // rows down to where it stops repeating are the rows p (or a
            // multiple) higher. The states of a few positions in every
            // kCheckEvery are kept to find that (hostile texts are
            // repetitions, and their rows soon repeat with them).
            const bool skip = plain_level && skip_repeats_ && n >= 4 * kCheckEvery;
            if (skip) {
                for (Saved& saved : saved_) {
                    saved.l.resize(w_);
                    saved.sb.resize(w_);
                    saved.at = kNone;
                }
            }
            auto skipped = [&](std::size_t& i) {
                if (i % kCheckEvery < kSaved) {
                    Saved& saved = saved_[i % kSaved];
                    saved.l = *next;
                    saved.sb = sb;
                    saved.hi = hi_[i];
                    saved.at = i;
                }
                if (i % kCheckEvery != 0 || i < kSaved) return false;
                const Saved& now = saved_[i % kSaved];
                for (std::size_t p = 1; p < kSaved; ++p) {
                    const Saved& old = saved_[(i + p) % kSaved];
                    if (old.at != i + p || old.hi != now.hi || old.l != now.l || old.sb != now.sb) continue;
                    std::size_t j = i;
                    while (j > 0 && r_[j - 1] == r_[j - 1 + p] && AllStars(j - 1, 0) == AllStars(j - 1 + p, 0)) --j;
                    if (i - j < kSaved) continue;
                    const Saved& target = saved_[(j + (i - j + p - 1) / p * p) % kSaved];
                    Row* const into = next == &row_a ? &row_a : &row_b;  // a row made: never the dots row
                    *into = target.l;
                    sb = target.sb;
                    hi_[j] = target.hi;
                    i = j;
                    return true;
                }
                return false;
            };
            for (std::size_t i = n; i-- > 0;) {
                if (plain_level && repeating && r_[i] == r_[i + 1] && AllStars(i, 0) == AllStars(i + 1, 0)) {
                    hi_[i] = hi_[i + 1];  // L(i) = L(i+1): next stays, sb gains nothing
                    if (skip && skipped(i)) repeating = false;
                    continue;
                }
                std::uint64_t* slot = keep ? &rows_[i * w_] : nullptr;
                if (i + 1 == n) {  // SB(dots c), and L(i, c-1) with it
                    if (c == 0)
                        std::fill(sb.begin(), sb.end(), 0);
                    else
                        for (std::size_t w = 0; w < w_; ++w) sb[w] = dots_or[w] | slot[w];
                } else if (c > 0) {
                    for (std::size_t w = 0; w < w_; ++w) sb[w] |= slot[w];  // L(i, c-1): SB(i, c)
                }
                const std::size_t pop_hi = c == 0 ? hi_[i + 1] : hi_below_[i + 1];
                if (c == 0 && tails_ != nullptr) {
                    hi_[i] = RowFromTails(i, *current);
                    for (std::size_t w = 0; w < w_; ++w) sb[w] |= (*current)[w];
                } else {
                    hi_[i] = Step(i, c, *next, pop_hi, sb, *current, /*fill=*/c == 0);
                }
                if (keep) {
                    if (c > 0 && same) same = std::equal(current->begin(), current->end(), slot);
                    std::copy(current->begin(), current->end(), slot);
                }
                repeating = plain_level && i + 2 <= n - 1 && r_[i] == r_[i + 1] && equals_next_;
                next = current;
                current = current == &row_a ? &row_b : &row_a;
                if (skip && skipped(i)) repeating = false;
            }
            // A level equal to the one below repeats to the top (see Settled).
            if (c > 0 && c < top && same && dots == dots_below) break;
            std::swap(hi_, hi_below_);
            if (c < top) std::swap(dots, dots_below);
        }
        // next holds L(0, top), or the dots row top when R' is empty.
        return (*next)[0] & 1;
    }

private:
    using Row = std::vector<std::uint64_t>;
    static constexpr std::size_t kNone = std::size_t(-1);

    // The same rows in the other order, for few levels and a long R': i from
    // |R'| - 1 down, every level of row i from the levels of row i+1 (and
    // the level below of row i itself), so that three rows a level are kept.
    // Levels whose dots rows repeat the one below start alike, and stay
    // alike while their rows do: levels group + 1 .. top share one state
    // (next, SB and the highest bit of row i+1) until their rows part. Row
    // (i, c) of such a level is the same function of that state and of
    // (i, c-1), so once (i, k) equals (i, k-1) (with the same highest bit
    // below) every level above k gives that row too, and from k on their new
    // states are alike again: only the levels below k are walked apart.
    // Hostile texts of many final dots have their levels alike, and so cost
    // a level or two a row instead of every level.
    bool RunByCharacters(std::size_t top) {
        const std::size_t n = r_.size(), levels = top + 1;
        detail::last_match_cost.kept_bytes = 3 * levels * w_ * sizeof(std::uint64_t);
        std::vector<Row> next(levels, Row(w_, 0)), current(levels, Row(w_, 0)), sb(levels, Row(w_, 0));
        std::vector<std::size_t> hi_next(levels), hi_current(levels);
        // Row n of every level is its dots row; SB(n, c) the OR of those below.
        Row dots_or(w_, 0), group_sb(w_, 0);
        const Row& eq = Equal('.');
        std::size_t group = top;  // levels group + 1 .. top are level group + 1
        for (std::size_t c = 0; c < levels; ++c) {
            if (c == 0) {
                next[0] = stars_suffix_;
            } else {
                for (std::size_t w = 0; w < w_; ++w) dots_or[w] |= next[c - 1][w];
                for (std::size_t w = 0; w < w_; ++w) {
                    const std::uint64_t diagonal = Shifted(next[c - 1], w);
                    next[c][w] = ((eq[w] & diagonal) | (s_[w] & (Shifted(dots_or, w) | last_[w]))) &
                                 below_e_[w];
                }
                sb[c] = dots_or;
            }
            hi_next[c] = Highest(next[c]);
            detail::last_match_cost.word_steps += w_;
            // dots(c) = dots(c-1): every level above has this dots row and this SB.
            if (c > 0 && next[c] == next[c - 1]) {
                group = c - 1;
                break;
            }
        }
        for (std::size_t i = n; i-- > 0;) {
            for (std::size_t c = 0; c <= group; ++c) {
                if (c > 0)
                    for (std::size_t w = 0; w < w_; ++w) sb[c][w] |= current[c - 1][w];  // L(i, c-1)
                const std::size_t pop_hi = c == 0 ? hi_next[0] : hi_next[c - 1];
                hi_current[c] = Step(i, c, next[c], pop_hi, sb[c], current[c], /*fill=*/c == 0);
            }
            detail::last_match_cost.word_steps += (group + 1) * w_;
            if (group < top) {
                const std::size_t g = group + 1;
                group_sb = sb[g];
                std::size_t k = g;
                for (; k <= top; ++k) {
                    for (std::size_t w = 0; w < w_; ++w) sb[k][w] = group_sb[w] | current[k - 1][w];
                    const std::size_t pop_hi = k == g ? hi_next[group] : hi_next[g];
                    hi_current[k] = Step(i, k, next[g], pop_hi, sb[k], current[k], /*fill=*/false);
                    detail::last_match_cost.word_steps += w_;
                    if ((k > g || hi_next[group] == hi_next[g]) && current[k] == current[k - 1]) break;
                }
                group = k <= top ? k - 1 : top;
            }
            // Levels whose state has come to be the group's join it (the
            // group's state is that of its lowest level).
            while (group >= 1 && group < top && current[group] == current[group + 1] && sb[group] == sb[group + 1])
                --group;
            if (group == top && top >= 2 && current[top - 1] == current[top] && sb[top - 1] == sb[top]) {
                group = top - 2;
                while (group >= 1 && current[group] == current[group + 1] && sb[group] == sb[group + 1]) --group;
            }
            std::swap(next, current);
            std::swap(hi_next, hi_current);
        }
        return (next[std::min(top, group + 1)][0] & 1) != 0;
    }

    static std::size_t Dots(std::string_view text) {
        const std::size_t last = text.find_last_not_of('.');
        return last == std::string_view::npos ? text.size() : text.size() - 1 - last;
    }
    // Rows kept: one level of rows (level by level), or three rows a level
    // (character by character), whichever is fewer; none beyond a handful
    // for one level.
    static std::size_t KeptRows(std::size_t interior, std::size_t levels) {
        if (levels == 1) return 0;
        return std::min(interior, 3 * levels);
    }
    static bool ByCharacters(std::size_t interior, std::size_t levels) {
        return levels > 1 && 3 * levels < interior;
    }
    // Bits 0 .. e and one more, so that reading bit j+1 never leaves the row.
    static std::size_t Words(std::size_t columns) { return (columns + 2 + 63) / 64; }

    std::uint64_t Shifted(const Row& row, std::size_t w) const {  // bit j: row[j+1]
        return (row[w] >> 1) | (w + 1 < w_ ? row[w + 1] << 63 : 0);
    }
    std::uint64_t Shifted(const std::uint64_t* row, std::size_t w) const {
        return (row[w] >> 1) | (w + 1 < w_ ? row[w + 1] << 63 : 0);
    }
    // The highest bit below e, or kNone.
    std::size_t Highest(const Row& row) const { return HighestOf(row); }
    std::size_t HighestOf(const Row& row) const {
        for (std::size_t w = w_; w-- > 0;) {
            const std::uint64_t bits = row[w] & below_e_[w];
            if (bits) return w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
        }
        return kNone;
    }
    std::uint64_t UpTo(std::size_t hi, std::size_t w) const {  // bits j <= hi, j < e
        if (hi == kNone || hi < w * 64) return 0;
        const std::size_t top = hi - w * 64;
        const std::uint64_t mask = top >= 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << top) - 1;
        return mask & below_e_[w];
    }
    bool AllStars(std::size_t i, std::size_t c) const { return c == 0 && row_stars_from_[i] >= r_.size(); }

    // The masks of column end e (bits below e; the bit of e-1; the empty
    // row's bits: C[j, e) holds stars only).
    void SetEnd(std::size_t e) {
        if (e == e_ && !below_e_.empty()) return;
        e_ = e;
        std::fill(below_e_.begin(), below_e_.end(), 0);
        std::fill(last_.begin(), last_.end(), 0);
        std::fill(stars_suffix_.begin(), stars_suffix_.end(), 0);
        for (std::size_t w = 0; w < e / 64; ++w) below_e_[w] = ~std::uint64_t{0};
        if (e % 64) below_e_[e / 64] = (std::uint64_t{1} << (e % 64)) - 1;
        if (e > 0) last_[(e - 1) / 64] = std::uint64_t{1} << ((e - 1) % 64);
        for (std::size_t j = e + 1; j-- > 0;) {
            if (j < e && c_[j] != '*') break;
            stars_suffix_[j / 64] |= std::uint64_t{1} << (j % 64);
        }
    }

    void Prepare() {
        below_e_.assign(w_, 0);
        q_.assign(w_, 0);
        s_.assign(w_, 0);
        last_.assign(w_, 0);
        stars_suffix_.assign(w_, 0);
        for (std::size_t j = 0; j < e_; ++j) {
            below_e_[j / 64] |= std::uint64_t{1} << (j % 64);
            if (c_[j] == '?') q_[j / 64] |= std::uint64_t{1} << (j % 64);
            if (c_[j] == '*') s_[j / 64] |= std::uint64_t{1} << (j % 64);
        }
        top_stars_.assign(w_, 0);
        star_words_.clear();
        for (std::size_t w = 0; w < w_; ++w) {
            const int run = std::countl_one(s_[w]);
            top_stars_[w] = run == 0 ? 0 : ~std::uint64_t{0} << (64 - run);
            if (run == 64) star_words_.push_back(w);
        }
        if (e_ > 0) last_[(e_ - 1) / 64] = std::uint64_t{1} << ((e_ - 1) % 64);
        for (std::size_t j = e_ + 1; j-- > 0;) {
            if (j < e_ && c_[j] != '*') break;
            stars_suffix_[j / 64] |= std::uint64_t{1} << (j % 64);
        }
        ++generation_;  // every cached row of Equal is stale
        row_stars_from_.assign(r_.size() + 1, r_.size());
        for (std::size_t i = r_.size(); i-- > 0;)
            row_stars_from_[i] = r_[i] == '*' ? row_stars_from_[i + 1] : i;
    }
    // Bit j: C[j] is "?", or no wildcard and equal to ch by the case rule:
    // the columns where the character ch steps to the diagonal.
    const Row& Equal(char ch) {
        const unsigned char folded = FoldCase(static_cast<unsigned char>(ch));
        Row& row = equal_[folded];
        if (equal_generation_[folded] != generation_) {
            equal_generation_[folded] = generation_;
            row.assign(w_, 0);
            for (std::size_t j = 0; j < c_.size(); ++j)
                if (c_[j] == '?' || (c_[j] != '*' && FoldCase(static_cast<unsigned char>(c_[j])) == folded))
                    row[j / 64] |= std::uint64_t{1} << (j % 64);
        }
        return row;
    }

    // L(i, c) into out. next = L(i+1, c) (the dots row c when i+1 = |R'|);
    // pop_hi: SA's number of pop(i+1, c); sb = SB(i+1, c) | L(i, c-1) when
    // c > 0, else SB(i+1, 0), and then the row's own bits join it (the fill;
    // a word of sb is read for the word to its left before it is changed).
    // equals_next_ says afterwards whether out came out equal to next.
    // Both texts end in two or more dots (the rows in at least as many as the
    // columns, qd): a try then removes a final dot of the columns too while
    // they have one, so level c's columns end at e(c) = m - min(p - c, qd)
    // (p the rows' final dots, m the columns' length). Levels up to
    // p - qd share the deepest end and are the levels above; on each level
    // beyond, the dots rows are no longer one for all: dots(r) at level l,
    // D_l(r), is made from D_l(r-1) and the OR of D_{l-1}(r' < r), chains
    // walked side by side for the qd levels that move. A try whose removed
    // dot leaves the columns empty meets an empty row as the routine's
    // "both empty" (false): the OR of the level below loses its empty row's
    // bit at that end. Other rows are as above, with the level's end.
    bool RunMovingEnds(std::size_t top, std::size_t qd) {
        const std::size_t n = r_.size(), p = top + 1, m = c_.size() + 1;
        auto end_of = [&](std::size_t c) { return m - std::min(p - c, qd); };
        const std::size_t base = p - qd;  // the last level of the deepest end
        const std::size_t moving = top - base;  // levels base+1 .. top
        // Chains: for l = base .. top, D_l(r) for r = 0 .. l, walked in r.
        struct Chain {
            Row dots, previous, prefix, below, last, stars;  // D_l(r), D_l(r-1), OR of D_l(< r), masks
            std::size_t end = 0;
        };
        std::vector<Chain> chains(moving + 1);
        for (std::size_t k = 0; k <= moving; ++k) {
            Chain& chain = chains[k];
            chain.end = end_of(base + k);
            SetEnd(chain.end);
            chain.below = below_e_;
            chain.last = last_;
            chain.stars = stars_suffix_;
            chain.dots.assign(w_, 0);
            chain.previous.assign(w_, 0);
            chain.prefix.assign(w_, 0);
        }
        // What the rows of each moving level take from the chains: its dots
        // row, and the OR of the level below's dots rows under it.
        std::vector<Row> level_dots(moving + 1), level_or(moving + 1);
        const Row& eq = Equal('.');
        Row below_or(w_, 0);
        for (std::size_t r = 0; r <= top; ++r) {
            for (std::size_t k = 0; k <= moving; ++k) {
                Chain& chain = chains[k];
                const std::size_t level = base + k;
                if (r > level) continue;
                // The SB of dots(r) at this level: its own prefix at the base
                // (the level below ends alike), else the chain below's, less
                // the empty row's bit at the end its try empties.
                const Row* sb = &chain.prefix;
                if (k > 0) {
                    below_or = chains[k - 1].prefix;
                    const std::size_t empty = chains[k - 1].end;
                    below_or[empty / 64] &= ~(std::uint64_t{1} << (empty % 64));
                    sb = &below_or;
                }
                std::swap(chain.previous, chain.dots);
                if (r == 0) {
                    chain.dots = chain.stars;
                } else {
                    for (std::size_t w = w_; w-- > 0;) {
                        const std::uint64_t diagonal = Shifted(chain.previous, w);
                        chain.dots[w] = ((eq[w] & diagonal & chain.below[w]) |
                                         (s_[w] & (Shifted(*sb, w) | chain.last[w]))) &
                                        chain.below[w];
                    }
                }
                if (k > 0 && r == level) {
                    level_dots[k] = chain.dots;
                    level_or[k] = below_or;
                }
            }
            // Prefixes take D(r) only now: the chain above read them below r.
            bool settled = r > 0 && r < base;
            for (std::size_t k = 0; k <= moving; ++k) {
                Chain& chain = chains[k];
                if (r > base + k) continue;
                settled = settled && chain.dots == chain.previous;
                for (std::size_t w = 0; w < w_; ++w) chain.prefix[w] |= chain.dots[w];
            }
            detail::last_match_cost.word_steps += (moving + 1) * w_;
            // Every chain repeats its last row while all of them are walked
            // (r <= base): the same as steps in a level (see Settled).
            if (settled) r = base;
        }

        // The levels, as Run does, with each level's end.
        detail::last_match_cost.kept_bytes = n * w_ * sizeof(std::uint64_t) + 5 * (moving + 1) * w_ * 8;
        Row dots(w_, 0), dots_below(w_, 0), dots_or(w_, 0), row_a(w_, 0), row_b(w_, 0), sb(w_, 0);
        rows_.assign(n * w_, 0);
        hi_.assign(n + 1, kNone);
        hi_below_.assign(n + 1, kNone);
        const Row* next = &dots;
        for (std::size_t c = 0; c <= top; ++c) {
            bool same = true;
            SetEnd(end_of(c));
            const Row* sb_base = &dots_or;
            if (c <= base) {
                if (c == 0) {
                    dots = stars_suffix_;
                } else {
                    for (std::size_t w = w_; w-- > 0;) {
                        dots_or[w] |= dots_below[w];
                        const std::uint64_t diagonal = Shifted(dots_below, w);
                        dots[w] = ((eq[w] & diagonal) | (s_[w] & (Shifted(dots_or, w) | last_[w]))) &
                                  below_e_[w];
                    }
                }
            } else {
                dots = level_dots[c - base];
                sb_base = &level_or[c - base];
            }
            hi_[n] = Highest(dots);
            detail::last_match_cost.word_steps += (n + 1) * w_;
            next = &dots;
            Row* current = &row_a;
            for (std::size_t i = n; i-- > 0;) {
                std::uint64_t* slot = &rows_[i * w_];
                if (i + 1 == n) {
                    if (c == 0)
                        std::fill(sb.begin(), sb.end(), 0);
                    else
                        for (std::size_t w = 0; w < w_; ++w) sb[w] = (*sb_base)[w] | slot[w];
                } else if (c > 0) {
                    for (std::size_t w = 0; w < w_; ++w) sb[w] |= slot[w];
                }
                const std::size_t pop_hi = c == 0 ? hi_[i + 1] : hi_below_[i + 1];
                hi_[i] = Step(i, c, *next, pop_hi, sb, *current, /*fill=*/c == 0);
                // A try from the level above may reach this level's empty
                // columns (its end is one further): the row's own bit there.
                if (c < top && end_of(c + 1) > e_ && (((*current)[e_ / 64] >> (e_ % 64)) & 1)) hi_[i] = e_;
                if (c > 0 && same) same = std::equal(current->begin(), current->end(), slot);
                std::copy(current->begin(), current->end(), slot);
                next = current;
                current = current == &row_a ? &row_b : &row_a;
            }
            const bool settled = c > 0 && c + 1 < base && same && dots == dots_below;
            std::swap(hi_, hi_below_);
            if (c < top) std::swap(dots, dots_below);
            // Levels c .. base-1 share one end and equal each other (see
            // Settled); level base is the first whose try reaches a new end.
            if (settled) c = base - 1;
        }
        return (*next)[0] & 1;
    }

    // L(i, 0) from the table over remainders; the highest bit below e.
    std::size_t RowFromTails(std::size_t i, Row& out) {
        std::fill(out.begin(), out.end(), 0);
        std::size_t hi = kNone;
        for (std::size_t j = 0; j <= e_; ++j) {
            if (rows_are_name_ ? tails_->Loop(i, j) : tails_->Loop(j, i)) {
                out[j / 64] |= std::uint64_t{1} << (j % 64);
                if (j < e_) hi = j;
            }
        }
        return hi;
    }

    // Returns the highest bit of the row below e, or kNone.
    std::size_t Step(std::size_t i, std::size_t c, const Row& next, std::size_t pop_hi, Row& sb, Row& out,
                     bool fill) {
        const char x = r_[i];
        if (x == '?') return fill ? StepOf<kRowAny, true>(i, c, next, pop_hi, sb, out)
                                  : StepOf<kRowAny, false>(i, c, next, pop_hi, sb, out);
        if (x == '*' && rows_are_name_)  // the name's star first: C's stars are left alone
            return fill ? StepOf<kRowStarFirst, true>(i, c, next, pop_hi, sb, out)
                        : StepOf<kRowStarFirst, false>(i, c, next, pop_hi, sb, out);
        if (x == '*')
            return fill ? StepOf<kRowStarSecond, true>(i, c, next, pop_hi, sb, out)
                        : StepOf<kRowStarSecond, false>(i, c, next, pop_hi, sb, out);
        return fill ? StepOf<kRowLetter, true>(i, c, next, pop_hi, sb, out)
                    : StepOf<kRowLetter, false>(i, c, next, pop_hi, sb, out);
    }

    // What the row's first character is: "?", a star tried before the
    // columns' stars, a star tried after them, or any other character.
    enum RowKind { kRowAny, kRowStarFirst, kRowStarSecond, kRowLetter };

    template <RowKind kind, bool fill>
    std::size_t StepOf(std::size_t i, std::size_t c, const Row& next, std::size_t pop_hi, Row& sb, Row& out) {
        const bool alone = i + 1 == r_.size() && c == 0;  // X is its first character alone
        const std::uint64_t* eq = kind == kRowLetter ? Equal(r_[i]).data() : nullptr;
        const std::uint64_t* next_words = next.data();
        std::uint64_t* sb_words = sb.data();
        std::uint64_t differs = 0;  // bits in which out and next differ
        const std::size_t end_word = e_ / 64;
        const bool stars_only = AllStars(i, c);
        // Words from the right: bit j reads bit j+1, the lowest bit of the
        // word to the right, kept from the step before.
        std::uint64_t next_right = 0, sb_right = 0;
        std::uint64_t carry = 0;  // bit 0 of the word to the right, once done
        std::size_t hi = kNone;
        // One word; at the row's end (edge) with its masks, else every bit
        // is below e - 1: the mask of e is all ones, e - 1 and e are not met.
        // Rows with stars of C to fill join SB, and are compared with next,
        // once every word is done (their inner words take another way).
        constexpr bool kStarred = kind == kRowLetter || kind == kRowStarSecond;
        auto word = [&](std::size_t w, auto edge, auto seek_hi) {
            constexpr bool kEdge = decltype(edge)::value;
            constexpr bool kSeekHi = decltype(seek_hi)::value;  // no bit below e met yet
            const std::uint64_t next_word = next_words[w], sb_word = sb_words[w];
            const std::uint64_t diagonal = (next_word >> 1) | (next_right << 63);
            next_right = next_word;
            const std::uint64_t below = kEdge ? below_e_[w] : ~std::uint64_t{0};
            std::uint64_t value;
            if constexpr (kind == kRowAny) {
                value = diagonal & below;
            } else if constexpr (kind == kRowStarFirst) {
                const std::uint64_t row_star = alone ? below : UpTo(pop_hi, w);
                const std::uint64_t q = q_[w] & diagonal;
                value = q | (row_star & ~q_[w]);
            } else {
                const std::uint64_t star_mask = s_[w];
                std::uint64_t plain;
                if constexpr (kind == kRowStarSecond) {
                    const std::uint64_t row_star = alone ? below : UpTo(pop_hi, w);
                    const std::uint64_t q = q_[w] & diagonal;
                    plain = q | (row_star & ~q_[w] & ~star_mask);
                } else {
                    plain = eq[w] & diagonal & below;
                }
                // Stars: true at e-1, or SB[j+1]; with fill, also their right
                // neighbour's own bit.
                const std::uint64_t sb_shifted = (sb_word >> 1) | (sb_right << 63);
                std::uint64_t generate =
                    (plain & ~star_mask) | (star_mask & (kEdge ? sb_shifted | last_[w] : sb_shifted));
                if constexpr (fill) {
                    // Runs of stars filled from their right end inside the
                    // word first: only a star whose right neighbour is set
                    // and that is not set itself needs it; runs of up to 8
                    // in three steps, longer ones in three more. The word to
                    // the right then reaches just the run of stars at the
                    // word's top, whole: so the words do not wait on each
                    // other for more than an OR.
                    if (star_mask & ~generate & (generate >> 1)) {
                        std::uint64_t propagate = star_mask;
                        for (unsigned k = 1; k < 8; k <<= 1) {
                            generate |= propagate & (generate >> k);
                            propagate &= propagate >> k;
                        }
                        if (star_mask & ~generate & (generate >> 1)) {
                            for (unsigned k = 8; k < 64; k <<= 1) {
                                generate |= propagate & (generate >> k);
                                propagate &= propagate >> k;
                            }
                        }
                    }
                    generate |= top_stars_[w] & (std::uint64_t{0} - carry);
                }
                value = generate & below;
            }
            sb_right = sb_word;
            // (A star of the name tried first may leave bits at e and
            // beyond from "?" columns, when the end has moved below them.)
            const std::uint64_t in_row = kind == kRowStarFirst ? value & below : value;
            if (kSeekHi && in_row && hi == kNone) hi = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(in_row));
            // Bit e: X holds stars only.
            if (kEdge && w == end_word && stars_only) value |= std::uint64_t{1} << (e_ % 64);
            out[w] = value;
            if constexpr (fill && !kStarred) sb_words[w] = sb_word | value;
            if constexpr (!kStarred) differs |= value ^ next_word;
            carry = value & 1;
        };
        const std::size_t inner = e_ > 0 ? (e_ - 1) / 64 : 0;  // words below this one hold no e - 1 nor e
        std::size_t w = w_;
        for (; w > inner; --w) word(w - 1, std::true_type{}, std::true_type{});
        if constexpr (kStarred) {
            std::uint64_t* out_words = out.data();
            if (inner > 0) {
                if constexpr (kind == kRowLetter) {
                    LetterRowWords(next_words, sb_words, s_.data(), eq, out_words, inner, fill);
                } else {
                    // The columns the row's star reaches: all when it is
                    // alone, else those up to pop_hi.
                    std::size_t full = 0;
                    std::uint64_t part = 0;
                    if (alone) {
                        full = inner;
                    } else if (pop_hi != kNone) {
                        full = pop_hi / 64;
                        part = pop_hi % 64 == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (pop_hi % 64)) - 1;
                    }
                    StarRowWords(next_words, sb_words, s_.data(), q_.data(), out_words, inner, fill, full, part);
                }
                if constexpr (fill) {
                    // The carry: a word's top run of stars takes the lowest
                    // bit of the word to its right. That bit is final once
                    // the words of stars alone are (a fill changes no other
                    // word's lowest bit): those first, from the right, each
                    // waiting on the one before; every other word then with
                    // the join below, waiting on none.
                    for (auto it = std::lower_bound(star_words_.begin(), star_words_.end(), inner);
                         it != star_words_.begin();) {
                        const std::size_t v = *--it;
                        out_words[v] |= std::uint64_t{0} - (out_words[v + 1] & 1);
                    }
                }
                if constexpr (fill) differs = CarryAndJoinRow(sb_words, out_words, next_words, top_stars_.data(), inner);
                else differs = JoinRow<false>(sb_words, out_words, next_words, 0, inner);
                if (hi == kNone)
                    for (std::size_t v = inner; v-- > 0;)
                        if (out_words[v]) {
                            hi = v * 64 + 63 - static_cast<std::size_t>(std::countl_zero(out_words[v]));
                            break;
                        }
            }
            differs |= fill ? JoinRow<true>(sb_words, out_words, next_words, inner, w_)
                            : JoinRow<false>(sb_words, out_words, next_words, inner, w_);
        } else {
            for (; w > 0 && hi == kNone; --w) word(w - 1, std::false_type{}, std::true_type{});
            for (; w > 0; --w) word(w - 1, std::false_type{}, std::false_type{});
        }
        equals_next_ = differs == 0;
        return hi;
    }

public:
    bool skip_repeats_ = true;  // false: every row made (for the tests)

private:
    static constexpr std::size_t kCheckEvery = 128, kSaved = 9;  // periods up to kSaved - 1
    struct Saved {
        Row l, sb;
        std::size_t hi = kNone, at = kNone;
    };
    std::array<Saved, kSaved> saved_;
    bool equals_next_ = false;
    bool rows_are_name_ = true;
    TailTable* tails_ = nullptr;  // level 0 when the columns hold ".*"
    std::string_view r_, c_;
    std::size_t e_ = 0, w_ = 0;
    Row below_e_, q_, s_, last_, stars_suffix_;
    Row top_stars_;  // per word, the run of C's stars that ends at its highest bit
    std::vector<std::size_t> star_words_;  // the words that are stars alone, in order
    std::array<Row, 256> equal_;
    std::array<std::uint64_t, 256> equal_generation_{};
    std::uint64_t generation_ = 0;
    std::vector<std::size_t> row_stars_from_;
    std::vector<std::uint64_t> rows_;
    std::vector<std::size_t> hi_, hi_below_;
};

// The words from..to-1 of one row of TailRowTable at its top level, before
// the carry into each word's top run of stars (see TailRowTable::TopLevel).
// Bit j reads bit j+1 of next, sb and extra (each a word longer than the
// row, its last word zero), so no word waits on another and the loops run
// in vector registers. What the row's first character is decides the loop:
//   TailAnyWords       "?": the diagonal
//   TailStarFirstWords the name's star, tried before the columns' stars:
//                      "?" columns on the diagonal, every other one SA's
//   TailStarWords      the pattern's star, tried after them: the same off
//                      the columns' stars, which take their tries
//   TailLetterWords    any other character: its equal columns on the
//                      diagonal (equal: those and the "?" ones), and the
//                      columns' stars' tries
// A column's star is true where SB or extra (the row's F from other rows)
// is set one bit on (SB holds the segments' empty bits, so a segment's
// last star is true), and along the run of stars whose right neighbour's F
// is the row itself (prop). Every mask is within the level's columns.
namespace tail_words {

inline std::uint64_t On(const std::uint64_t* row, std::size_t w) { return (row[w] >> 1) | (row[w + 1] << 63); }

struct Columns {
    const std::uint64_t* below;     // the level's columns
    const std::uint64_t* q;         // "?" columns
    const std::uint64_t* not_q;     // the other columns
    const std::uint64_t* plain;     // columns neither "?" nor a star
    const std::uint64_t* stars;     // star columns
    const std::uint64_t* prop;      // stars whose right neighbour's F is the row's own bit
};

template <bool kStarred, typename Plain>
inline void Words(const Columns& c, const std::uint64_t* __restrict next, const std::uint64_t* __restrict sb,
                  const std::uint64_t* __restrict extra, std::uint64_t* __restrict out, std::size_t from,
                  std::size_t to, Plain plain) {
    for (std::size_t w = from; w < to; ++w) {
        const std::uint64_t value = plain(w, On(next, w));
        if constexpr (kStarred)
            out[w] = FillStarsInWord(value | (c.stars[w] & (On(sb, w) | On(extra, w))), c.prop[w]);
        else
            out[w] = value;
    }
}

}  // namespace tail_words

DICT_TAIL_WORDS_TARGETS
void TailAnyWords(const tail_words::Columns& c, const std::uint64_t* next, std::uint64_t* out, std::size_t from,
                  std::size_t to) {
    const std::uint64_t* below = c.below;
    tail_words::Words<false>(c, next, nullptr, nullptr, out, from, to,
                             [below](std::size_t w, std::uint64_t diagonal) { return diagonal & below[w]; });
}

DICT_TAIL_WORDS_TARGETS
void TailStarFirstWords(const tail_words::Columns& c, const std::uint64_t* next, const std::uint64_t* sa,
                        std::uint64_t* out, std::size_t from, std::size_t to) {
    const std::uint64_t *q = c.q, *not_q = c.not_q;
    tail_words::Words<false>(c, next, nullptr, nullptr, out, from, to,
                             [q, not_q, sa](std::size_t w, std::uint64_t diagonal) {
                                 return (q[w] & diagonal) | (not_q[w] & sa[w]);
                             });
}

DICT_TAIL_WORDS_TARGETS
void TailStarWords(const tail_words::Columns& c, const std::uint64_t* next, const std::uint64_t* sa,
                   const std::uint64_t* sb, const std::uint64_t* extra, std::uint64_t* out, std::size_t from,
                   std::size_t to) {
    const std::uint64_t *q = c.q, *plain = c.plain;
    tail_words::Words<true>(c, next, sb, extra, out, from, to, [q, plain, sa](std::size_t w, std::uint64_t diagonal) {
        return (q[w] & diagonal) | (plain[w] & sa[w]);
    });
}

DICT_TAIL_WORDS_TARGETS
void TailLetterWords(const tail_words::Columns& c, const std::uint64_t* next, const std::uint64_t* equal,
                     const std::uint64_t* sb, const std::uint64_t* extra, std::uint64_t* out, std::size_t from,
                     std::size_t to) {
    tail_words::Words<true>(c, next, sb, extra, out, from, to,
                            [equal](std::size_t w, std::uint64_t diagonal) { return equal[w] & diagonal; });
}

// The carry into each word's top run of stars (top: that run, where the
// row's own bit is read; null: the row has no column stars to fill), then
// the row's F = (L & keep) | extra (keep and extra within the columns) into
// f, the block's own words (f[0] for word from), and its SB = F | sb; fo,
// when given, takes L & dsc (the F a row without ".*" reads from its twin
// with ".*"). The lowest bit of the word to the right is final here: only
// words of stars alone change theirs, and the caller has carried those
// first.
namespace tail_words {

template <bool kCarry, bool kFo>
inline void Carry(std::uint64_t* __restrict out, const std::uint64_t* __restrict top,
                  const std::uint64_t* __restrict keep, const std::uint64_t* __restrict extra,
                  const std::uint64_t* __restrict sb, std::uint64_t* __restrict f, std::uint64_t* __restrict sb_out,
                  const std::uint64_t* __restrict dsc, std::uint64_t* __restrict fo, std::size_t from,
                  std::size_t to) {
    for (std::size_t w = from; w < to; ++w) {
        std::uint64_t value = out[w];
        if constexpr (kCarry) {
            value |= top[w] & (std::uint64_t{0} - (out[w + 1] & 1));
            out[w] = value;
        }
        const std::uint64_t fw = (value & keep[w]) | extra[w];
        f[w - from] = fw;
        sb_out[w] = fw | sb[w];
        if constexpr (kFo) fo[w] = value & dsc[w];
    }
}

}  // namespace tail_words

DICT_TAIL_WORDS_TARGETS
void TailCarryWords(std::uint64_t* out, const std::uint64_t* top, const std::uint64_t* keep,
                    const std::uint64_t* extra, const std::uint64_t* sb, std::uint64_t* f, std::uint64_t* sb_out,
                    const std::uint64_t* dsc, std::uint64_t* fo, std::size_t from, std::size_t to) {
    using tail_words::Carry;
    if (top != nullptr && fo != nullptr) Carry<true, true>(out, top, keep, extra, sb, f, sb_out, dsc, fo, from, to);
    else if (top != nullptr) Carry<true, false>(out, top, keep, extra, sb, f, sb_out, dsc, fo, from, to);
    else if (fo != nullptr) Carry<false, true>(out, top, keep, extra, sb, f, sb_out, dsc, fo, from, to);
    else Carry<false, false>(out, top, keep, extra, sb, f, sb_out, dsc, fo, from, to);
}

// Every other pair (".*" in either text, whatever the sizes and final dots,
// and pairs without it whose texts both end in more dots than the row table
// takes): TailTable's functions L, SA, SB and F, a whole row of one side's
// states at a time. The rows are the remainders of the text with more final
// dots (the name on a tie), R = R' + dr dots, as in the row table: R'[i..]
// with c dots left (c = dr - 1 - level, at least 0), c dots alone, and, at
// c = 0, the tailed ones R'[i..] + ".*" (the dotless suffix of R' only: a
// text is extended only while it holds no "."), ".*", "*" and "*.*".
//
// The columns are the other text's states laid out as the strings they are,
// so that "one character on" is "bit j reads bit j+1" everywhere:
//   S0  C[q, e) for q = 0 .. e (bit e the empty text), e the level's end
//       (bits past it unused, so a popped final dot keeps every position);
//   S2  C[q, e') + ".*" for q from the dotless suffix of C' = C less its
//       final dots (e' its length; from a word boundary on, so that S0's
//       bit q and S2's bit for q are whole words apart), then "*", empty;
//   S3  "*.*", ".*", "*", empty.
// A string in two segments is simply there twice. Every bit is the routine
// on its strings, so a row holds the true values wherever it is read.
//
// A row X (not empty, first character x) from the rows one character on:
//   '?' on either side, or equal characters: L(Next X)[j+1]
//   x a star (the name's star first where both have one):
//                   true if Next X is empty, else SA(Next X)[j]
//   C's star:       true if j+1 is a segment's end, else SB(X)[j+1]
//   bit j empty:    X holds stars only
// with SB(X) = F(X) | SB(Next X), SA(X)[j] = some F(X)[k], k >= j in j's
// segment and not its end (a highest-bit test per segment), and F(X)[j]
// the routine one level deeper on X's and j's texts after their dot rules.
// At most one side is extended by one application of the rules: X takes
// ".*" only when j's text holds ".*", hence a ".", so j's is not extended.
// So F(X) is a blend under the mask "column holds .*" (DSC) of two rows
// of the deeper level, each remapped by the column's rule: identity, or a
// final dot popped (the same bit: the end moves), or, where X's rule left
// a text holding ".*" and j's text has no ".", the bit of j's ".*" copy
// (S0 bit q to S2's, a "*" to "*.*").
//   c >= 1: X = R'[i..] + c dots pops its dot: F = remap(L(i, c-1));
//           dots(c): F = L(dots(c-1)), remapped alike
//   c = 0:  nothing pops and the level is its own deeper level, so F(X)
//           reads X's own row: L(X)[j] or L(X)[its ".*" copy] (bits that
//           lie higher, computed first: words are made from the left end),
//           and L(X + ".*") under DSC when X has no "."; C's runs of stars
//           are filled from their right ends as in the row table.
// The rows ".*", "*" and "*.*" read each other at the same or later
// columns, so they are made bit by bit from the right, again until
// nothing changes (the "*" bits read the "*.*" bit back; two passes).
//
// Levels and space are the row table's: level c from the rows of level
// c-1 kept in place (each as its words that are not zero), or character by
// character with six rows a level when that keeps fewer; dots(c) one row
// per level while the columns' end stays (the columns end in at most as
// many dots); on the levels whose end moves (the columns' final dots
// beyond the first) the dots rows are in closed form (see MovingLevels).
// Settled levels end the walk early, by the row table's argument. Work:
// (|R'| + 2) rows a level (twice at c = 0), each row ceil(bits / 64) words
// with bits about |C| + |dotless suffix of C'| + 72.
//
// The top level (c = 0) is made in passes over words that wait on no other
// word (vector registers), and a repeating text's rows are taken from those
// a period higher once they repeat (see TopLevel): with one level, or
// character by character while the levels' rows are few, the rest of such a
// text costs nothing. With one level, the first few dozen states met are
// also kept with the steps between them, so rows that take few states
// without repeating (random letters among stars) cost a look-up each.
class TailRowTable {
public:
    // Words kept (rows and chains), beyond which the pair goes another way.
    static constexpr std::size_t kMaxKeptWords = std::size_t{6} << 20;  // 48 MB

    static bool Fits(std::string_view name, std::string_view pattern) {
        TailRowTable table;
        table.Shape(name, pattern);
        return table.KeptRows() <= kMaxKeptWords / table.w_;
    }
    // Run for pairs beyond Fits: one level's rows are kept from their first
    // to their last word that is not zero (hostile rows are mostly zero),
    // and the walk gives up (false) as soon as what it keeps passes the
    // budget; result is then not set.
    bool TryRun(std::string_view name, std::string_view pattern, bool& result) {
        budget_ = kMaxKeptWords;
        const bool answer = Run(name, pattern);
        if (over_budget_) return false;
        result = answer;
        return true;
    }
    // Run within about steps word steps of the top level (the pairs of one
    // level): false when it gave up before an answer.
    bool RunWithin(std::string_view name, std::string_view pattern, std::size_t steps, bool& result) {
        step_budget_ = steps;
        const bool answer = Run(name, pattern);
        if (over_budget_) return false;
        result = answer;
        return true;
    }

    bool Run(std::string_view name, std::string_view pattern) {
        detail::last_match_cost = {};
        detail::last_match_cost.by_rows = true;
        Shape(name, pattern);
        Prepare();
        detail::last_match_cost.kept_bytes = KeptRows() * w_ * sizeof(std::uint64_t);
        SetEnd(End(0), true);
        const bool tails = r_.find(".*") != std::string_view::npos || c_.find(".*") != std::string_view::npos;
        if (tails) Tails();
        if (!by_characters_) TopLevel(tails);
        if (over_budget_) return false;
        if (top_ == 0) return Answer();
        if (by_characters_) levels_.assign(top_ + 1, LevelRows{});
        Row dots = stars_, dots_next(w_), sb_dots(w_, 0), sb_next(w_), fo(w_), sa(w_);
        // Levels with the columns' end of the top: dots(c) from dots(c-1)
        // and the OR of the dots rows below (SB of dots(c) before its own F).
        std::size_t settled_at = 0;
        for (std::size_t c = 1; c <= base_; ++c) {
            Masked(dots, fo);  // F(dots(c)) = L(dots(c-1))
            Step('.', dots, c == 1, nullptr, c > 1 ? &sb_dots : nullptr, &fo, nullptr, nullptr, false, dots_next);
            for (std::size_t w = 0; w < w_; ++w) sb_next[w] = sb_dots[w] | fo[w];
            SegmentSuffix(fo, sa);
            const bool same = Level(c, dots_next, sa, sb_next);
            if (over_budget_) return false;
            const bool settled = same && dots_next == dots && sb_next == sb_dots;
            std::swap(dots, dots_next);
            std::swap(sb_dots, sb_next);
            if (settled) settled_at = c, c = base_;  // every level up to base is this one
        }
        group_from_ = base_;
        if (by_characters_ && settled_at > 0) {
            // Levels settled_at .. base start alike: one state for them all
            // until their rows part (Upper).
            group_ = std::move(levels_[settled_at]);
            levels_[settled_at] = LevelRows{};
            group_from_ = settled_at - 1;
        }
        dots_top_ = dots;
        if (base_ < top_) MovingLevels();
        if (over_budget_) return false;
        if (by_characters_) {
            TopLevel(tails);
            if (rp_ > 0) row0_ = top_ > group_from_ && top_ <= base_ ? group_.l : levels_[top_].l;
        }
        return Answer();
    }

private:
    using Row = std::vector<std::uint64_t>;
    static constexpr std::size_t kNone = std::size_t(-1);

    static void Set(Row& row, std::size_t j) { row[j / 64] |= std::uint64_t{1} << (j % 64); }
    static void Clear(Row& row, std::size_t j) { row[j / 64] &= ~(std::uint64_t{1} << (j % 64)); }
    static bool Get(const Row& row, std::size_t j) { return (row[j / 64] >> (j % 64)) & 1; }
    static void SetRange(Row& row, std::size_t lo, std::size_t hi) {  // bits [lo, hi)
        for (std::size_t j = lo; j < hi && j % 64; ++j) Set(row, j);
        std::size_t j = lo % 64 ? (lo / 64 + 1) * 64 : lo;
        for (; j + 64 <= hi; j += 64) row[j / 64] = ~std::uint64_t{0};
        for (; j < hi; ++j) Set(row, j);
    }
    static void FillRange(Row& row, std::size_t lo, std::size_t hi) {  // bits [lo, hi), whole words at once
        if (lo >= hi) return;
        const std::size_t first = lo / 64, end = (hi - 1) / 64;
        const std::uint64_t low = ~std::uint64_t{0} << (lo % 64);
        const std::uint64_t high = hi % 64 ? (std::uint64_t{1} << (hi % 64)) - 1 : ~std::uint64_t{0};
        if (first == end) {
            row[first] |= low & high;
            return;
        }
        row[first] |= low;
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(first + 1), row.begin() + static_cast<std::ptrdiff_t>(end),
                  ~std::uint64_t{0});
        row[end] |= high;
    }
    std::uint64_t Shifted(const Row& row, std::size_t w) const {  // bit j: row[j+1]
        return (row[w] >> 1) | (w + 1 < w_ ? row[w + 1] << 63 : 0);
    }

    void Shape(std::string_view name, std::string_view pattern) {
        rows_are_name_ = TrailingDots(pattern) <= TrailingDots(name);
        r_ = rows_are_name_ ? name : pattern;
        c_ = rows_are_name_ ? pattern : name;
        nr_ = r_.size();
        nc_ = c_.size();
        dr_ = TrailingDots(r_);
        dc_ = TrailingDots(c_);
        rp_ = nr_ - dr_;
        etc_ = nc_ - dc_;
        top_ = std::max<std::size_t>(dr_, 1) - 1;
        base_ = std::min(top_, top_ + 1 - dc_);
        const std::size_t last_dot = c_.substr(0, etc_).rfind('.');
        g_ = last_dot == std::string_view::npos ? 0 : last_dot + 1;
        // Without ".*" in either text nothing is ever extended: S2 may stay
        // short (its bits are then never read).
        if (r_.find(".*") == std::string_view::npos && c_.find(".*") == std::string_view::npos) g_ = etc_;
        const std::size_t g0 = g_ / 64 * 64;
        base2_ = (nc_ + 1 + 63) / 64 * 64;
        off_ = (base2_ - g0) / 64;
        g0_ = g0;
        sb2_ = base2_ + (etc_ - g0) + 1;
        base3_ = sb2_ + 2;
        bits_ = base3_ + 4;
        w_ = (bits_ + 1 + 63) / 64;
        by_characters_ = top_ > 0 && 6 * (top_ + 1) < rp_ && 6 * (top_ + 1) <= kMaxKeptWords / w_;
    }
    std::size_t KeptRows() const {
        // Rows of one level, some ninety rows of masks and rows under way
        // (the top level's nine positions among them), and five numbers a
        // column for the levels whose end moves.
        return KeptLevelRows() + 96 + (5 * nc_ / 2) / w_ + 1;
    }
    // The columns' end at level c.
    std::size_t End(std::size_t c) const { return nc_ - std::min(top_ - c + 1, dc_); }

    void Prepare() {
        const std::size_t last_r_dot = r_.substr(0, rp_).rfind('.');
        gr_ = last_r_dot == std::string_view::npos ? 0 : last_r_dot + 1;
        rds_ = r_.substr(0, rp_).rfind(".*");
        stars_from_ = rp_;
        while (stars_from_ > 0 && r_[stars_from_ - 1] == '*') --stars_from_;
        // ".*" pairs of C'; the final dots add none (C' ends in no ".").
        const std::size_t last_pair = c_.substr(0, etc_).rfind(".*");
        c_ds_below_ = last_pair == std::string_view::npos ? 0 : last_pair + 1;
        c_stars_from_ = etc_;
        while (c_stars_from_ > 0 && c_[c_stars_from_ - 1] == '*') --c_stars_from_;
        chars_.assign(bits_, '\0');
        for (std::size_t q = 0; q < nc_; ++q) chars_[q] = c_[q];
        for (std::size_t q = g0_; q < etc_; ++q) chars_[base2_ + q - g0_] = c_[q];
        chars_[sb2_ - 1] = '.';
        chars_[sb2_] = '*';
        chars_[base3_] = '*';
        chars_[base3_ + 1] = '.';
        chars_[base3_ + 2] = '*';
        q_.assign(w_, 0);
        s_.assign(w_, 0);
        real_.assign(w_, 0);
        SetRange(real_, 0, nc_);
        SetRange(real_, base2_, sb2_ + 1);
        SetRange(real_, base3_, base3_ + 3);
        for (std::size_t j = 0; j < bits_; ++j) {
            if (!Get(real_, j)) continue;
            if (chars_[j] == '?') Set(q_, j);
            if (chars_[j] == '*') Set(s_, j);
        }
        for (auto& g : equal_generation_) g = 0;
        ++generation_;
        for (Row* row : {&below_, &empty_, &last_, &stars_, &dsc_, &elig_, &elig_s0_}) row->assign(w_, 0);
    }

    // Bit j: chars_[j] is neither wildcard and equals ch by the case rule.
    const Row& Equal(char ch) {
        const unsigned char folded = FoldCase(static_cast<unsigned char>(ch));
        Row& row = equal_[folded];
        if (equal_generation_[folded] != generation_) {
            equal_generation_[folded] = generation_;
            row.assign(w_, 0);
            for (std::size_t j = 0; j < bits_; ++j) {
                const char x = chars_[j];
                if (Get(real_, j) && x != '*' && x != '?' && FoldCase(static_cast<unsigned char>(x)) == folded)
                    Set(row, j);
            }
        }
        return row;
    }

    // The column masks of end e; fixed: the end no longer moves (no pop, so
    // a dotless S0 text may be extended).
    void SetEnd(std::size_t e, bool fixed) {
        if (e == e_ && fixed == fixed_ && have_end_) return;
        if (have_end_ && !fixed && !fixed_ && e == e_ + 1 && e_ > etc_) {
            // One more final dot on a level whose end moves: only the bits at
            // the old and the new end change (S0 ends in "." there, so only
            // the empty text holds stars only, and nothing is extended).
            Set(below_, e_);
            Clear(empty_, e_);
            Set(empty_, e);
            Clear(last_, e_ - 1);
            Set(last_, e_);
            Clear(stars_, e_);
            Set(stars_, e);
            e_ = e;
            return;
        }
        have_end_ = true;
        e_ = e;
        fixed_ = fixed;
        for (Row* row : {&below_, &empty_, &last_, &stars_, &dsc_, &elig_, &elig_s0_})
            std::fill(row->begin(), row->end(), 0);
        SetRange(below_, 0, e);
        Set(empty_, e);
        if (e > 0) Set(last_, e - 1);
        Set(stars_, e);
        if (e == etc_)
            for (std::size_t j = c_stars_from_; j < e; ++j) Set(stars_, j);
        SetRange(dsc_, 0, std::min(c_ds_below_, e));
        if (fixed) SetRange(elig_s0_, g_, e);
        // S2: C[q, e') + ".*", then "*" and the empty text.
        SetRange(below_, base2_, sb2_ + 1);
        SetRange(dsc_, base2_, sb2_);
        Set(last_, sb2_);
        Set(stars_, sb2_);
        Set(stars_, sb2_ + 1);
        Set(empty_, sb2_ + 1);
        Set(elig_, sb2_);
        // S3: "*.*", ".*", "*", the empty text.
        SetRange(below_, base3_, base3_ + 3);
        SetRange(dsc_, base3_, base3_ + 2);
        Set(last_, base3_ + 2);
        Set(stars_, base3_ + 2);
        Set(stars_, base3_ + 3);
        Set(empty_, base3_ + 3);
        Set(elig_, base3_ + 2);
        for (std::size_t w = 0; w < w_; ++w) elig_[w] |= elig_s0_[w];
    }

    // row & below.
    void Masked(const Row& row, Row& out) const {
        for (std::size_t w = 0; w < w_; ++w) out[w] = row[w] & below_[w];
    }
    // out |= the bits of elig read at their ".*" copies in row.
    void ExtendInto(const Row& row, Row& out) const {
        for (std::size_t w = 0; w < w_; ++w)
            if (elig_s0_[w]) out[w] |= elig_s0_[w] & row[w + off_];
        if (Get(row, base3_)) {
            Set(out, sb2_);
            Set(out, base3_ + 2);
        }
    }
    // The column rule applied to a row of the level below: out = row read
    // at each bit's rule (extended when the row text holds ".*").
    void Remap(const Row& row, bool row_dot_star, Row& out) const {
        for (std::size_t w = 0; w < w_; ++w) out[w] = row[w] & (row_dot_star ? ~elig_[w] : ~std::uint64_t{0});
        if (row_dot_star) ExtendInto(row, out);
        for (std::size_t w = 0; w < w_; ++w) out[w] &= below_[w];
    }
    // SA of a row from its F (F holds no end bits): per segment, every bit
    // up to the highest set one.
    void SegmentSuffix(const Row& f, Row& out) const {
        std::fill(out.begin(), out.end(), 0);
        const std::size_t segments[3][2] = {{0, e_}, {base2_, sb2_ + 1}, {base3_, base3_ + 3}};
        for (const auto& segment : segments) {
            const std::size_t lo = segment[0], hi = segment[1];
            if (hi <= lo) continue;
            for (std::size_t w = (hi - 1) / 64 + 1; w-- > lo / 64;) {
                std::uint64_t bits = f[w];
                if (w == (hi - 1) / 64 && hi % 64) bits &= (std::uint64_t{1} << (hi % 64)) - 1;
                if (w == lo / 64) bits &= ~((std::uint64_t{1} << (lo % 64)) - 1);
                if (bits) {
                    SetRange(out, lo, w * 64 + 64 - static_cast<std::size_t>(std::countl_zero(bits)));
                    break;
                }
            }
        }
    }

    // L(X) into out, X not empty with first character x. next: L(Next X)
    // (the stars row when Next X is empty: next_empty); sa_next, sb_next:
    // SA and SB of Next X (sb_next null when Next X is empty); fo: F(X)
    // from other rows; self_id: bits j where F(X)[j] is L(X)[j];
    // self_ext: S0 bits j where F(X)[j] is L(X) at j's ".*" copy.
    void Step(char x, const Row& next, bool next_empty, const Row* sa_next, const Row* sb_next, const Row* fo,
              const Row* self_id, const Row* self_ext, bool all_stars, Row& out) {
        const Row* eq = (x == '*' || x == '?') ? nullptr : &Equal(x);
        std::uint64_t carry = 0;  // bit 0 of the word to the left, done
        for (std::size_t w = w_; w-- > 0;) {
            const std::uint64_t below = below_[w];
            const std::uint64_t diagonal = Shifted(next, w);
            std::uint64_t plain, star_mask;
            if (x == '?') {
                plain = diagonal;
                star_mask = 0;
            } else if (x == '*') {
                const std::uint64_t row_star = next_empty ? ~std::uint64_t{0} : (*sa_next)[w];
                if (rows_are_name_) {
                    plain = (q_[w] & diagonal) | (~q_[w] & row_star);
                    star_mask = 0;
                } else {  // the name's star, a column, comes first
                    plain = (q_[w] & diagonal) | (~q_[w] & ~s_[w] & row_star);
                    star_mask = s_[w];
                }
            } else {
                plain = ((*eq)[w] | q_[w]) & diagonal;
                star_mask = s_[w];
            }
            plain &= below;
            star_mask &= below;
            std::uint64_t value = plain & ~star_mask;
            if (star_mask) {
                std::uint64_t tries = last_[w];
                if (sb_next) tries |= Shifted(*sb_next, w);
                if (fo) tries |= Shifted(*fo, w);
                if (self_ext) {
                    const std::uint64_t here = (*self_ext)[w] ? (*self_ext)[w] & out[w + off_] : 0;
                    const std::uint64_t left = w + 1 < w_ && (*self_ext)[w + 1] ? (*self_ext)[w + 1] & out[w + 1 + off_] : 0;
                    tries |= (here >> 1) | (left << 63);
                }
                std::uint64_t generate = value | (star_mask & tries);
                if (self_id) {
                    std::uint64_t propagate = star_mask & Shifted(*self_id, w);
                    if (propagate & ~generate & ((generate >> 1) | (carry << 63))) {
                        generate |= propagate & (carry << 63);
                        for (unsigned k = 1; k < 64; k <<= 1) {
                            generate |= propagate & (generate >> k);
                            propagate &= propagate >> k;
                        }
                    }
                }
                value = generate & below;
            }
            if (all_stars) value |= empty_[w];
            out[w] = value;
            carry = value & 1;
        }
        detail::last_match_cost.word_steps += w_;
    }

    // The rows "*" (0), ".*" (1) and "*.*" (2) at c = 0, bit by bit from the
    // right until nothing changes.
    void Tails() {
        const std::size_t n = bits_ + 1;
        std::vector<std::uint8_t> l[3], f[3], sa[3], sb[3];
        for (int k = 0; k < 3; ++k) {
            l[k].assign(n, 0);
            f[k].assign(n, 0);
            sa[k].assign(n, 0);
            sb[k].assign(n, 0);
        }
        auto ext = [&](std::size_t j) {
            if (!Get(elig_, j)) return j;
            return j < base2_ ? j + off_ * 64 : base3_;
        };
        for (bool changed = true; changed;) {
            changed = false;
            auto put = [&](std::vector<std::uint8_t>& a, std::size_t j, bool v) {
                if (a[j] != v) {
                    a[j] = v;
                    changed = true;
                }
            };
            for (std::size_t j = bits_; j-- > 0;) {
                if (!Get(below_, j)) {
                    put(l[0], j, Get(empty_, j));  // "*" holds stars only
                    continue;
                }
                const char cc = chars_[j];
                const bool q = cc == '?', star = cc == '*', last = Get(last_, j);
                const bool more = Get(below_, j + 1);  // bit j+1 is not its segment's end
                const bool l0 = q ? Get(stars_, j + 1)
                                  : (!rows_are_name_ && star) ? (last || sb[0][j + 1]) : true;
                put(l[0], j, l0);
                const bool l1 = q ? l[0][j + 1] : star ? (last || sb[1][j + 1]) : cc == '.' ? l[0][j + 1] : false;
                put(l[1], j, l1);
                put(f[1], j, l[1][ext(j)]);
                put(sa[1], j, f[1][j] || (more && sa[1][j + 1]));
                const bool l2 = q ? l[1][j + 1] : (!rows_are_name_ && star) ? (last || sb[2][j + 1]) : sa[1][j];
                put(l[2], j, l2);
                put(f[2], j, l[2][ext(j)]);
                put(f[0], j, Get(dsc_, j) ? l[2][j] : l[0][j]);
                put(sa[0], j, f[0][j] || (more && sa[0][j + 1]));
                put(sa[2], j, f[2][j] || (more && sa[2][j + 1]));
                put(sb[0], j, f[0][j]);
                put(sb[1], j, f[1][j] || sb[0][j]);
                put(sb[2], j, f[2][j] || sb[1][j]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            tail_l_[k].assign(w_, 0);
            tail_sa_[k].assign(w_, 0);
            tail_sb_[k].assign(w_, 0);
            for (std::size_t j = 0; j < bits_; ++j) {
                if (l[k][j]) Set(tail_l_[k], j);
                if (sa[k][j]) Set(tail_sa_[k], j);
                if (sb[k][j]) Set(tail_sb_[k], j);
            }
        }
        detail::last_match_cost.word_steps += 2 * 3 * w_;
    }

    // Level c = 0: the rows R'[i..] and, alongside, R'[i..] + ".*".
    //
    // Each row in a few passes over its words that wait on no other word
    // (see TailAnyWords and the rest): the row's words, the carry into the
    // runs of stars that read the row's own bit, then F and SB with it.
    // The row's F reads L at a column's ".*" copy, which lies in a higher
    // word (S2 and S3 above S0): so the words of S2 and S3 are done first,
    // then those reads (xt), then S0's. SA is kept as the highest bit of F
    // per segment, and laid out as a row only where the row above starts
    // with a star.
    void TopLevel(bool tails) {
        SetEnd(End(0), true);
        rows_.assign(top_ > 0 && !by_characters_ ? rp_ : 0, Packed());
        const std::size_t n = w_ + 1;  // a zero word past the end: bit j+1 is always there to read
        const std::size_t kBlock = std::min(block_, n);
        auto padded = [n](const Row& row) {
            Row out(n, 0);
            std::copy(row.begin(), row.end(), out.begin());
            return out;
        };
        Row f(kBlock), fo(n), xt(n), zero(n);
        // SB rows hold the segments' empty bits: a star before one is its
        // segment's last character, true whatever it tries.
        const Row stars = padded(stars_), tail_l = padded(tail_l_[1]), tail_sa = padded(tail_sa_[1]),
                  below = padded(below_), elig_s0 = padded(elig_s0_), empties = padded(empty_);
        Row tail_sb = padded(tail_sb_[1]);
        for (std::size_t w = 0; w < w_; ++w) tail_sb[w] |= empty_[w];
        Row ones(n, ~std::uint64_t{0}), star_cols(n, 0), q(n, 0), not_q(n, 0), plain(n, 0), dsc(n, 0);
        for (std::size_t w = 0; w < w_; ++w) {
            star_cols[w] = s_[w] & below_[w];
            q[w] = q_[w] & below_[w];
            not_q[w] = ~q_[w] & below_[w];
            plain[w] = ~q_[w] & ~s_[w] & below_[w];
            dsc[w] = dsc_[w] & below_[w];
        }
        // A letter's columns on the diagonal: its equal ones and the "?".
        std::array<Row, 256> letters;
        auto letter = [&](char x) -> const Row& {
            Row& row = letters[FoldCase(static_cast<unsigned char>(x))];
            if (row.empty()) {
                const Row& equal = Equal(x);
                row.assign(n, 0);
                for (std::size_t w = 0; w < w_; ++w) row[w] = (equal[w] | q_[w]) & below_[w];
            }
            return row;
        };
        // What F keeps of the row's own bits: all but the columns holding
        // ".*" (a row without "." there reads its twin with ".*"), all but
        // the columns whose ".*" copy it reads (a row holding ".*"), or all.
        enum { kDotless, kDotStar, kAll };
        struct Own {
            Row keep, prop, top;
            std::vector<std::size_t> whole;  // words whose every bit carries: in order
        } own[3];
        for (int k = 0; k < 3; ++k) {
            Own& o = own[k];
            o.keep.assign(n, ~std::uint64_t{0});
            for (std::size_t w = 0; w < w_; ++w) {
                if (k == kDotless && tails) o.keep[w] = ~dsc_[w];
                if (k == kDotStar) o.keep[w] = ~elig_[w];
            }
            o.prop.assign(n, 0);
            o.top.assign(n, 0);
            for (std::size_t w = 0; w < w_; ++w) {
                const std::uint64_t keep_on = (o.keep[w] >> 1) | (w + 1 < w_ ? o.keep[w + 1] << 63 : 0);
                o.prop[w] = star_cols[w] & keep_on;
                const int run = std::countl_one(o.prop[w]);
                o.top[w] = run == 0 ? 0 : ~std::uint64_t{0} << (64 - run);
                if (run == 64) o.whole.push_back(w);
            }
            for (std::size_t w = 0; w < w_; ++w) o.keep[w] &= below_[w];
        }
        // S0 words below split, S2 and S3 from it on; the words whose F
        // reads a ".*" copy, off_ words higher.
        const std::size_t split = std::min(base2_ / 64, w_);
        std::size_t ext_from = w_, ext_to = 0;
        for (std::size_t w = 0; w < w_; ++w)
            if (elig_s0_[w]) ext_from = std::min(ext_from, w), ext_to = w + 1;
        const std::size_t segments[3][2] = {{0, e_}, {base2_, sb2_ + 1}, {base3_, base3_ + 3}};

        // One row: L into out, its F into f, SB into sb_out, and (fo_out)
        // L & dsc & below. extra: F's bits from another row (null: none);
        // self_ext: F reads the row's ".*" copies (the row holds ".*").
        // SA of a row is every bit of a segment up to F's highest there:
        // kept as those three numbers (kNone: none), laid out as a row
        // where a star reads it. F itself is kept a block at a time (f):
        // the blocks come from the right, so a segment's first bit met is
        // its highest.
        using Highest = std::array<std::size_t, 3>;
        auto row = [&](char x, int kind, const Row& next, const Row& sa, const Row& sb, const Row* extra,
                       bool self_ext, bool all_stars, Row& out, Row& sb_out, Row* fo_out, Highest& hi) {
            const bool starred = x != '?' && !(x == '*' && rows_are_name_);
            hi = {kNone, kNone, kNone};
            const Own& o = own[kind];
            const tail_words::Columns columns{below.data(), q.data(),         not_q.data(),
                                              plain.data(), star_cols.data(), o.prop.data()};
            const Row& more = self_ext ? xt : extra != nullptr ? *extra : zero;
            const std::uint64_t* top = starred ? o.top.data() : nullptr;
            const std::uint64_t* equal = (x == '*' || x == '?') ? nullptr : letter(x).data();
            auto words = [&](std::size_t from, std::size_t to) {
                if (from >= to) return;
                if (x == '?')
                    TailAnyWords(columns, next.data(), out.data(), from, to);
                else if (x == '*' && rows_are_name_)
                    TailStarFirstWords(columns, next.data(), sa.data(), out.data(), from, to);
                else if (x == '*')
                    TailStarWords(columns, next.data(), sa.data(), sb.data(), more.data(), out.data(), from, to);
                else
                    TailLetterWords(columns, next.data(), equal, sb.data(), more.data(), out.data(), from, to);
                if (all_stars)
                    for (std::size_t w = from; w < to; ++w) out[w] |= empty_[w];
                if (starred)
                    for (auto it = std::lower_bound(o.whole.begin(), o.whole.end(), to); it != o.whole.begin();) {
                        const std::size_t v = *--it;
                        if (v < from) break;
                        out[v] |= std::uint64_t{0} - (out[v + 1] & 1);
                    }
                TailCarryWords(out.data(), top, o.keep.data(), more.data(), sb.data(), f.data(), sb_out.data(),
                               dsc.data(), fo_out != nullptr ? fo_out->data() : nullptr, from, to);
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t lo = std::max(segments[k][0], from * 64), end = std::min(segments[k][1], to * 64);
                    if (hi[k] != kNone || end <= lo) continue;
                    for (std::size_t w = (end - 1) / 64 + 1; w-- > lo / 64;) {
                        std::uint64_t bits = f[w - from];
                        if (w == (end - 1) / 64 && end % 64) bits &= (std::uint64_t{1} << (end % 64)) - 1;
                        if (w == lo / 64) bits &= ~((std::uint64_t{1} << (lo % 64)) - 1);
                        if (bits) {
                            hi[k] = w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
                            break;
                        }
                    }
                }
            };
            // Blocks from the right, each finished before the next (its
            // lowest bit is the carry of the block to its left), small
            // enough that the passes over one find its words in cache.
            auto blocks = [&](std::size_t from, std::size_t to) {
                while (to > from) {
                    const std::size_t lo = to - from > kBlock ? to - kBlock : from;
                    words(lo, to);
                    to = lo;
                }
            };
            blocks(split, w_);
            if (self_ext)
                for (std::size_t w = ext_from; w < ext_to; ++w) xt[w] = elig_s0[w] & out[w + off_];
            blocks(0, split);
            if (self_ext && Get(out, base3_)) {  // "*" and "*.*" of S2 and S3 read "*.*": each its segment's last
                Set(sb_out, sb2_);
                Set(sb_out, base3_ + 2);
                hi[1] = sb2_;
                hi[2] = base3_ + 2;
            }
            detail::last_match_cost.word_steps += w_;
        };
        auto lay = [&](const Highest& hi, Row& out) {
            std::fill(out.begin(), out.end(), 0);
            for (std::size_t k = 0; k < 3; ++k)
                if (hi[k] != kNone) FillRange(out, segments[k][0], hi[k] + 1);
        };
        // The rows of one position: R'[i..] (l) and its twin with ".*" (t),
        // each with its SB and SA. Row i is one function of R'[i], of the
        // position's flags below and of the rows of i+1: so when the rows of
        // i equal those of i+p and the text below i repeats with period p
        // (characters and flags), every row down to where it stops repeating
        // is the row p (or a multiple) higher. Hostile texts are repetitions;
        // their rows settle into the same period within a few characters.
        struct State {
            Row l, t, sb, tsb;
            Highest hi{}, thi{};
            std::size_t at = kNone;  // the position held, kNone: none
        };
        constexpr std::size_t kRing = 9;  // periods up to kRing - 1
        // Character by character the state of a position holds the levels'
        // rows too (each level's row, SA and SB, and the levels alike with
        // their shared state): those are compared with a snapshot taken
        // every kSnapshotEvery positions, at the kRing - 1 positions after
        // it, and a skip goes to a position whose state is the one in hand.
        constexpr std::size_t kSnapshotEvery = 64;
        const bool hold_levels = by_characters_ && (KeptRows() + 3 * (top_ + 1)) * n <= kMaxKeptWords;
        std::vector<Row> snapshot;
        std::size_t snapshot_at = kNone, snapshot_group = 0;
        auto levels_rows = [&](std::size_t k) -> Row& {
            LevelRows& level = k / 3 < top_ ? levels_[k / 3 + 1] : group_;
            return k % 3 == 0 ? level.l : k % 3 == 1 ? level.sa : level.sb;
        };
        std::vector<State> ring(kRing);
        for (State& st : ring)
            for (Row* r : {&st.l, &st.t, &st.sb, &st.tsb}) r->assign(n, 0);
        Row sa(n, 0), tsa(n, 0);
        auto flags = [&](std::size_t j) {
            return (j >= gr_ ? 1 : 0) | (rds_ != std::string_view::npos && j <= rds_ ? 2 : 0) |
                   (j >= stars_from_ ? 4 : 0) | (j + 1 == rp_ ? 8 : 0);
        };
        auto same = [&](const State& a, const State& b, bool twin) {
            auto eq = [this](const Row& x, const Row& y) { return std::equal(x.begin(), x.begin() + w_, y.begin()); };
            if (a.hi != b.hi || !eq(a.l, b.l) || !eq(a.sb, b.sb)) return false;
            return !twin || (a.thi == b.thi && eq(a.t, b.t) && eq(a.tsb, b.tsb));
        };
        auto same_levels = [&] {
            if (group_from_ != snapshot_group) return false;
            for (std::size_t k = 0; k < snapshot.size(); ++k)
                if (levels_rows(k) != snapshot[k]) return false;
            return true;
        };
        // The rows of position i from those of i + 1 (nx; unread for the
        // last row, which starts from the tails' rows).
        auto make = [&](std::size_t i, const State& nx, State& cur) {
            const bool dotless = i >= gr_;
            const bool dot_star = rds_ != std::string_view::npos && i <= rds_;
            const bool last_row = i + 1 == rp_;
            const bool twin = tails && dotless;
            if (r_[i] == '*' && !last_row) {
                lay(nx.hi, sa);
                if (twin) lay(nx.thi, tsa);
            }
            if (twin) {  // R'[i..] + ".*": holds ".*", its F reads itself
                row(r_[i], kDotStar, last_row ? tail_l : nx.t, last_row ? tail_sa : tsa, last_row ? tail_sb : nx.tsb,
                    nullptr, true, false, cur.t, cur.tsb, &fo, cur.thi);
            }
            const int kind = dotless ? kDotless : dot_star ? kDotStar : kAll;
            row(r_[i], kind, last_row ? stars : nx.l, last_row ? ones : sa, last_row ? empties : nx.sb,
                twin ? &fo : nullptr, dot_star, i >= stars_from_, cur.l, cur.sb, nullptr, cur.hi);
            cur.at = i;
        };
        // With one level, the states met are kept (up to a few dozen) with
        // the steps between them: a state and the position's character and
        // flags give the next state, so a text whose rows take few states,
        // repeating or not (a star row that takes every column, a letter's
        // row after it that is the letter's columns alone), costs a look-up
        // a row once those are met. A text with more states goes on below.
        std::size_t start = rp_;
        if (skip_repeats_ && top_ == 0 && rp_ > 0) {
            const std::size_t cap = std::min<std::size_t>(known_states_, kKnownStateWords / (4 * n));
            std::vector<State> pool(cap + 1);  // the last: a state that found no room
            std::vector<std::uint64_t> hashes;
            std::unordered_map<std::uint64_t, std::size_t> steps;  // (state, character, flags) -> state
            std::size_t used = 0, id = kNone, made = 0;             // id: the state of position start
            auto hash = [this](const State& st) {
                std::uint64_t h = 0;
                for (const Row* r : {&st.l, &st.sb, &st.t, &st.tsb})
                    for (std::size_t w = 0; w < w_; ++w) h = (h ^ (*r)[w]) * 0x9E3779B97F4A7C15ull + (h >> 29);
                for (std::size_t k = 0; k < 3; ++k) h = PairKeyHash::Mix(PairKeyHash::Mix(h, st.hi[k]), st.thi[k]);
                return h;
            };
            while (start > 0) {
                const std::size_t i = start - 1;
                const std::uint64_t key = (std::uint64_t{id} << 16) |
                                          (std::uint64_t{static_cast<unsigned char>(r_[i])} << 4) |
                                          static_cast<std::uint64_t>(flags(i));
                if (id != kNone) {
                    if (const auto it = steps.find(key); it != steps.end()) {
                        id = it->second;
                        start = i;
                        continue;
                    }
                }
                State& st = pool[used];
                if (st.l.empty())
                    for (Row* r : {&st.l, &st.t, &st.sb, &st.tsb}) r->assign(n, 0);
                if (!(tails && i >= gr_)) {  // no twin: its rows are never read, and compare as zero
                    std::fill(st.t.begin(), st.t.end(), 0);
                    std::fill(st.tsb.begin(), st.tsb.end(), 0);
                    st.thi = {};
                }
                make(i, id == kNone ? ring[0] : pool[id], st);
                made = std::max(made, used + 1);
                if (detail::last_match_cost.word_steps > step_budget_) {
                    over_budget_ = true;
                    return;
                }
                const std::uint64_t h = hash(st);
                std::size_t found = kNone;
                for (std::size_t k = 0; k < used && found == kNone; ++k)
                    if (hashes[k] == h && same(pool[k], st, true)) found = k;
                if (found == kNone && used == cap) {  // no room: the walk below goes on from this state
                    id = used;
                    start = i;
                    break;
                }
                if (found == kNone) {
                    hashes.push_back(h);
                    found = used++;
                }
                if (id != kNone) steps.emplace(key, found);
                id = found;
                start = i;
            }
            State& dst = ring[start % kRing];
            const State& src = pool[id];
            for (auto [to, from] : {std::pair{&dst.l, &src.l}, {&dst.t, &src.t}, {&dst.sb, &src.sb},
                                    {&dst.tsb, &src.tsb}})
                std::copy(from->begin(), from->end(), to->begin());
            dst.hi = src.hi;
            dst.thi = src.thi;
            dst.at = start;
            detail::last_match_cost.kept_bytes += made * 4 * n * sizeof(std::uint64_t);
        }
        for (std::size_t i = start; i-- > 0;) {
            const bool twin = tails && i >= gr_;
            State& cur = ring[i % kRing];
            const State& nx = ring[(i + 1) % kRing];
            make(i, nx, cur);
            if (top_ > 0) {
                if (!by_characters_) {
                    if (!Pack(cur.l, rows_[i])) return;
                    continue;  // every row is kept for the levels: none is skipped
                }
                Upper(i, cur.l);
                if (!hold_levels) continue;
                if (i % kSnapshotEvery == kRing - 1) {
                    snapshot.resize(3 * (top_ + 1));
                    for (std::size_t k = 0; k < snapshot.size(); ++k) snapshot[k] = levels_rows(k);
                    snapshot_group = group_from_;
                    snapshot_at = i;
                    continue;
                }
            }
            if (detail::last_match_cost.word_steps > step_budget_) {
                over_budget_ = true;
                return;
            }
            if (!skip_repeats_ || i < kRing) continue;
            // The periods to try: with one level every one every 16 positions;
            // character by character the one back to the snapshot.
            std::size_t p_from = 1, p_to = kRing - 1;
            if (by_characters_) {
                if (snapshot_at == kNone || snapshot_at <= i || snapshot_at - i >= kRing) continue;
                p_from = p_to = snapshot_at - i;
            } else if (i % 16 != 0) {
                continue;
            }
            for (std::size_t p = p_from; p <= p_to; ++p) {
                const State& old = ring[(i + p) % kRing];
                if (old.at != i + p || !same(cur, old, twin)) continue;
                if (by_characters_ && !same_levels()) continue;
                std::size_t j = i;
                while (j > 0 && r_[j - 1] == r_[j - 1 + p] && flags(j - 1) == flags(j - 1 + p)) --j;
                // Row to is row i: to - j below p, i - to a multiple of p.
                const std::size_t to = i - (i - j) / p * p;
                if (i - to < kRing) continue;  // too short to be worth it, or another period
                State& dst = ring[to % kRing];
                if (&dst != &cur) dst = cur;
                dst.at = to;
                snapshot_at = kNone;
                i = to;  // the levels' rows in hand are those of row to
                break;
            }
        }
        if (by_characters_) SetEnd(End(0), true);
        row0_ = ring[0].l;     // R'[0..] at c = 0 (when R' is not empty)
        tailed0_ = ring[0].t;  // R'[0..] + ".*"
        row0_.resize(w_);
        tailed0_.resize(w_);
    }

    // A row kept between levels: its words that are not zero, with their
    // places (hostile rows are mostly zero).
    struct Packed {
        std::vector<std::uint32_t> at;
        std::vector<std::uint64_t> words;
    };
    // False (and over_budget_) when what is kept passes the budget.
    bool Pack(const Row& row, Packed& out) {
        kept_words_ -= out.words.capacity() + (out.at.capacity() + 1) / 2;
        out.at.clear();
        out.words.clear();
        for (std::size_t w = 0; w < w_; ++w) {
            if (row[w] == 0) continue;
            out.at.push_back(static_cast<std::uint32_t>(w));
            out.words.push_back(row[w]);
        }
        kept_words_ += out.words.capacity() + (out.at.capacity() + 1) / 2;
        peak_words_ = std::max(peak_words_, kept_words_);
        if (kept_words_ > budget_) over_budget_ = true;
        return !over_budget_;
    }
    void Unpack(const Packed& packed, Row& out) const {
        std::fill(out.begin(), out.end(), 0);
        for (std::size_t k = 0; k < packed.at.size(); ++k) out[packed.at[k]] = packed.words[k];
    }

    // Rows kept for the levels: one level of R' rows (level by level), or,
    // character by character, six rows a level (the dots row with its SA
    // and SB, and row i+1 with its SA and SB), whichever is fewer.
    std::size_t KeptLevelRows() const {
        if (top_ == 0) return 0;
        return std::min(rp_, 6 * (top_ + 1));
    }
    struct LevelRows {
        Row dots, sa_dots, sb_dots;  // dots(c) and its SA and SB
        Row l, sa, sb;               // row i+1 of the level, character by character
    };
    // Level c's dots row is known: its rows now (level by level), or kept
    // for the walk character by character.
    // Character by character the rows are walked later, so a level whose
    // dots rows repeat the one below counts as the same here: the walk
    // tells the levels' rows apart as they part (Upper).
    bool Level(std::size_t c, const Row& dots, const Row& sa, const Row& sb) {
        if (!by_characters_) return LevelPass(dots, sa, sb);
        levels_[c].dots = dots;
        levels_[c].sa_dots = sa;
        levels_[c].sb_dots = sb;
        return true;
    }
    // Rows (i, c), c = 1 .. top, from (i, 0) and each level's row i+1.
    //
    // The levels group_from_ + 1 .. base (same columns' end) share one state
    // (group_): their dots rows were alike, and each has since had the same
    // row i+1 with the same SA and SB. Row (i, c) of such a level is the
    // same function of that state and of (i, c-1), so once (i, k) equals
    // (i, k-1) every level above k gives that row too, and their new states
    // (the row, and SA and SB from (i, c-1)) are alike from k on: the group
    // starts at k. Only the levels below k are walked apart. Hostile texts
    // of many final dots have all their levels alike, and so cost a level
    // or two a row instead of every level.
    void Upper(std::size_t i, const Row& row0) {
        const bool last = i + 1 == rp_;
        const bool dot_star = rds_ != std::string_view::npos && i <= rds_;
        const Row* below_row = &row0;
        for (std::size_t c = 1; c <= top_; ++c) {
            SetEnd(End(c), c <= base_);
            if (c == group_from_ + 1 && c <= base_) {
                std::size_t k = c;
                for (; k <= base_; ++k) {
                    UpperStep(i, last, dot_star, group_, *below_row, levels_[k]);
                    if (levels_[k].l == *below_row) break;
                    below_row = &levels_[k].l;
                }
                if (k <= base_) {
                    std::swap(group_, levels_[k]);
                    group_from_ = k - 1;
                    below_row = &group_.l;
                } else {
                    group_from_ = base_;
                }
                c = base_;
                continue;
            }
            UpperStep(i, last, dot_star, levels_[c], *below_row, levels_[c]);
            below_row = &levels_[c].l;
        }
        JoinAlike();
        SetEnd(End(0), true);
    }
    // Levels whose state has come to be the group's (or, with no group, the
    // top fixed level's) join the group.
    void JoinAlike() {
        auto alike = [](const LevelRows& a, const LevelRows& b) { return a.l == b.l && a.sa == b.sa && a.sb == b.sb; };
        if (group_from_ == base_) {
            if (base_ < 2 || !alike(levels_[base_ - 1], levels_[base_])) return;
            std::swap(group_, levels_[base_]);
            group_from_ = base_ - 2;
        }
        while (group_from_ >= 1 && alike(levels_[group_from_], group_)) --group_from_;
    }
    // One level's row i into out, from the level's state as of row i+1 (its
    // dots rows on the last row) and row i of the level below; out may be
    // the state itself.
    void UpperStep(std::size_t i, bool last, bool dot_star, LevelRows& level, const Row& below_row, LevelRows& out) {
        if (level.l.empty()) level.l.assign(w_, 0), level.sa.assign(w_, 0), level.sb.assign(w_, 0);
        upper_fo_.resize(w_);
        upper_l_.resize(w_);
        Remap(below_row, dot_star, upper_fo_);
        Step(r_[i], last ? level.dots : level.l, false, last ? &level.sa_dots : &level.sa,
             last ? &level.sb_dots : &level.sb, &upper_fo_, nullptr, nullptr, false, upper_l_);
        out.sb.resize(w_);
        out.sa.resize(w_);
        const Row& sb_old = last ? level.sb_dots : level.sb;
        for (std::size_t w = 0; w < w_; ++w) out.sb[w] = upper_fo_[w] | sb_old[w];
        SegmentSuffix(upper_fo_, out.sa);
        std::swap(out.l, upper_l_);
    }

    // The rows R'[i..] + c dots of a level c >= 1 from those of c-1, kept
    // in place; dots, sa_dots, sb_dots: L, SA and SB of dots(c). True when
    // every row equals the one it replaces.
    bool LevelPass(const Row& dots, const Row& sa_dots, const Row& sb_dots) {
        bool same = true;
        for (Row* row : {&pass_l_, &pass_sa_next_, &pass_sa_cur_, &pass_sb_next_, &pass_sb_cur_, &pass_fo_})
            row->resize(w_);
        Row &l = pass_l_, &sa_next = pass_sa_next_, &sa_cur = pass_sa_cur_, &sb_next = pass_sb_next_,
            &sb_cur = pass_sb_cur_, &fo = pass_fo_;
        pass_below_.resize(w_);
        pass_next_.resize(w_);
        const Row* next = &dots;
        for (std::size_t i = rp_; i-- > 0;) {
            const bool last = i + 1 == rp_;
            const bool dot_star = rds_ != std::string_view::npos && i <= rds_;
            Unpack(rows_[i], pass_below_);
            Remap(pass_below_, dot_star, fo);
            Step(r_[i], *next, false, last ? &sa_dots : &sa_next, last ? &sb_dots : &sb_next, &fo, nullptr, nullptr,
                 false, l);
            for (std::size_t w = 0; w < w_; ++w) sb_cur[w] = fo[w] | (last ? sb_dots : sb_next)[w];
            SegmentSuffix(fo, sa_cur);
            if (same) same = l == pass_below_;
            if (!Pack(l, rows_[i])) return false;
            std::swap(pass_next_, l);
            next = &pass_next_;
            std::swap(sa_next, sa_cur);
            std::swap(sb_next, sb_cur);
        }
        if (rp_ > 0) row0_ = *next;
        return same;
    }

    // Levels base+1 .. top, whose columns' end moves. Their dots rows
    // D_c(r) = L(dots(r)) against level c's columns need no walk: a row of
    // dots alone meets a column's run of "." and "?" (t characters, up to
    // s) one for one, and at a star of C tries every rest of itself one
    // level deeper. So bit j of D_c(r) is
    //   r = t                  when C[s, e) holds stars only (s = e included)
    //   r >= t + 1 + first'    when C[s] is a star, first' the least r' with
    //                          D_{c-1}(r')[s+1] (none when the try empties
    //                          the columns: both texts empty)
    // and false otherwise: one number or two per column and level, from the
    // level below. Only the columns from the last character of C' that is
    // none of ".", "?", "*" on can be true (a dot meets no other character),
    // and on the final dots it is plain: k dots against k' dots for k = k'.
    // Bits past S0 are never read on these levels (no tail arises where the
    // columns still lose dots), so they stay clear.
    void MovingLevels() {
        constexpr std::uint32_t kNever = std::uint32_t{1} << 30;
        std::size_t h = etc_;
        while (h > 0 && (c_[h - 1] == '.' || c_[h - 1] == '?' || c_[h - 1] == '*')) --h;
        const std::size_t span = etc_ - h;
        // run_end[j - h]: the first p >= j whose character is neither "."
        // nor "?" (nc_: the run goes on into the final dots).
        std::vector<std::uint32_t> run_end(span), iso(span), from(span), iso_below(span), from_below(span);
        for (std::size_t j = etc_; j-- > h;) {
            const char x = c_[j];
            run_end[j - h] = static_cast<std::uint32_t>(
                (x == '.' || x == '?') ? (j + 1 < etc_ ? run_end[j + 1 - h] : nc_) : j);
        }
        auto capped = [&](std::size_t v) { return static_cast<std::uint32_t>(std::min<std::size_t>(v, kNever)); };
        // The least r with D(r)[x] on a level of end e whose columns the
        // level above empties at e (primed: the end counts as never).
        auto first_below = [&](std::size_t x, std::size_t e) -> std::size_t {
            if (x >= etc_) return x == e ? kNever : e - x;
            return std::min(iso_below[x - h], from_below[x - h]);
        };
        // The level base, whose tries stay at its own end (etc_).
        for (std::size_t j = etc_; j-- > h;) {
            const std::size_t s = std::min<std::size_t>(run_end[j - h], etc_), t = s - j;
            if (s == etc_) {
                iso[j - h] = capped(t);
                from[j - h] = kNever;
            } else if (c_[s] == '*') {
                iso[j - h] = s >= c_stars_from_ ? capped(t) : kNever;
                const std::size_t deeper = s + 1 == etc_ ? 0 : std::min(iso[s + 1 - h], from[s + 1 - h]);
                from[j - h] = capped(t + 1 + deeper);
            } else {
                iso[j - h] = from[j - h] = kNever;
            }
        }
        Row dots_below = dots_top_, dots(w_), sb(w_), fo(w_), sa(w_);
        for (std::size_t c = base_ + 1; c <= top_; ++c) {
            std::swap(iso, iso_below);
            std::swap(from, from_below);
            const std::size_t e = End(c), e_below = End(c - 1);
            SetEnd(e, false);
            std::fill(dots.begin(), dots.end(), 0);
            std::fill(sb.begin(), sb.end(), 0);
            for (std::size_t j = etc_; j-- > h;) {
                const std::size_t s = std::min<std::size_t>(run_end[j - h], e), t = s - j;
                if (s == e) {
                    iso[j - h] = capped(t);
                    from[j - h] = kNever;
                } else if (c_[s] == '*') {  // final dots follow: never stars only
                    iso[j - h] = kNever;
                    from[j - h] = capped(t + 1 + first_below(s + 1, e_below));
                } else {
                    iso[j - h] = from[j - h] = kNever;
                }
                if (iso[j - h] == c || from[j - h] <= c) Set(dots, j);
                if (first_below(j, e_below) <= c - 1) Set(sb, j);
            }
            if (e >= etc_ + c) Set(dots, e - c);  // c dots against c dots
            // SB of dots(c): the OR of D_{c-1}(r), r < c, less the emptied end.
            if (e_below >= etc_ + 1) SetRange(sb, std::max(etc_, e_below + 1 - std::min(e_below + 1, c)), e_below);
            Masked(dots_below, fo);  // F of dots(c): D_{c-1}(c-1)
            if (c == 1) Clear(fo, e_below);
            SegmentSuffix(fo, sa);
            for (std::size_t w = 0; w < w_; ++w) sb[w] &= below_[w];
            Level(c, dots, sa, sb);
            if (over_budget_) return;
            detail::last_match_cost.word_steps += 4 * w_ + span / 64;
            std::swap(dots_below, dots);
        }
        dots_top_ = dots_below;
    }

    // The whole texts after their dot rules, at level top.
    bool Answer() {
        if (top_ > 0 && !by_characters_)  // the rows kept packed: what they took
            detail::last_match_cost.kept_bytes =
                std::min(KeptRows() * w_, peak_words_ + (KeptRows() - KeptLevelRows()) * w_) * sizeof(std::uint64_t);
        SetEnd(End(top_), top_ <= base_);
        const Row* row = nullptr;  // null: the rows' text is empty
        bool row_dot_star = rds_ != std::string_view::npos;
        const bool c_dot_star = c_.find(".*") != std::string_view::npos;
        if (dr_ >= 1) {
            if (rp_ > 0) row = &row0_;
            else if (top_ > 0) row = &dots_top_;
        } else if (r_.find('.') == std::string_view::npos && c_dot_star) {
            row = rp_ > 0 ? &tailed0_ : &tail_l_[1];
            row_dot_star = true;
        } else if (rp_ > 0) {
            row = &row0_;
        }
        std::size_t bit = 0;
        bool column_empty = false;
        if (dc_ >= 1) {
            column_empty = End(top_) == 0;
        } else if (c_.find('.') == std::string_view::npos && row_dot_star) {
            bit = base2_;  // C + ".*" (C has no ".", so its S2 copy starts at 0)
        } else {
            column_empty = nc_ == 0;
        }
        if (row == nullptr) return !column_empty && Get(stars_, bit);
        return Get(*row, bit);
    }

public:
    bool skip_repeats_ = true;  // false: every row of the top level made (for the tests)
    std::size_t block_ = 128;   // words of a row made at a time at the top level
    std::size_t known_states_ = kKnownStates;  // states the top level keeps (0: none)

private:
    bool rows_are_name_ = true;
    std::string_view r_, c_;
    std::size_t nr_ = 0, nc_ = 0, dr_ = 0, dc_ = 0, rp_ = 0, etc_ = 0, top_ = 0, base_ = 0;
    std::size_t g_ = 0, g0_ = 0, base2_ = 0, off_ = 0, sb2_ = 0, base3_ = 0, bits_ = 0, w_ = 1;
    std::size_t gr_ = 0, rds_ = kNone, stars_from_ = 0, c_ds_below_ = 0, c_stars_from_ = 0;
    std::string chars_;
    Row q_, s_, real_;  // real_: bits that stand for a character
    std::size_t e_ = 0;
    bool fixed_ = false, have_end_ = false;
    Row below_, empty_, last_, stars_, dsc_, elig_, elig_s0_;
    std::array<Row, 256> equal_;
    std::array<std::uint64_t, 256> equal_generation_{};
    std::uint64_t generation_ = 0;
    Row tail_l_[3], tail_sa_[3], tail_sb_[3];
    std::vector<Packed> rows_;
    std::size_t kept_words_ = 0, peak_words_ = 0, budget_ = std::size_t(-1), step_budget_ = std::size_t(-1);
    bool over_budget_ = false;
    Row row0_, tailed0_, dots_top_;
    bool by_characters_ = false;
    std::vector<LevelRows> levels_;
    LevelRows group_;
    std::size_t group_from_ = 0;
    Row upper_fo_, upper_l_;
    Row pass_below_, pass_next_;
    Row pass_l_, pass_sa_next_, pass_sa_cur_, pass_sb_next_, pass_sb_cur_, pass_fo_;  // LevelPass's rows
};

}  // namespace

bool MatchFileSpec(std::string_view name, std::string_view pattern) {
    detail::last_match_cost = {};
    std::string a = ToBackslashes(name);
    std::string b = ToBackslashes(pattern);
    if (a.find(".*") == std::string::npos && b.find(".*") == std::string::npos) {
        const std::size_t a_dots = TrailingDots(a), b_dots = TrailingDots(b);
        bool result = false;
        if (DecidedBeforeAStar(std::string_view(a).substr(0, a.size() - std::min<std::size_t>(a_dots, 1)),
                               std::string_view(b).substr(0, b.size() - std::min<std::size_t>(b_dots, 1)), result))
            return result;
        // A pattern of one word: the plain table, or the table of levels
        // while the levels are few (both cost a word a row, the levels table
        // every level over the whole name).
        if (b.size() < 64 && a_dots <= 1 && b_dots <= 1) {
            if (!a.empty() && a.back() == '.') a.pop_back();
            if (!b.empty() && b.back() == '.') b.pop_back();
            thread_local SuffixTable table;
            return table.Run(a, b);
        }
        if (b.size() < 64 && std::max(a_dots, b_dots) <= kFewLevels) {
            thread_local LevelTable table;
            return table.Run(a, b, a_dots, b_dots);
        }
        // The rows are the text with more final dots (the name on a tie).
        thread_local RowTable rows;
        if (b_dots <= a_dots && RowTable::Fits(a, b)) {
            const bool result = rows.Run(a, b, /*rows_are_name=*/true);
            rows.Trim();
            return result;
        }
        if (a_dots < b_dots && RowTable::Fits(b, a)) {
            const bool result = rows.Run(b, a, /*rows_are_name=*/false);
            rows.Trim();
            return result;
        }
        if (b.size() < 64) {
            thread_local LevelTable table;
            return table.Run(a, b, a_dots, b_dots);
        }
    }
    {
        // ".*" in one text, final dots in the other (none in the one with
        // ".*" beyond one): the row table over the levels, the table over
        // remainders for level 0 alone.
        const std::size_t a_dots = TrailingDots(a), b_dots = TrailingDots(b);
        thread_local RowTable rows;
        if (b_dots <= 1 && a.find(".*") == std::string::npos && RowTable::FitsWithTails(a, b)) {
            const bool result = rows.RunWithTails(a, b, /*rows_are_name=*/true);
            rows.Trim();
            return result;
        }
        if (a_dots <= 1 && b.find(".*") == std::string::npos && RowTable::FitsWithTails(b, a)) {
            const bool result = rows.RunWithTails(b, a, /*rows_are_name=*/false);
            rows.Trim();
            return result;
        }
    }
    // The rest. First the tail rows and then the search, each within a small
    // budget: the rows of a repeating text soon repeat and the rest of them
    // is skipped; a pair that a star settles on its first tries (a name that
    // the pattern takes) is decided by the search in a few steps, where the
    // rows might walk every cell. Then the tail rows in full (faster than the
    // table over remainders from a few dozen characters on: 0.2 ms against
    // 16 ms for 1000 bytes a side), that table where the rows would not fit,
    // the search beyond both.
    // (Only where neither text ends in more than one dot: with more, the
    // rows' levels settle or take a closed form, and the hostile pairs there
    // are the search's worst.)
    if (std::max(TrailingDots(a), TrailingDots(b)) <= 1) {
        bool result = false;
        // The rows first for a few milliseconds: those of a repeating text
        // soon repeat with it, and the rest of them is then skipped.
        if (TailRowTable::Fits(a, b)) {
            TailRowTable table;
            if (table.RunWithin(a, b, kRowsFirstSteps, result)) return result;
        }
        if (detail::MatchFileSpecBySearchWithin(a, b, kSearchFirstSteps, result)) return result;
    }
    if (TailRowTable::Fits(a, b)) {
        TailRowTable table;
        return table.Run(a, b);
    }
    {
        // Beyond the rows' budget as written: the same with the rows kept
        // packed, given up once they pass it.
        TailRowTable table;
        bool result = false;
        if (table.TryRun(a, b, result)) return result;
    }
    if (TailTable::Fits(a.size(), b.size(), TailTable::Levels(a, b))) {
        thread_local TailTable table;
        const bool result = table.Run(a, b);
        table.Trim();
        return result;
    }
    return detail::MatchFileSpecBySearch(a, b);
}

namespace detail {

bool MatchFileSpecBySearchWithin(std::string_view name, std::string_view pattern, std::size_t steps, bool& result) {
    const BaseText base_a(ToBackslashes(name));
    const BaseText base_b(ToBackslashes(pattern));
    Matcher matcher(steps);
    result = matcher.Run(Piece{&base_a, 0, static_cast<std::uint32_t>(base_a.text.size()), 0},
                         Piece{&base_b, 0, static_cast<std::uint32_t>(base_b.text.size()), 0});
    return !matcher.Exhausted();
}

bool MatchFileSpecBySearch(std::string_view name, std::string_view pattern) {
    bool result = false;
    MatchFileSpecBySearchWithin(name, pattern, Matcher::kUnbounded, result);
    return result;
}

bool MatchFileSpecByRowTable(std::string_view name, std::string_view pattern) {
    const std::string a = ToBackslashes(name), b = ToBackslashes(pattern);
    RowTable rows;
    return TrailingDots(b) <= TrailingDots(a) ? rows.Run(a, b, true) : rows.Run(b, a, false);
}

bool MatchFileSpecByEveryRow(std::string_view name, std::string_view pattern) {
    const std::string a = ToBackslashes(name), b = ToBackslashes(pattern);
    RowTable rows;
    rows.skip_repeats_ = false;
    return TrailingDots(b) <= TrailingDots(a) ? rows.Run(a, b, true) : rows.Run(b, a, false);
}

bool MatchFileSpecByTailTable(std::string_view name, std::string_view pattern) {
    TailTable table;
    return table.Run(ToBackslashes(name), ToBackslashes(pattern));
}

bool MatchFileSpecByTailRows(std::string_view name, std::string_view pattern) {
    TailRowTable table;
    return table.Run(ToBackslashes(name), ToBackslashes(pattern));
}

bool MatchFileSpecByTailRowsInBlocks(std::string_view name, std::string_view pattern, std::size_t words) {
    TailRowTable table;
    table.block_ = std::max<std::size_t>(words, 1);
    return table.Run(ToBackslashes(name), ToBackslashes(pattern));
}

bool MatchFileSpecByTailRowsKeeping(std::string_view name, std::string_view pattern, std::size_t states) {
    TailRowTable table;
    table.known_states_ = states;
    return table.Run(ToBackslashes(name), ToBackslashes(pattern));
}

bool MatchFileSpecByEveryTailRow(std::string_view name, std::string_view pattern) {
    TailRowTable table;
    table.skip_repeats_ = false;
    table.block_ = std::size_t(-1);  // a row in one block
    return table.Run(ToBackslashes(name), ToBackslashes(pattern));
}

}  // namespace detail
}  // namespace unzip
