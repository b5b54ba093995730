#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>

// Tells when a torrent download can no longer go on by itself, and keeps
// what its sources answered for the line that reports it.
//
// A torrent has stalled when, for the whole bound, no new piece has passed
// its hash check and no payload has come in that may still pass it. Only
// what a source delivers counts, never that it is connected: a web seed that
// answers 404, stops sending or sends bytes that fail the hash check, and a
// BitTorrent peer that has nothing to give or never unchokes (every other
// launcher when the mirror has lost the file), are what the bound is for,
// and libtorrent's own retries of such a source do not restart it. Payload
// after a failed hash check counts again only once a piece has passed, so
// that a source of wrong bytes cannot hold the torrent for ever; payload
// before it does, so that a slow but honest source, which needs longer than
// the bound for one piece, is not cut. A block that comes again (two web
// seeds racing for it, or a peer that sends it over and over) is known as
// such only once the whole of it is in, so payload counts only while all of
// it so far, less the repeated blocks, goes beyond the most it came to
// before: a source of repeated blocks cannot hold the torrent either. While
// the torrent is held (the session paused, its files being checked) there
// is nothing to wait for, and the bound starts again after.
class TorrentStall
{
public:
    using Clock = std::chrono::steady_clock;

    // One look at the torrent.
    struct Look
    {
        int verifiedPieces = 0;
        qint64 payloadReceived = 0; // every payload byte so far, good, bad or repeated
        qint64 redundantBytes = 0;  // of those, the blocks that were had already
        qint64 failedBytes = 0;     // of those, the ones that failed the hash check
        bool held = false;
    };

    explicit TorrentStall(Clock::duration bound);

    // True once the bound has run out without progress since the first
    // look or the last progress.
    bool stalled(const Look& look, Clock::time_point now);
    Clock::duration bound() const { return m_bound; }

    // The latest answer of each source (a web seed's URL, or a peer), in the
    // order the sources first answered, and the pieces that failed the hash
    // check.
    void noteAnswer(const QString& source, const QString& answer);
    void noteHashFailure() { ++m_hashFailures; }
    // A BitTorrent peer seen connected, with the payload it has sent on
    // that connection.
    void notePeer(const QString& peer, qint64 delivered);
    // "<source>: <answer>; ...": every source that answered, then each of
    // the given ones that did not ("no answer"), then each other peer that
    // was connected and gave nothing ("connected, gave nothing"), then the
    // failed pieces; "no source" when there is nothing to tell. A peer that
    // answered and gave nothing says both ("<answer>, gave nothing").
    QString answers(const QStringList& sources) const;

private:
    Clock::duration m_bound;
    bool m_started = false;
    Clock::time_point m_lastProgress;
    int m_verifiedPieces = 0;
    qint64 m_payloadReceived = 0;
    // The most payload so far less the repeated blocks.
    qint64 m_mostFresh = 0;
    // The failed bytes when a piece last passed its check.
    qint64 m_failedAtLastPiece = 0;
    QList<QPair<QString, QString>> m_answers;
    // Every peer seen, in the order first seen, and whether it gave anything.
    QList<QPair<QString, bool>> m_peers;
    int m_hashFailures = 0;
};
