#include "analysis/PlayerReport.h"

#include "analysis/LineWalker.h"
#include "analysis/LiveReport.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ConnectLines.h"
#include "analysis/ReportText.h"
#include "text/FileImage.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <cstring>
#include <string.h>

namespace zarv {

namespace {

// The name arena's blocks: one huge page each, so that nothing is reserved ahead; the first is
// small, as most logs have few names (it still holds the longest name a line can give).
constexpr std::size_t BlockBytes = std::size_t(2) << 20;
constexpr std::size_t FirstBlockBytes = std::size_t(8) << 10;
static_assert(FirstBlockBytes >= LogLines::LineCut);

// Names one after another; a name never straddles two blocks.
class NameArena {
public:
    std::uint64_t append(std::string_view name)
    {
        if (blocks_.empty() || used_ + name.size() > blocks_.back().size()) {
            blocks_.emplace_back(blocks_.empty() ? FirstBlockBytes : BlockBytes);
            used_ = 0;
        }
        std::copy(name.begin(), name.end(), blocks_.back().data() + used_);
        const std::uint64_t at = (blocks_.size() - 1) * BlockBytes + used_;
        used_ += name.size();
        return at;
    }
    const char *at(std::uint64_t offset) const { return blocks_[offset / BlockBytes].data() + offset % BlockBytes; }

private:
    std::vector<ByteBuffer> blocks_;
    std::size_t used_ = 0;
};

constexpr std::uint32_t None = 0xFFFFFFFF;

// The players found so far, compact: each player the place of its name in a byte arena, its
// spawn line and its connect text in place (19 bytes at most). Players not yet resolved hang in
// a list per name, and only the names with such a list are looked up, in a table of those alone:
// a connect line resolves the whole list and its name leaves the table. So the table is as large
// as the names waiting at once, not as all names of the log, and a log of a million players stays
// in the processor's cache while spawn and connect lines look their names up.
class PlayerTable {
public:
    std::size_t size() const { return players_.size(); }
    std::size_t pending() const { return pending_; }

    static std::uint64_t hashOf(std::string_view name)
    {
        return hash(reinterpret_cast<const unsigned char *>(name.data()), name.size());
    }

    // A name about to be added, by its hashOf: the slot it looks at first comes into the cache
    // meanwhile (with a million names waiting, a lookup waits for memory otherwise).
    void expect(std::uint64_t hash) const
    {
        if (slotCount_ > 0)
            __builtin_prefetch(slots() + (static_cast<std::uint32_t>(hash) & (slotCount_ - 1)));
    }

    // A player spawns with name, whose hashOf is hash.
    void add(std::string_view name, std::uint64_t hash, std::int64_t spawnLine)
    {
        if (lengthCount_.empty()) {
            headFilter_.assign((std::size_t(1) << HeadFilterBits) / 64, 0);
            lengthFilter_.assign((std::size_t(1) << FilterBits) / 64, 0);
            lengthCount_.assign(LogLines::LineCut + 1, 0);
        }
        if ((waitingNames_ + 1) * 2 > slotCount_)
            rehash(std::max<std::size_t>(1024, slotCount_ * 2));
        const std::size_t slot = slotOf(name, hash);
        Slot &s = slots()[slot];
        Player p;
        if (s.head != None) {
            // The name waits already: its bytes are there.
            p.nameLow = players_[s.head].nameLow;
            p.nameHighAndSize = players_[s.head].nameHighAndSize;
        } else {
            const std::uint64_t at = arena_.append(name);
            p.nameLow = static_cast<std::uint32_t>(at);
            p.nameHighAndSize = static_cast<std::uint32_t>((at >> 32) << SizeBits | name.size());
            s.hash = static_cast<std::uint32_t>(hash);
            ++waitingNames_;
            noteName(name);
        }
        setNext(p, s.head);
        p.lineLow = static_cast<std::uint32_t>(spawnLine);
        p.lineHigh = static_cast<std::uint16_t>(std::uint64_t(spawnLine) >> 32);
        p.connectSize = 0;
        s.head = static_cast<std::uint32_t>(players_.size());
        players_.push(p);
        ++pending_;
    }

    // Every waiting player whose name occurs in line takes connect.
    void resolve(std::string_view line, std::string_view connect)
    {
        forEachName(line, [&](std::size_t slot) { take(slot, connect); });
    }

    // The waiting players whose names occur in line, found(player) for each (a player may
    // come more than once); nothing changes.
    template <typename Found>
    void forEachWaiting(std::string_view line, Found &&found) const
    {
        forEachName(line, [&](std::size_t slot) {
            for (std::uint32_t n = slots()[slot].head; n != None; n = nextOf(players_[n]))
                found(n);
        });
    }

    // Players resolved from now on are added to resolved (none when null).
    void recordResolved(std::vector<std::uint32_t> *resolved) { resolved_ = resolved; }

    PlayerRow row(std::size_t n) const
    {
        const Player &p = players_[n];
        return PlayerRow{nameOf(p), std::string_view(p.connect, p.connectSize),
                         std::int64_t(std::uint64_t(p.lineHigh) << 32 | p.lineLow)};
    }

private:
    struct [[gnu::packed]] Player {
        std::uint32_t nameLow;  // in the arena
        std::uint32_t nameHighAndSize;
        std::uint32_t lineLow;
        std::uint16_t lineHigh;
        std::uint8_t connectSize;
        // The connect text; while the player waits for it, the first bytes hold the next
        // waiting player of the same name.
        char connect[19];
    };
    static std::uint32_t nextOf(const Player &p)
    {
        std::uint32_t n;
        std::memcpy(&n, p.connect, sizeof n);
        return n;
    }
    static void setNext(Player &p, std::uint32_t n) { std::memcpy(p.connect, &n, sizeof n); }
    // A waiting name: its newest player (None where the slot is free) and the low bits of its
    // hash, which give the slot it belongs in and pass over most other names unread.
    struct Slot {
        std::uint32_t head;
        std::uint32_t hash;
    };
    static constexpr unsigned SizeBits = 12;  // a name ends before the line cut
    static_assert(LogLines::LineCut <= (1u << SizeBits));
    static constexpr unsigned PrefixBytes = 4;
    static constexpr unsigned FilterBits = 18;
    static constexpr unsigned HeadFilterBits = 16;  // asked at every place of a line: fits the first-level cache

    static std::uint64_t hash(const unsigned char *p, std::size_t n)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xff51afd7ed558ccdull);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
            h ^= h >> 32;
        }
        if (i < n) {
            std::uint64_t w = 0;
            std::memcpy(&w, p + i, n - i);
            h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
        }
        return h ^ (h >> 29);
    }

    // The first bytes of a name (at most PrefixBytes of them, n given).
    static std::uint32_t headOf(const unsigned char *p, std::size_t n)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, p, n);
        return v;
    }
    // Filters of the names' first bytes (and lengths), small enough to stay in the processor's
    // cache: most places in a line start no name and are passed over by them alone.
    static std::size_t filterBit(std::uint32_t head, std::size_t length)
    {
        if (length > 0 && length < PrefixBytes)
            head &= (std::uint32_t(1) << (8 * length)) - 1;
        const std::uint64_t v = (std::uint64_t(length) << 32 | head) * 0x9E3779B97F4A7C15ull;
        return std::size_t(v >> (64 - FilterBits));
    }
    static bool test(const std::vector<std::uint64_t> &filter, std::size_t bit)
    {
        return filter[bit >> 6] >> (bit & 63) & 1;
    }
    static void set(std::vector<std::uint64_t> &filter, std::size_t bit)
    {
        filter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }

    // The filters and lengths take every name that ever waits (they only pass places over).
    void noteName(std::string_view name)
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(name.data());
        const std::uint32_t head = headOf(bytes, std::min<std::size_t>(name.size(), PrefixBytes));
        set(lengthFilter_, filterBit(head, name.size()));
        if (name.size() >= PrefixBytes)
            set(headFilter_, filterBit(head, 0) >> (FilterBits - HeadFilterBits));
        shortNames_ += name.size() < PrefixBytes && lengthCount_[name.size()] == 0;
        if (lengthCount_[name.size()]++ == 0) {
            lengths_.push_back(static_cast<std::uint16_t>(name.size()));
            std::sort(lengths_.begin(), lengths_.end());
        }
    }

    // found(slot) for the waiting name at each place of line where a whole name stands (no
    // name byte right before or after it), while players wait.
    template <typename Found>
    void forEachName(std::string_view line, Found &&found) const
    {
        const auto *data = reinterpret_cast<const unsigned char *>(line.data());
        const std::size_t size = line.size();
        const auto probe = [&](std::size_t i, std::uint32_t head, std::size_t length) {
            if ((i + length < size && isNameByte(data[i + length])) || !test(lengthFilter_, filterBit(head, length)))
                return;
            const std::string_view name(line.data() + i, length);
            const std::size_t slot = slotOf(name, hashOf(name));
            if (slots()[slot].head != None)
                found(slot);
        };
        for (std::size_t i = 0; i < size && pending_ > 0; ++i) {
            if (i > 0 && isNameByte(data[i - 1]))
                continue;
            // Names shorter than the filter's bytes are few, if there are any.
            std::size_t k = 0;
            for (; k < lengths_.size() && lengths_[k] < PrefixBytes && i + lengths_[k] <= size; ++k)
                probe(i, headOf(data + i, lengths_[k]), lengths_[k]);
            if (i + PrefixBytes > size)
                continue;
            std::uint32_t head;
            std::memcpy(&head, data + i, PrefixBytes);
            if (!test(headFilter_, filterBit(head, 0) >> (FilterBits - HeadFilterBits)))
                continue;
            for (k = shortNames_; k < lengths_.size() && i + lengths_[k] <= size; ++k)
                probe(i, head, lengths_[k]);
        }
    }

    std::string_view nameOf(const Player &p) const
    {
        const std::uint64_t at = std::uint64_t(p.nameHighAndSize >> SizeBits) << 32 | p.nameLow;
        return std::string_view(arena_.at(at), p.nameHighAndSize & ((1u << SizeBits) - 1));
    }

    Slot *slots() { return reinterpret_cast<Slot *>(slots_.data()); }
    const Slot *slots() const { return reinterpret_cast<const Slot *>(slots_.data()); }

    // The slot of the waiting name, or the free slot where it would go.
    std::size_t slotOf(std::string_view name, std::uint64_t hash) const
    {
        const Slot *table = slots();
        const std::size_t mask = slotCount_ - 1;
        const auto bits = static_cast<std::uint32_t>(hash);
        for (std::size_t s = bits & mask;; s = (s + 1) & mask) {
            const Slot &v = table[s];
            if (v.head == None || (v.hash == bits && nameOf(players_[v.head]) == name))
                return s;
        }
    }

    void rehash(std::size_t count)
    {
        ByteBuffer old = std::move(slots_);
        const std::size_t oldCount = slotCount_;
        slots_ = ByteBuffer(count * sizeof(Slot));
        slotCount_ = count;
        std::fill_n(slots(), count, Slot{None, 0});
        const std::size_t mask = count - 1;
        const Slot *from = reinterpret_cast<const Slot *>(old.data());
        for (std::size_t k = 0; k < oldCount; ++k) {
            if (from[k].head == None)
                continue;
            std::size_t s = from[k].hash & mask;
            while (slots()[s].head != None)
                s = (s + 1) & mask;
            slots()[s] = from[k];
        }
    }

    // The name in slot leaves the table; the names after it in its run move up, so that every
    // name stays reachable from the slot it belongs in.
    void erase(std::size_t slot)
    {
        Slot *table = slots();
        const std::size_t mask = slotCount_ - 1;
        for (std::size_t j = (slot + 1) & mask; table[j].head != None; j = (j + 1) & mask) {
            const std::size_t home = table[j].hash & mask;
            if (((j - home) & mask) >= ((j - slot) & mask)) {
                table[slot] = table[j];
                slot = j;
            }
        }
        table[slot].head = None;
        --waitingNames_;
    }

    void take(std::size_t slot, std::string_view connect)
    {
        for (std::uint32_t n = slots()[slot].head; n != None;) {
            Player &p = players_[n];
            if (resolved_)
                resolved_->push_back(n);
            n = nextOf(p);
            std::copy(connect.begin(), connect.end(), p.connect);
            p.connectSize = static_cast<std::uint8_t>(connect.size());
            --pending_;
        }
        erase(slot);
    }

    GrowArray<Player> players_;
    NameArena arena_;
    ByteBuffer slots_;  // the waiting names by hash
    std::size_t slotCount_ = 0;
    std::size_t waitingNames_ = 0;
    // The first bytes of the names of PrefixBytes and more; the first bytes with the length.
    // Made with the first name (a name is looked for only while players wait).
    std::vector<std::uint64_t> headFilter_;
    std::vector<std::uint64_t> lengthFilter_;
    std::vector<std::uint16_t> lengths_;  // of the names, shortest first
    std::size_t shortNames_ = 0;          // of those lengths below PrefixBytes
    std::vector<std::uint32_t> lengthCount_;
    std::size_t pending_ = 0;
    std::vector<std::uint32_t> *resolved_ = nullptr;
};

// A spawn line of the piece at hand, entered into the table once the candidates before it are done.
struct SpawnHit {
    std::uint64_t start;
    std::int64_t line;
    std::string_view name;
    std::uint64_t hash;  // PlayerTable::hashOf(name)
};

// How many spawn lines ahead the table fetches the slot of a name.
constexpr std::size_t ExpectAhead = 8;

// The one pass of the player report, resumable at any line start: the spawn lines until the
// table ends, and the connect line candidates after them, in the order of the text, until
// every player has its connect text. A sink takes what the pass finds: add(name, hash, spawnLine),
// resolve(line, connect) for a candidate line, pending() players still waiting; expect(hash)
// tells it of a name it gets soon.
class PlayerScan {
public:
    explicit PlayerScan(std::size_t chunk) : chunk_(chunk) {}

    PlayerTable table;

    // Reads lines [line, toLine), the bytes up to to, into the table.
    void run(const LogLines &lines, std::int64_t toLine, std::uint64_t to)
    {
        if (!done())
            scan(lines, to, open_, table);
        line_ = std::max(line_, toLine);
    }

    // Hands what the bytes from the next line to to would add to sink, changing nothing.
    template <typename Sink>
    void peek(const LogLines &lines, std::uint64_t to, Sink &sink)
    {
        bool open = open_;
        if (!done())
            scan(lines, to, open, sink);
    }

    // Nothing after this can change the table.
    bool done() const { return !open_ && table.pending() == 0; }
    std::int64_t line() const { return line_; }

private:
    template <typename Sink>
    void scan(const LogLines &lines, std::uint64_t to, bool &open, Sink &sink);

    std::size_t chunk_;
    std::int64_t line_ = 1;  // line 0 is never examined
    bool open_ = true;       // the table goes on
    std::vector<const char *> markers_;
    std::vector<const char *> ats_;
    std::vector<SpawnHit> hits_;
    std::string owned_;
};

template <typename Sink>
void PlayerScan::scan(const LogLines &lines, std::uint64_t to, bool &open, Sink &sink)
{
    const std::uint64_t from = lines.lineStart(line_);
    if (from >= to)
        return;
    constexpr std::size_t PieceAts = std::size_t(1) << 16;
    std::uint64_t next = from;  // where the next line with a marker may start
    LineWalker walker(lines, line_);
    scanLines(lines, from, to, chunk_, [&](std::uint64_t offset, std::string_view bytes, bool startsLine) {
        const char *data = bytes.data();
        const char *end = data + bytes.size();
        markers_.clear();
        ats_.clear();
        hits_.clear();
        const char *rest = data;  // both lists are complete before it
        if (open)
            rest = spawnSearch().findAll(data, end, '@', markers_, ats_, PieceAts);
        for (std::size_t k = 0; open; ++k) {
            const char *hit = nullptr;
            if (k < markers_.size()) {
                hit = markers_[k];
            } else {
                // Past the list the piece is searched itself, from the next line that counts.
                const char *look = rest;
                if (next > offset + std::uint64_t(look - data))
                    look = next - offset < bytes.size() ? data + (next - offset) : end;
                hit = spawnSearch().find(look, end);
                if (!hit)
                    break;
            }
            const std::uint64_t at = offset + std::uint64_t(hit - data);
            if (at < next)
                continue;  // only the first marker of a line counts
            const std::int64_t i = walker.lineOf(at);
            const std::uint64_t start = lines.lineStart(i);
            const std::uint64_t column = at - start;
            next = lines.lineStart(i + 1);
            // A marker beyond the line cut is not seen, and then neither is any later one.
            if (column + SpawnMarker.size() > LogLines::LineCut)
                continue;
            // The line starts in this piece unless the file shrank under us.
            const std::string_view spawnLine =
                start >= offset ? bytes.substr(std::size_t(start - offset)) : std::string_view(owned_ = lines.line(i));
            const std::string_view name = slice(spawnLine, 2, std::int64_t(column) - 3);
            if (name.empty()) {
                open = false;  // the table ends here: nothing after it is used
                break;
            }
            hits_.push_back(SpawnHit{start, i, name, PlayerTable::hashOf(name)});
        }
        for (std::size_t k = 0; k < std::min(ExpectAhead, hits_.size()); ++k)
            sink.expect(hits_[k].hash);
        std::size_t h = 0;
        const auto enterUpTo = [&](std::uint64_t lineOffset) {
            for (; h < hits_.size() && hits_[h].start < lineOffset; ++h) {
                if (h + ExpectAhead < hits_.size())
                    sink.expect(hits_[h + ExpectAhead].hash);
                sink.add(hits_[h].name, hits_[h].hash, hits_[h].line);
            }
        };
        if (sink.pending() > 0 || !hits_.empty()) {
            std::size_t j = 0;
            const auto nextAt = [&](std::size_t pos) {
                while (j < ats_.size() && std::size_t(ats_[j] - data) < pos)
                    ++j;
                if (j < ats_.size())
                    return std::size_t(ats_[j] - data);
                return bytes.find('@', std::max(pos, std::size_t(rest - data)));
            };
            // The markers found with the "@" answer for the lines before where that search stopped.
            std::size_t m = 0;
            const auto hasMarker = [&](std::string_view line) {
                const char *stop = line.data() + line.size();
                if (stop > rest)
                    return findSpawnMarker(line.data(), line.size()) != nullptr;
                while (m < markers_.size() && markers_[m] < line.data())
                    ++m;
                return m < markers_.size() && markers_[m] + SpawnMarker.size() <= stop;
            };
            forEachCandidate(offset, bytes, startsLine, nextAt, hasMarker, [&](std::uint64_t lineOffset, std::string_view line) {
                enterUpTo(lineOffset);
                if (sink.pending() > 0) {
                    const char *lastAt = static_cast<const char *>(memrchr(line.data(), '@', line.size()));
                    sink.resolve(line, slice(line, lastAt - line.data() + 1, 19));
                }
                return true;
            });
        }
        enterUpTo(std::numeric_limits<std::uint64_t>::max());
        return open || sink.pending() > 0;
    });
}

// What the unfinished last line would add to the table as the text stands.
struct TailPeek {
    explicit TailPeek(const PlayerTable *waiting) : table(waiting) {}

    const PlayerTable *table;
    bool spawned = false;  // a player spawns there
    std::string name;
    std::int64_t line = 0;
    std::string connect;                 // a connect text there, for
    std::vector<std::uint32_t> players;  // the waiting players it names, ascending

    std::size_t pending() const { return table->pending(); }
    void expect(std::uint64_t) const {}
    void add(std::string_view spawnName, std::uint64_t, std::int64_t spawnLine)
    {
        spawned = true;
        name.assign(spawnName);
        line = spawnLine;
    }
    void resolve(std::string_view candidate, std::string_view text)
    {
        table->forEachWaiting(candidate, [&](std::uint32_t n) { players.push_back(n); });
        std::sort(players.begin(), players.end());
        players.erase(std::unique(players.begin(), players.end()), players.end());
        connect.assign(text);
    }
};

} // namespace

std::size_t forEachPlayer(const LogLines &lines, const std::function<void(const PlayerRow &)> &row,
                          std::size_t chunk)
{
    return PlayerPass(chunk).finish(lines, row);
}

struct PlayerPass::Impl {
    explicit Impl(std::size_t chunk) : scan(chunk) {}
    PlayerScan scan;
};

PlayerPass::PlayerPass(std::size_t chunk) : d(std::make_unique<Impl>(chunk)) {}
PlayerPass::~PlayerPass() = default;

void PlayerPass::update(const LogLines &sofar)
{
    const std::int64_t complete = completeLines(sofar);
    d->scan.run(sofar, complete, sofar.lineStart(complete));
}

std::size_t PlayerPass::finish(const LogLines &lines, const std::function<void(const PlayerRow &)> &row)
{
    PlayerScan &scan = d->scan;
    scan.run(lines, lines.count(), lines.size());
    for (std::size_t n = 0; n < scan.table.size(); ++n)
        row(scan.table.row(n));
    return scan.table.size();
}

struct LivePlayers::Impl {
    explicit Impl(std::size_t chunk) : chunk(chunk), scan(chunk) { scan.table.recordResolved(&resolved); }

    static LiveChange update(LivePlayers &live, const LogLines &lines);

    // Row n as the update before this one showed it, given the tail it had.
    PlayerRow before(std::size_t n, const TailPeek &old, std::size_t oldSize) const
    {
        if (n == oldSize)
            return PlayerRow{old.name, {}, old.line};
        PlayerRow r = scan.table.row(n);
        if (std::binary_search(old.players.begin(), old.players.end(), std::uint32_t(n)))
            r.connect = old.connect;
        else if (std::binary_search(resolvedSorted.begin(), resolvedSorted.end(), std::uint32_t(n)))
            r.connect = {};
        return r;
    }

    std::size_t chunk;
    PlayerScan scan;
    std::vector<std::uint32_t> resolved;  // players given their connect text by this update
    std::vector<std::uint32_t> resolvedSorted;
    TailPeek tail{&scan.table};
    std::size_t finalRows = 0;
};

LivePlayers::LivePlayers(std::size_t chunk) : d(std::make_unique<Impl>(chunk)) {}
LivePlayers::~LivePlayers() = default;

void LivePlayers::reset()
{
    d = std::make_unique<Impl>(d->chunk);
}

LiveChange LivePlayers::update(const LogLines &lines)
{
    try {
        return Impl::update(*this, lines);
    } catch (...) {
        reset();  // half an update is no state to go on from
        throw;
    }
}

LiveChange LivePlayers::Impl::update(LivePlayers &live, const LogLines &lines)
{
    const std::unique_ptr<Impl> &d = live.d;
    LiveChange change;
    change.oldRows = live.rows();
    const std::size_t oldSize = d->scan.table.size();
    TailPeek old = std::move(d->tail);
    d->tail = TailPeek{&d->scan.table};
    d->resolved.clear();

    const std::int64_t complete = completeLines(lines);
    d->scan.run(lines, complete, lines.lineStart(complete));
    if (complete >= 1 && complete < lines.count())
        d->scan.peek(lines, std::min(lines.size(), lines.lineStart(complete) + LogLines::LineCut), d->tail);

    const PlayerTable &table = d->scan.table;
    while (d->finalRows < table.size() && !table.row(d->finalRows).connect.empty())
        ++d->finalRows;
    change.rows = live.rows();
    change.finalRows = d->finalRows;

    // Rows shown before whose cells may differ now: those resolved or named by a tail, then or now.
    const std::size_t both = std::min(change.oldRows, change.rows);
    d->resolvedSorted.assign(d->resolved.begin(), d->resolved.end());
    std::sort(d->resolvedSorted.begin(), d->resolvedSorted.end());
    std::vector<std::size_t> maybe;
    for (const auto *list : {&d->resolvedSorted, &old.players, &d->tail.players})
        for (std::uint32_t n : *list)
            if (n < both)
                maybe.push_back(n);
    if (old.spawned && oldSize < both)
        maybe.push_back(oldSize);
    std::sort(maybe.begin(), maybe.end());
    maybe.erase(std::unique(maybe.begin(), maybe.end()), maybe.end());
    for (std::size_t n : maybe) {
        const PlayerRow was = d->before(n, old, old.spawned ? oldSize : std::size_t(-1));
        const PlayerRow now = live.row(n);
        if (was.name != now.name || was.connect != now.connect || was.spawnLine != now.spawnLine)
            change.changed.push_back(n);
    }
    return change;
}

std::size_t LivePlayers::rows() const
{
    return d->scan.table.size() + (d->tail.spawned ? 1 : 0);
}

std::size_t LivePlayers::finalRows() const
{
    return d->finalRows;
}

PlayerRow LivePlayers::row(std::size_t n) const
{
    const PlayerTable &table = d->scan.table;
    if (n >= table.size())
        return PlayerRow{d->tail.name, {}, d->tail.line};
    PlayerRow r = table.row(n);
    if (r.connect.empty() && std::binary_search(d->tail.players.begin(), d->tail.players.end(), std::uint32_t(n)))
        r.connect = d->tail.connect;
    return r;
}

std::size_t LivePlayers::settledRows() const
{
    return d->scan.table.size();
}

PlayerRow LivePlayers::settledRow(std::size_t n) const
{
    return d->scan.table.row(n);
}

std::vector<PlayerEntry> extractPlayers(const LogLines &lines, std::size_t chunk)
{
    std::vector<PlayerEntry> players;
    forEachPlayer(
        lines,
        [&](const PlayerRow &r) { players.push_back(PlayerEntry{std::string(r.name), std::string(r.connect), r.spawnLine}); },
        chunk);
    return players;
}

} // namespace zarv
