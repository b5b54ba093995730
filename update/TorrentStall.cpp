/*
 * Decides whether a torrent has stopped getting anywhere and explains why. The waiting loop feeds
 * stalled() a fresh Look on each step, while noteAnswer and notePeer collect, per source, its
 * latest answer and whether it ever delivered. answers() then turns those records, plus the
 * counted hash failures, into one summary line.
 */
#include "update/TorrentStall.h"


TorrentStall::TorrentStall(Clock::duration bound) : m_bound(bound)
{
}

bool TorrentStall::stalled(const Look& look, Clock::time_point now)
{
    // Only non-repeated bytes count, e.g. 1000 received with 200 redundant gives 800.
    const qint64 fresh = look.payloadReceived - look.redundantBytes;
    // The first look sets the baseline, so the bound is measured from this call.
    if (!m_started) {
        m_started = true;
        m_failedAtLastPiece = look.failedBytes;
        m_mostFresh = fresh;
        m_lastProgress = now;
    }
    // libtorrent counts afresh when the torrent starts again after a pause:
    // what it counted before, good, bad or repeated, is out of its numbers.
    if (look.payloadReceived < m_payloadReceived) {
        m_failedAtLastPiece = look.failedBytes;
        m_mostFresh = fresh;
    }
    // A held torrent counts as progressing, so pauses and file checks never run down the bound.
    bool progress = look.held;
    if (look.verifiedPieces > m_verifiedPieces) {
        m_failedAtLastPiece = look.failedBytes;
        progress = true;
    }
    // New bytes count only while no hash failure has come since the last verified piece, since
    // those bytes may be bad data.
    if (fresh > m_mostFresh && look.failedBytes == m_failedAtLastPiece)
        progress = true;
    // A recheck may find fewer pieces than were counted.
    m_verifiedPieces = look.verifiedPieces;
    m_payloadReceived = look.payloadReceived;
    m_mostFresh = qMax(m_mostFresh, fresh);
    if (progress)
        m_lastProgress = now;
    // With a 120 s bound and last progress at t=10 s, a look at t=130 s reports a stall.
    return now - m_lastProgress >= m_bound;
}

void TorrentStall::noteAnswer(const QString& source, const QString& answer)
{
    for (QPair<QString, QString>& known : m_answers) {
        if (known.first == source) {
            known.second = answer;
            return;
        }
    }
    m_answers.append({source, answer});
}

void TorrentStall::notePeer(const QString& peer, qint64 delivered)
{
    for (QPair<QString, bool>& known : m_peers) {
        if (known.first == peer) {
            // Once a peer has delivered anything, it stays marked as having delivered.
            known.second = known.second || delivered > 0;
            return;
        }
    }
    m_peers.append({peer, delivered > 0});
}

QString TorrentStall::answers(const QStringList& sources) const
{
    QStringList parts;
    QStringList answered;
    for (const QPair<QString, QString>& known : m_answers) {
        parts << known.first + QStringLiteral(": ") + known.second
                     + (m_peers.contains({known.first, false}) ? QStringLiteral(", gave nothing") : QString());
        answered << known.first;
    }
    for (const QString& source : sources) {
        if (!answered.contains(source))
            parts << source + QStringLiteral(": no answer");
    }
    for (const QPair<QString, bool>& peer : m_peers) {
        // Peers already listed with an answer are not repeated here.
        if (!peer.second && !answered.contains(peer.first))
            parts << peer.first + QStringLiteral(": connected, gave nothing");
    }
    if (m_hashFailures > 0)
        parts << QString::number(m_hashFailures) + QStringLiteral(" pieces failed the hash check");
    if (parts.isEmpty())
        return QStringLiteral("no source");
    return parts.join(QStringLiteral("; "));
}
