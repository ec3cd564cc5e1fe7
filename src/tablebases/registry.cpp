// Finding the tables on the path list and mapping them on first use.
#include "tablebases/registry.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/fatal_error.h"
#include "tablebases/encoding_tables.h"
#include "tablebases/table_file.h"
#include "tablebases/table_parser.h"
#include "tablebases/tablebases.h"

namespace Tablebases {

namespace {

// A key's home slot is its low 12 bits, 0..4095. Each table is entered under up to two keys, one
// per colouring.
constexpr int IndexBits = 12;
constexpr int IndexSize = 1 << IndexBits;

struct IndexSlot {
    Key key = 0;
    WdlTable* wdl = nullptr;  // null marks an empty slot
    DtzTable* dtz = nullptr;
};

}  // namespace

struct Registry::Tables {
    std::deque<WdlTable> wdlTables;  // records never move: the index points at them
    std::deque<DtzTable> dtzTables;
    // insert() fills slots 0..4095 at most, so the slot after them stays empty and a lookup that
    // starts at 4095 still stops.
    IndexSlot index[IndexSize + 1];  // the extra empty slot ends every lookup
    std::vector<std::string> directories;
    TablebaseReporter* reporter = nullptr;  // of the damaged files
    // Counts the kings too, so KRvK gives 3; 0 while no table is registered.
    int largestTableSize = 0;
    // WDL and DTZ files are mapped under separate locks, so first use of one kind does not wait
    // for the other.
    std::mutex mappingMutex[2];  // by table kind

    // Destroys the records, so pointers handed out by findTable dangle afterwards: no probe may
    // run meanwhile.
    void clear() {
        std::fill(std::begin(index), std::end(index), IndexSlot());
        wdlTables.clear();
        dtzTables.clear();
        directories.clear();
        largestTableSize = 0;
    }

    // Robin Hood insertion: an entry further from its home slot displaces one nearer to it.
    void insert(Key key, WdlTable* wdl, DtzTable* dtz) {
        IndexSlot entry{key, wdl, dtz};
        int home = int(key & (IndexSize - 1));
        for (int bucket = home; bucket < IndexSize; ++bucket) {
            IndexSlot& slot = index[bucket];
            // A key already present is overwritten. This happens when both sides have the same
            // material, as in KRvKR, where key and key2 are equal.
            if (!slot.wdl || slot.key == entry.key) {
                slot = entry;
                return;
            }
            const int residentHome = int(slot.key & (IndexSize - 1));
            // With home 5, an entry that reaches slot 7 and finds a resident of home 6 is two
            // steps out against one, so it takes the slot. The loop then carries the resident on
            // from slot 8.
            if (residentHome > home) {
                std::swap(slot, entry);
                home = residentHome;
            }
        }
        exitWithError("TB hash table size too low!");
    }

    void add(const std::string& code);

    // A table is only probed after init registered it, which set the reporter.
    TablebaseReporter& damageReporter() const {
        assert(reporter);
        return *reporter;
    }
};

// Tables is defined in this file, and deleting it through the unique_ptr needs the full type, so
// the destructor is defined here too.
Registry::Registry() : tables(std::make_unique<Tables>()) {}
Registry::~Registry() = default;

int Registry::largestTableSize() const { return tables->largestTableSize; }

void Registry::Tables::add(const std::string& code) {
    PositionState st;
    Position pos;
    pos.setFromEndgameCode(code, White, &st);

    // The shape is read from a position set up with the code's first side as White; kings do not
    // count towards hasUniquePieces.
    WdlTable& wdl = wdlTables.emplace_back();
    wdl.key = pos.materialKey();
    wdl.pieceCount = pos.countAll();
    wdl.hasPawns = pos.pieces(Pawn);
    for (Color c : {White, Black})
        for (PieceType pt = Pawn; pt <= Queen; ++pt)
            wdl.hasUniquePieces |= pos.count(c, pt) == 1;
    // The side with fewer pawns leads, provided it has one; White leads on a tie. KPPvKP makes
    // Black lead with pawnCount {1, 2}, KPvK gives {1, 0}.
    const bool blackLeads =
        pos.count(Black, Pawn) && (!pos.count(White, Pawn) || pos.count(Black, Pawn) < pos.count(White, Pawn));
    const Color lead = blackLeads ? Black : White;
    wdl.pawnCount[0] = std::uint8_t(pos.count(lead, Pawn));
    wdl.pawnCount[1] = std::uint8_t(pos.count(~lead, Pawn));
    // This sets pos up again with the colours swapped, so everything read from the first setup has
    // to come before it.
    wdl.key2 = pos.setFromEndgameCode(code, Black, &st).materialKey();

    DtzTable& dtz = dtzTables.emplace_back();
    // Copies just the shared shape, key2 included, and leaves the DTZ record its own mapping and
    // ready flag.
    static_cast<TableShape&>(dtz) = wdl;

    largestTableSize = std::max(largestTableSize, wdl.pieceCount);
    insert(wdl.key, &wdl, &dtz);
    insert(wdl.key2, &wdl, &dtz);
}

namespace {

// Every material of up to seven pieces, each code naming the stronger side first.
std::vector<std::string> candidateCodes() {
    std::vector<std::string> codes;
    auto code = [&](std::initializer_list<int> strong, std::initializer_list<int> weak) {
        std::string text = "K";
        for (int pt : strong)
            text += KindLetters[pt];
        text += "vK";
        for (int pt : weak)
            text += KindLetters[pt];
        codes.push_back(text);
    };
    // Kinds within a side run in descending order, so each material gets one spelling. With equal
    // piece counts the second side is also bounded by the first: KQPvKQN is skipped because
    // KQNvKQP covers it. With unequal counts no mirror image can arise, so the weaker side needs
    // no such bound.
    for (int p1 = Pawn; p1 <= Queen; ++p1) {
        code({p1}, {});
        for (int p2 = Pawn; p2 <= p1; ++p2) {
            code({p1, p2}, {});
            code({p1}, {p2});
            for (int p3 = Pawn; p3 <= Queen; ++p3)
                code({p1, p2}, {p3});
            for (int p3 = Pawn; p3 <= p2; ++p3) {
                code({p1, p2, p3}, {});
                for (int p4 = Pawn; p4 <= p3; ++p4) {
                    code({p1, p2, p3, p4}, {});
                    for (int p5 = Pawn; p5 <= p4; ++p5)
                        code({p1, p2, p3, p4, p5}, {});
                    for (int p5 = Pawn; p5 <= Queen; ++p5)
                        code({p1, p2, p3, p4}, {p5});
                }
                for (int p4 = Pawn; p4 <= Queen; ++p4) {
                    code({p1, p2, p3}, {p4});
                    for (int p5 = Pawn; p5 <= p4; ++p5)
                        code({p1, p2, p3}, {p4, p5});
                }
            }
            for (int p3 = Pawn; p3 <= p1; ++p3)
                for (int p4 = Pawn; p4 <= (p3 == p1 ? p2 : p3); ++p4)
                    code({p1, p2}, {p3, p4});
        }
    }
    return codes;
}

}  // namespace

// Letters run from king down to pawn, the order candidateCodes uses, so the result matches the
// file name. If White has KR and Black KRP, the key differs from strongKey and Black goes first:
// KRPvKR.
std::string tableCode(const Position& pos, Key strongKey) {
    std::string letters[ColorCount];
    for (Color c : {White, Black})
        for (PieceType pt = King; pt >= Pawn; --pt)
            letters[c] += std::string(std::size_t(pos.count(c, pt)), KindLetters[pt]);
    return pos.materialKey() == strongKey ? letters[White] + "v" + letters[Black]
                                          : letters[Black] + "v" + letters[White];
}

// Starts afresh on each call. The reporter is kept by pointer for later mapping failures, so it
// must outlive the probing. An empty path list leaves no tables and reports nothing.
void init(Registry& registry, const std::string& paths, TablebaseReporter& reporter) {
    Registry::Tables& tables = *registry.tables;
    tables.clear();
    tables.reporter = &reporter;
    tables.directories = tableDirectories(paths);
    if (paths.empty() || paths == "<empty>")
        return;

    static std::once_flag encodingBuilt;  // the tables never change, so they are built once
    std::call_once(encodingBuilt, buildEncodingTables);
    // The WDL file alone decides registration; an absent DTZ file shows up when ensureMapped first
    // asks for it.
    for (const std::string& code : candidateCodes())
        if (TBFile(tables.directories, code + ".rtbw").isOpen())
            tables.add(code);

    reporter.onTablebasesFound(tables.wdlTables.size());
}

template <TableKind Kind>
TableRecord<Kind>* findTable(Registry& registry, Key key) {
    // Takes no lock, since the index changes only during init. The scan ends at the first empty
    // slot.
    for (const IndexSlot* slot = &registry.tables->index[key & (IndexSize - 1)]; slot->wdl; ++slot)
        if (slot->key == key) {
            if constexpr (Kind == WdlKind)
                return slot->wdl;
            else
                return slot->dtz;
        }
    return nullptr;
}

template <TableKind Kind>
const std::uint8_t* ensureMapped(Registry& registry, TableRecord<Kind>& table, const Position& pos) {
    // The acquire pairs with the release store below: a thread that sees ready set also sees the
    // parsed fields and baseAddress.
    if (table.ready.load(std::memory_order_acquire))
        return table.baseAddress;

    Registry::Tables& tables = *registry.tables;
    std::lock_guard<std::mutex> lock(tables.mappingMutex[Kind]);
    // Another thread may have mapped the table while this one waited; the mutex already orders the
    // accesses, so relaxed is enough.
    if (table.ready.load(std::memory_order_relaxed))
        return table.baseAddress;

    const std::string code = tableCode(pos, table.key);
    TBFile file(tables.directories, code + (Kind == WdlKind ? ".rtbw" : ".rtbz"));
    // The size must be a multiple of 64 plus 16, so 144 bytes pass and 128 do not; this is checked
    // before anything is mapped.
    if (file.isOpen()) {
        // A damaged file is reported once and then treated as missing.
        if (file.size() % 64 != 16)
            tables.damageReporter().onDamagedTable(file.fullName(), TableDamage::WrongSize);
        else {
            table.mapping = file.mapWhole();
            if (parseTable(table, code, table.mapping.data(), table.mapping.size()))
                table.baseAddress = table.mapping.data();
            else {
                // baseAddress is not set on this path, so callers do not get a pointer into the
                // mapping released here.
                tables.damageReporter().onDamagedTable(file.fullName(), TableDamage::BadContents);
                table.mapping.unmap();
            }
        }
    }
    // Set on failure too, so a missing or damaged file is not opened again on every probe. It must
    // come last, because readers skip the lock once they see it.
    table.ready.store(true, std::memory_order_release);
    return table.baseAddress;
}

// The header only declares these templates, so both kinds are instantiated here for other files to
// link against.
template TableRecord<WdlKind>* findTable<WdlKind>(Registry&, Key);
template TableRecord<DtzKind>* findTable<DtzKind>(Registry&, Key);
template const std::uint8_t* ensureMapped<WdlKind>(Registry&, WdlTable&, const Position&);
template const std::uint8_t* ensureMapped<DtzKind>(Registry&, DtzTable&, const Position&);

}  // namespace Tablebases
