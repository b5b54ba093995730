#pragma once

#include <QByteArray>
#include <QString>

#include <libtorrent/fwd.hpp>

#include <atomic>
#include <memory>
#include <thread>

namespace updatetest {

// A BitTorrent peer of the tests' own: a libtorrent session on 127.0.0.1
// (TCP only, no DHT, local discovery, UPnP or NAT-PMP) that seeds one
// torrent from dataDir, the folder holding the torrent's files. The
// constructor waits (bounded) until it seeds.
class TestSeeder
{
public:
    // uploadLimit: bytes per second, 0 for no limit.
    TestSeeder(const QString& torrentPath, const QString& dataDir, int uploadLimit = 0);
    ~TestSeeder();
    TestSeeder(const TestSeeder&) = delete;
    TestSeeder& operator=(const TestSeeder&) = delete;

    bool isSeeding() const;
    quint16 port() const;
    // Payload bytes sent to other peers so far.
    qint64 uploaded() const;

private:
    std::unique_ptr<libtorrent::session> m_session;
};

// A BitTorrent peer of the tests' own on 127.0.0.1 that speaks the wire
// protocol itself, so that it can behave as a libtorrent peer would not
// (a libtorrent seed with a low upload limit sends each block at once, after
// a pause). It answers each handshake and then, by its kind:
//  - NoPiece: tells that it has no piece, and sends nothing more;
//  - EveryPieceChoked: tells that it has every piece, never unchokes, and
//    sends nothing more;
//  - SlowSeed: tells that it has every piece, unchokes whoever is
//    interested and sends each block asked for from dataPath, the torrent's
//    one file, a little at a time, bytesPerSecond in all;
//  - RepeatsABlock: as SlowSeed, but sends only the first block asked for,
//    and then the same block again and again, unasked.
// Its connections are served on a thread of its own until it is destroyed.
class WirePeer
{
public:
    enum class Kind { NoPiece, EveryPieceChoked, SlowSeed, RepeatsABlock };

    WirePeer(const QString& torrentPath, Kind kind, const QString& dataPath, int bytesPerSecond);
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    quint16 port() const { return m_port; }
    // Handshakes answered so far.
    int handshakes() const { return m_handshakes; }

private:
    struct Connection;
    bool sends() const { return m_kind == Kind::SlowSeed || m_kind == Kind::RepeatsABlock; }
    void serve();
    // Takes the whole messages off the front of what came in.
    void answer(Connection& connection);

    Kind m_kind;
    QByteArray m_bitfield; // the whole message
    QByteArray m_data;
    qint64 m_pieceLength = 0;
    int m_bytesPerSecond = 0;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<int> m_handshakes{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The body of a tracker's answer that names one peer on 127.0.0.1.
QByteArray trackerResponse(quint16 peerPort);

// "Session.conf" as libtorrent reads it: the value of a text setting, and
// the same file with one text setting changed; empty when it does not decode.
QString sessionStateSetting(const QByteArray& state, int setting);
QByteArray withSessionStateSetting(const QByteArray& state, int setting, const QString& value);

} // namespace updatetest
