#!/bin/sh
# A scripted engine for the referee's tests. It speaks UCI or xboard (first argument) and plays
# the fool's mate from the initial position, f3 e5 g4 Qh4#, but at white's second move does
# what the second argument says: normal (plays on), resign, illegal (an illegal move), crash
# (exits), silent (never answers). "san" (xboard) asks for usermove and SAN and checks both;
# "protover1" (xboard) sends no features. As an xboard engine it ends with an error status
# when a move comes while it is not in force mode, when a move is not the scripted one, or when
# "go" comes without "time" and "otim".
protocol=$1 behaviour=$2
ply=0 forced=1 clocked=0

scripted() {
    if [ "$behaviour" = san ]; then set -- f3 e5 g4 Qh4#; else set -- f2f3 e7e5 g2g4 d8h4; fi
    shift $ply
    echo "$1"
}

# Answers a go with "$1 MOVE" ("move" or "bestmove"), or misbehaves at white's second move.
answer() {
    if [ $ply -eq 2 ]; then
        case $behaviour in
        resign) echo resign; return ;;
        illegal) echo "$1 e2e5"; return ;;
        crash) exit 3 ;;
        silent) return ;;
        esac
    fi
    echo "$1 $(scripted)"
    ply=$((ply + 1))
}

# A move given to the xboard engine: in force mode, the scripted one.
take() {
    [ $forced = 1 ] || exit 6
    [ "$1" = "$(scripted)" ] || exit 7
    ply=$((ply + 1))
}

while IFS= read -r line; do
    if [ "$protocol" = uci ]; then
        case $line in
        uci) echo "Fake engine 1.0, a banner line"; echo "id name Fake 1.0"
             echo "option name Hash type spin default 1 min 1 max 64"; echo uciok ;;
        isready) echo readyok ;;
        "position fen"*) ply=$(($(echo "$line" | wc -w) - 9)); [ $ply -ge 0 ] || ply=0 ;;
        # Lines that only Corvatine is faulted for: no seldepth, a principal variation and a
        # current move that are not legal, output that is no UCI.
        go*) echo "info currmove a1a8 currmovenumber 1"; echo "info depth 1 score cp 5 nodes 10 pv $(scripted) a1a8"
             echo "info string thinking"; echo "thinking done"; answer bestmove ;;
        quit) exit 0 ;;
        esac
        continue
    fi
    case $line in
    xboard) ;;
    "protover 2")
        case $behaviour in
        protover1) ;;
        san) echo "feature usermove=1 san=1 done=1" ;;
        *) echo "feature done=0"; echo 'feature ping=1 myname="Fake 1.0" colors=0 unheard=1'
           echo "feature done=1" ;;
        esac ;;
    accepted*|rejected*|level*|post|easy|memory*|result*|otim*|"?") ;;
    new) ply=0 forced=0 ;;  # "new" sets the engine to play black
    force) forced=1 ;;
    "ping "*) echo "pong ${line#ping }" ;;
    "time "*) clocked=1 ;;
    go) [ $clocked = 1 ] || exit 5
        clocked=0 forced=0
        echo "  1     12      0     20 $(scripted)"
        answer move ;;
    "usermove "*) take "${line#usermove }" ;;
    quit) exit 0 ;;
    *) [ "$behaviour" != san ] || exit 8  # it asked for usermove
       take "$line" ;;
    esac
done
