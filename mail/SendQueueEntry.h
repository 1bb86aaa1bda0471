#pragma once

#include "base/Reason.h"
#include "ndb/NdbUser.h"

#include <chrono>

// One recipient of a send job. Statuses only move forward: 0 waiting, 1 in progress, then 2 sent,
// 3 failed, 4 deferred (the server answered 400 to 499, or the message never went over in full)
// or 5 unknown (the message went over in full and no answer about it came: it may have arrived).
struct SendQueueEntry
{
    enum Status
    {
        Waiting = 0,
        InProgress = 1,
        Sent = 2,
        Failed = 3,
        Deferred = 4,
        Unknown = 5,
        StatusCount
    };

    int status{Waiting};
    // A copy: a worker that outlasts the window that started it still reads a live record.
    ndb::CNdbUser recipient;
    // Why a recipient failed or was deferred: the server's reply or the network error.
    Reason reason;
    // Whether the try reached a server; only such a try counts as an attempt.
    bool reachedServer{false};
    // While the entry is in progress: how far its delivery has come, the server it talks to and
    // since when it is at that stage. EndOfMessage means the message went over in full, so it
    // may have arrived whatever happens next.
    Reason::Stage stage{Reason::Stage::Connecting};
    QString host;
    std::chrono::steady_clock::time_point since{};
};
