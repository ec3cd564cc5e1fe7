// The evaluators registered under the material key of their exact configuration, for either
// colour as the strong side, and the generic instances the material probe picks itself.
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <unordered_map>

#include "eval/endgame.h"
#include "eval/evaluate.h"

namespace {

// Each map owns its evaluators through base pointers, so deleting an entry relies on the virtual
// destructor of EndgameBase. The evaluators live on the heap, so a rehash leaves pointers already
// handed out valid.
template <typename T>
using EndgameMap = std::unordered_map<Key, std::unique_ptr<EndgameBase<T>>>;

EndgameMap<Value> ValueEvaluators;
EndgameMap<ScaleFactor> ScalingEvaluators;

// Picks the map at compile time from the result type; any type other than Value selects the
// scaling map.
template <typename T>
EndgameMap<T>& mapOf() {
    if constexpr (std::is_same_v<T, Value>)
        return ValueEvaluators;
    else
        return ScalingEvaluators;
}

// The result type follows from the code's place in the enum: EndgameKPK is 5, below BishopAndPawns
// at 12, so it yields Value, while EndgameKRPKR is 14 and yields ScaleFactor. A new code must
// therefore sit on the right side of 12.
template <EndgameCode E>
void registerEndgame(const std::string& code) {
    using Result = decltype(std::declval<Endgame<E>>().evaluate(std::declval<const Position&>()));
    for (Color c : {White, Black}) {
        PositionState st;
        Position pos;
        Key key = pos.setFromEndgameCode(code, c, &st).materialKey();
        // Replacing destroys the previous evaluator, so pointers obtained before a rebuild must
        // not be kept.
        mapOf<Result>()[key] = std::make_unique<Endgame<E>>(c);  // replaces an earlier one
    }
}

// Uses find rather than operator[], so an unknown key gives null without inserting an empty entry.
template <typename T>
const EndgameBase<T>* find(Key key) {
    auto it = mapOf<T>().find(key);
    return it == mapOf<T>().end() ? nullptr : it->second.get();
}

}  // namespace

// Must run before the first lookup, since both finders return null while the maps are empty.
void Eval::buildEndgameRegistry() {
    registerEndgame<EndgameKPK>("KPK");
    registerEndgame<EndgameKNNK>("KNNK");
    registerEndgame<EndgameKBNK>("KBNK");
    registerEndgame<EndgameKRKP>("KRKP");
    registerEndgame<EndgameKRKB>("KRKB");
    registerEndgame<EndgameKRKN>("KRKN");
    registerEndgame<EndgameKQKP>("KQKP");
    registerEndgame<EndgameKQKR>("KQKR");
    registerEndgame<EndgameKNNKP>("KNNKP");
    registerEndgame<EndgameKRPKR>("KRPKR");
    registerEndgame<EndgameKRPKB>("KRPKB");
    registerEndgame<EndgameKBPKB>("KBPKB");
    registerEndgame<EndgameKBPKN>("KBPKN");
    registerEndgame<EndgameKBPPKB>("KBPPKB");
    registerEndgame<EndgameKRPPKRP>("KRPPKRP");
}

const EndgameBase<Value>* Endgames::findValueEvaluator(Key materialKey) {
    return find<Value>(materialKey);
}

const EndgameBase<ScaleFactor>* Endgames::findScalingEvaluator(Key materialKey) {
    return find<ScaleFactor>(materialKey);
}

namespace Endgames {
// Entries are ordered White, Black to be indexed by strong side. The extern declarations in the
// header give these const arrays external linkage.
const Endgame<LoneKing> LoneKingEvaluator[ColorCount] = {Endgame<LoneKing>(White), Endgame<LoneKing>(Black)};
const Endgame<BishopAndPawns> BishopAndPawnsEvaluator[ColorCount] = {Endgame<BishopAndPawns>(White),
                                                                     Endgame<BishopAndPawns>(Black)};
const Endgame<QueenVsRookAndPawns> QueenVsRookAndPawnsEvaluator[ColorCount] = {
    Endgame<QueenVsRookAndPawns>(White), Endgame<QueenVsRookAndPawns>(Black)};
const Endgame<PawnsOnly> PawnsOnlyEvaluator[ColorCount] = {Endgame<PawnsOnly>(White), Endgame<PawnsOnly>(Black)};
const Endgame<PawnVsPawn> PawnVsPawnEvaluator[ColorCount] = {Endgame<PawnVsPawn>(White), Endgame<PawnVsPawn>(Black)};
}  // namespace Endgames
