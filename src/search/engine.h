// One engine: everything its searches read and change. Several engines can live in one
// process and search at the same time; only what is built once at start-up and read-only
// after (attack tables, keys, piece-square tables, the embedded network's bytes) is shared,
// and a loaded network's weights where engines copy one choice.
#pragma once

#include "nnue/nnue.h"
#include "search/busy_marks.h"
#include "search/reductions.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"
#ifdef CORVATINE_CLUSTER
#include "search/cluster_search.h"
#endif

class Engine {
public:
    Engine() : threads(*this) {
#ifdef CORVATINE_CLUSTER
        tt.shareEntriesWith(&cluster);
#endif
    }
    // Ends a running search and the threads before the tables they use go.
    ~Engine() { threads.setThreadCount(0, 0); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ThreadPool threads;
    TranspositionTable tt;
    TimeManager time;
    ReductionTable reductions;
    BusyMarks busyMarks;
    // Which evaluation the searches use and the tablebases they probe; replaced only while no
    // search runs.
    Eval::NNUE::NetworkChoice network;
    Tablebases::Registry tablebases;
#ifdef CORVATINE_CLUSTER
    // What a cluster run shares with the other ranks.
    ClusterSearch::ClusterLink cluster;
#endif
};
