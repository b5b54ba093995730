// When a torrent counts as stalled, on a clock of the test's own: looks at
// the torrent, each at its time, and whether the bound has run out then.

#include "update/TorrentStall.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = TorrentStall::Clock;

// One look at the torrent: when it happens in ms after the shared start, the counts reported then,
// whether the torrent is held, and the answer stalled() must give.
struct Step
{
    // Offsets grow within a case, so the clock only moves forward.
    int atMs;
    int pieces;
    qint64 payload;
    qint64 redundant;
    qint64 failed;
    // Stands for a paused or checking torrent, as the cases name it.
    bool held;
    bool stalled;
};

// In "nothing comes", 999 ms is not stalled but 1000 ms is, so reaching the bound exactly counts
// as running out. In "a new piece starts the bound again", the piece at 900 moves the limit to
// 1900: 1800 is not stalled and 1900 is.
TEST(TorrentStall, RunsOutOnlyWithoutProgress)
{
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"nothing comes", {{0, 0, 0, 0, 0, false, false}, {999, 0, 0, 0, 0, false, false},
                           {1000, 0, 0, 0, 0, false, true}}},
        {"a new piece starts the bound again",
         {{0, 0, 0, 0, 0, false, false}, {900, 1, 0, 0, 0, false, false},
          {1800, 1, 0, 0, 0, false, false}, {1900, 1, 0, 0, 0, false, true}}},
        {"payload that may still pass counts, however slow",
         {{0, 0, 0, 0, 0, false, false}, {900, 0, 100, 0, 0, false, false},
          {1800, 0, 101, 0, 0, false, false}, {2800, 0, 101, 0, 0, false, true}}},
        {"payload after a failed hash check counts only once a piece has passed",
         {{0, 0, 0, 0, 0, false, false}, {500, 0, 100, 0, 100, false, false},
          {1000, 0, 300, 0, 100, false, true}, {1100, 1, 400, 0, 100, false, false},
          {2000, 1, 500, 0, 100, false, false}, {3000, 1, 500, 0, 100, false, true}}},
        {"failed bytes from before the wait do not count against it",
         {{0, 0, 0, 0, 700, false, false}, {900, 0, 100, 0, 700, false, false},
          {1800, 0, 100, 0, 700, false, false}, {1900, 0, 100, 0, 700, false, true}}},
        {"a repeated block, known once it is in, counts only beyond the most before it",
         {{0, 0, 0, 0, 0, false, false}, {500, 0, 100, 0, 0, false, false},
          {900, 0, 200, 100, 0, false, false}, {1400, 0, 250, 100, 0, false, false},
          {2300, 0, 350, 200, 0, false, false}, {2400, 0, 350, 200, 0, false, true}}},
        {"counts that start again after a pause leave nothing against what comes next",
         {{0, 0, 0, 0, 0, false, false}, {500, 0, 400, 100, 100, false, false},
          {600, 0, 0, 0, 0, true, false}, {1500, 0, 50, 0, 0, false, false},
          {2400, 0, 60, 0, 0, false, false}, {3400, 0, 60, 0, 0, false, true}}},
        {"a paused or checking torrent holds it",
         {{0, 0, 0, 0, 0, false, false}, {2000, 0, 0, 0, 0, true, false},
          {2900, 0, 0, 0, 0, false, false}, {3000, 0, 0, 0, 0, false, true}}},
        {"a recheck that finds fewer pieces is no progress, the next piece is",
         {{0, 3, 0, 0, 0, false, false}, {900, 1, 0, 0, 0, false, false},
          {1000, 1, 0, 0, 0, false, true}, {1100, 2, 0, 0, 0, false, false}}},
    };
    // Every look is an offset from one start time, so the test never sleeps and the real clock
    // does not matter.
    const Clock::time_point start = Clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tracker with a 1000 ms bound for each case, so no case inherits another's
        // counts.
        TorrentStall stall(std::chrono::milliseconds(1000));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.atMs);
            TorrentStall::Look look;
            look.verifiedPieces = step.pieces;
            look.payloadReceived = step.payload;
            look.redundantBytes = step.redundant;
            look.failedBytes = step.failed;
            look.held = step.held;
            // The look's time is passed in, so stalled() is judged against the test's own clock.
            EXPECT_EQ(stall.stalled(look, start + std::chrono::milliseconds(step.atMs)), step.stalled);
        }
    }
}

// Checks the summary text that names each source with its latest answer.
TEST(TorrentStall, AnswersNameEverySourceOnce)
{
    TorrentStall stall(std::chrono::milliseconds(1000));
    // With nothing noted, an empty list gives "no source", and a listed URL gives "no answer".
    EXPECT_EQ(stall.answers({}), "no source");
    EXPECT_EQ(stall.answers({"http://a/x.7z"}), "http://a/x.7z: no answer");

    stall.noteAnswer("http://a/x.7z", "404 Not Found");
    stall.noteAnswer("peer 10.0.0.2:6881", "connection reset");
    // The later answer replaces the first but keeps its place in the order.
    stall.noteAnswer("http://a/x.7z", "peer banned");
    // Two calls give the count "2 pieces failed the hash check" at the end of the text.
    stall.noteHashFailure();
    stall.noteHashFailure();
    // The peer is named even though it is not in the list passed here, and the unanswered listed
    // URL follows the answered sources.
    EXPECT_EQ(stall.answers({"http://a/x.7z", "http://b/x.7z"}),
              "http://a/x.7z: peer banned; peer 10.0.0.2:6881: connection reset; http://b/x.7z: no answer; "
              "2 pieces failed the hash check");

    // Connected peers, each looked at more than once: only those that never
    // gave anything are named, after the answers.
    stall.notePeer("peer 10.0.0.3:6881", 0);
    stall.notePeer("peer 10.0.0.4:6881", 0);
    stall.notePeer("peer 10.0.0.3:6881", 0);
    stall.notePeer("peer 10.0.0.4:6881", 16384);
    stall.notePeer("peer 10.0.0.4:6881", 0); // connected again
    // This peer already has an answer, so "gave nothing" is appended to that answer rather than
    // listed separately.
    stall.notePeer("peer 10.0.0.2:6881", 0);
    EXPECT_EQ(stall.answers({"http://a/x.7z"}),
              "http://a/x.7z: peer banned; peer 10.0.0.2:6881: connection reset, gave nothing; "
              "peer 10.0.0.3:6881: connected, gave nothing; 2 pieces failed the hash check");
}

} // namespace
