/*
 * Provides two BitTorrent peers that the update tests control, plus helpers for tracker answers
 * and saved session state. TestSeeder wraps a libtorrent session that seeds one torrent and
 * reports its port and upload total. WirePeer speaks the wire protocol by hand: a thread polls a
 * loopback listener and its connections, and answer turns complete handshakes and length-prefixed
 * messages into queued replies. serve then drains those replies once every 50 ms tick. The only
 * state shared between the test thread and that thread is the atomic stop flag and handshake
 * count. The session helpers decode a bencoded session state, read or replace one text setting,
 * and re-encode it.
 */
#include "tests/update/TorrentPeers.h"

#include "tests/support/TestEnvironment.h"
#include "tools/publish/Seeding.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/address.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace lt = libtorrent;

namespace updatetest {
namespace {

// Reads the first torrent, which for a TestSeeder is the only one it adds; an empty session yields
// a default-constructed status instead of touching an empty list.
lt::torrent_status statusOf(lt::session& session)
{
    const std::vector<lt::torrent_handle> torrents = session.get_torrents();
    return torrents.empty() ? lt::torrent_status() : torrents.front().status();
}

} // namespace

TestSeeder::TestSeeder(const QString& torrentPath, const QString& dataDir, int uploadLimit)
{
    lt::settings_pack pack = publish::loopbackSeedSettings();
    // The limit goes into the pack before the session exists, so it holds from the first
    // connection; 0 leaves uploads unlimited.
    pack.set_int(lt::settings_pack::upload_rate_limit, uploadLimit);
    m_session.reset(new lt::session(lt::session_params(std::move(pack))));
    if (uploadLimit > 0) {
        // Peers on the loopback count as local, which rate limits leave
        // alone; put every address in the limited class.
        lt::ip_filter everyone;
        // The rule spans the whole IPv4 range, and its value is a bitmask with one bit per peer
        // class; only the global class's bit is set, and that is the class the session-wide
        // upload_rate_limit governs.
        everyone.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                          1 << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
        m_session->set_peer_class_filter(everyone);
    }

    QFile file(torrentPath);
    // EXPECT lets a missing file go on with empty bytes, whose parse then fails and is reported
    // through error.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << torrentPath.toStdString();
    const QByteArray bytes = file.readAll();
    lt::add_torrent_params params;
    lt::error_code error;
    params.ti = std::make_shared<lt::torrent_info>(bytes.constData(), bytes.size(), error);
    EXPECT_FALSE(error) << error.message();
    // encodeName gives the local filesystem encoding that libtorrent expects for paths.
    params.save_path = QFile::encodeName(dataDir).toStdString();
    // It only seeds: no announce of its own.
    params.ti->clear_trackers();
    // Without auto management the session queue never pauses or starts the torrent by itself;
    // clearing paused starts it at once, so it checks dataDir and seeds without a resume call.
    params.flags &= ~lt::torrent_flags::auto_managed;
    params.flags &= ~lt::torrent_flags::paused;
    m_session->add_torrent(std::move(params), error);
    EXPECT_FALSE(error) << error.message();
    // qWaitFor runs the Qt event loop for up to 10 s while polling; the state reaches seeding only
    // after libtorrent has checked the files in dataDir against the piece hashes.
    EXPECT_TRUE(QTest::qWaitFor([this] { return isSeeding(); }, 10000)) << "the test peer does not seed";
}

TestSeeder::~TestSeeder() = default;

bool TestSeeder::isSeeding() const
{
    return statusOf(*m_session).state == lt::torrent_status::seeding;
}

quint16 TestSeeder::port() const
{
    return m_session->listen_port();
}

qint64 TestSeeder::uploaded() const
{
    // Counts payload since the torrent was added to this session, because no resume data is given.
    return statusOf(*m_session).all_time_upload;
}

namespace {

// 1 length byte + 19 protocol bytes + 8 reserved + 20 info hash + 20 peer id = 68.
const int kHandshakeSize = 68; // length, "BitTorrent protocol", reserved, info hash, peer id

// Wire protocol message ids; these five are the only ones built or recognised here.
enum MessageId : char { Unchoke = 1, Interested = 2, Bitfield = 5, Request = 6, Piece = 7 };

// Four bytes in network order, used for length prefixes and for the index and begin fields of a
// piece.
QByteArray bigEndian(quint32 value)
{
    uchar bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

QByteArray message(char id, const QByteArray& payload = QByteArray())
{
    // The length prefix counts the id byte plus the payload: Unchoke alone is 00 00 00 01 01, and
    // a 16384-byte block with its 8-byte header has length 16393.
    return bigEndian(quint32(1 + payload.size())) + id + payload;
}

} // namespace

// Per-socket state, touched only by the serving thread; received holds input until answer removes
// whole messages, and toSend is what is still queued for the rate-limited writer.
struct WirePeer::Connection
{
    explicit Connection(int socket) : fd(socket) {}

    // Set to -1 once closed; serve drops such entries after its read pass.
    int fd;
    QByteArray received;
    bool shookHands = false;
    QByteArray toSend;
    QByteArray repeated; // the block a peer that repeats itself sends
};

WirePeer::WirePeer(const QString& torrentPath, Kind kind, const QString& dataPath, int bytesPerSecond)
    : m_kind(kind), m_bytesPerSecond(bytesPerSecond)
{
    const QByteArray torrent = testsupport::readFile(torrentPath);
    lt::error_code error;
    const lt::torrent_info info(torrent.constData(), torrent.size(), error);
    EXPECT_FALSE(error) << error.message();
    // A torrent that fails to parse gives zero pieces, an empty bitfield and a piece length of 0.
    const int pieces = error ? 0 : info.num_pieces();
    m_pieceLength = error ? 0 : info.piece_length();
    // One bit a piece, the spare bits of the last byte clear.
    QByteArray bits((pieces + 7) / 8, '\0');
    // Bits go high bit first. With 10 pieces the two bytes become 0xFF and 0xC0, leaving the last
    // six bits clear.
    if (kind != Kind::NoPiece) {
        for (int i = 0; i < pieces; ++i)
            bits[i / 8] = char(uchar(bits.at(i / 8)) | (0x80 >> (i % 8)));
    }
    m_bitfield = message(Bitfield, bits);
    // Block offsets come from piece length times index, so the data must be the torrent's one file
    // in full.
    if (sends()) {
        m_data = testsupport::readFile(dataPath);
        EXPECT_EQ(m_data.size(), info.total_size()) << dataPath.toStdString();
        // A rate of 0 would give a zero allowance on every tick, and no byte would ever go out.
        EXPECT_GT(bytesPerSecond, 0);
    }

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    const bool listening = m_listener >= 0 && ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0
                           && ::listen(m_listener, 8) == 0
                           && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    EXPECT_TRUE(listening) << "the test peer cannot listen";
    // On failure no thread runs and port() stays 0; the destructor still closes any socket that
    // was opened.
    if (!listening)
        return;
    m_port = ntohs(address.sin_port);
    // Started last, so every member that serve reads without a lock is already set and never
    // written again.
    m_thread = std::thread([this] { serve(); });
}

WirePeer::~WirePeer()
{
    // serve checks the flag once per pass and poll waits at most 50 ms, so the join returns after
    // about one tick.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void WirePeer::answer(Connection& c)
{
    // The reply waits for the full 68 bytes. It copies back the length byte and protocol name
    // (left(20)) and zeroes the reserved bytes. It echoes the info hash (mid(28, 20)), then adds
    // its own 20-byte id and the bitfield.
    if (!c.shookHands) {
        if (c.received.size() < kHandshakeSize)
            return;
        // The same torrent back, no extension, and a peer id of its own.
        c.toSend += c.received.left(20) + QByteArray(8, '\0') + c.received.mid(28, 20)
                    + QByteArray("-TP0001-test-peer-01") + m_bitfield;
        // From here on the buffer holds only length-prefixed messages.
        c.received.remove(0, kHandshakeSize);
        c.shookHands = true;
        // Atomic, because the test thread reads it through handshakes().
        ++m_handshakes;
    }
    // A partial message stays in the buffer until more bytes arrive. A zero length is a
    // keep-alive, and its empty body is skipped below.
    while (c.received.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(c.received.constData());
        if (quint32(c.received.size()) < 4 + length)
            return;
        const QByteArray body = c.received.mid(4, int(length));
        c.received.remove(0, int(4 + length));
        // NoPiece and EveryPieceChoked swallow every message, so they never unchoke and never send
        // a block.
        if (!sends() || body.isEmpty())
            continue; // whatever it asks for, it gets nothing
        // Interested always gets an unchoke, and nothing chokes again. A request must be exactly
        // 13 bytes: id, index, begin and length. Once a repeating peer holds its block, it ignores
        // every later request.
        if (body.at(0) == Interested) {
            c.toSend += message(Unchoke);
        } else if (body.at(0) == Request && body.size() == 13 && c.repeated.isEmpty()) {
            const quint32 index = qFromBigEndian<quint32>(body.constData() + 1);
            const quint32 begin = qFromBigEndian<quint32>(body.constData() + 5);
            const quint32 blockLength = qFromBigEndian<quint32>(body.constData() + 9);
            // With a piece length of 32768, index 2 and begin 16384, the offset is 81920; qint64
            // keeps the product from overflowing.
            const qint64 offset = qint64(index) * m_pieceLength + begin;
            // A request that runs past the end of the data gets no reply.
            if (offset + blockLength > m_data.size())
                continue;
            const QByteArray block =
                message(Piece, bigEndian(index) + bigEndian(begin) + m_data.mid(int(offset), int(blockLength)));
            c.toSend += block;
            // serve sends this block again each time the queue runs empty.
            if (m_kind == Kind::RepeatsABlock)
                c.repeated = block;
        }
    }
}

void WirePeer::serve()
{
    using Clock = std::chrono::steady_clock;
    const int kTickMs = 50;
    std::vector<Connection> connections;
    Clock::time_point lastTick = Clock::now();
    while (!m_stop) {
        // fds[0] is the listener and fds[i] is connections[i - 1]. A socket accepted below is
        // appended after this list was built, so it is first polled on the next pass.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Connection& c : connections)
            fds.push_back({c.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), kTickMs);
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                connections.emplace_back(fd);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // A hangup or error also goes to recv, which then returns 0 or -1 and leads to the
            // close.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Connection& c = connections[i - 1];
            char buffer[4096];
            const ssize_t got = ::recv(c.fd, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                ::close(c.fd);
                c.fd = -1;
                continue;
            }
            c.received.append(buffer, int(got));
            answer(c);
        }
        // Closed entries are erased only after the loop, so the index pairing of fds and
        // connections holds throughout it.
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [](const Connection& c) { return c.fd < 0; }),
                          connections.end());

        // A peer that sends blocks does so at its pace, a little every
        // tick; the others answer at once.
        const Clock::time_point now = Clock::now();
        const qint64 elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick).count();
        // Sending happens at most once per 50 ms. Reads and replies still happen on every pass.
        if (elapsedMs < kTickMs)
            continue;
        lastTick = now;
        for (Connection& c : connections) {
            if (c.toSend.isEmpty())
                c.toSend = c.repeated;
            // The elapsed time is measured, so a late tick sends more: at 20000 B/s, 50 ms allow
            // 1000 bytes and 80 ms allow 1600. Non-sending kinds flush everything at once.
            const qint64 allowance = sends() ? m_bytesPerSecond * elapsedMs / 1000 : c.toSend.size();
            const int count = int(qMin<qint64>(allowance, c.toSend.size()));
            if (count <= 0)
                continue;
            // MSG_DONTWAIT leaves the unsent rest queued for a later tick. MSG_NOSIGNAL turns a
            // write to a closed peer into an error instead of SIGPIPE.
            const ssize_t sent = ::send(c.fd, c.toSend.constData(), std::size_t(count), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0)
                c.toSend.remove(0, int(sent));
        }
    }
    for (const Connection& c : connections)
        ::close(c.fd);
}

QByteArray trackerResponse(quint16 peerPort)
{
    // A compact peer list: four bytes of address, two of port, big-endian.
    QByteArray peer("\x7f\x00\x00\x01", 4);
    uchar port[2];
    // Port 6881 becomes the bytes 0x1A 0xE1. The bencoded dictionary has an interval of 1800 s and
    // a single 6-byte peers string.
    qToBigEndian(peerPort, port);
    peer.append(reinterpret_cast<const char*>(port), 2);
    return "d8:intervali1800e5:peers6:" + peer + "e";
}

QString sessionStateSetting(const QByteArray& state, int setting)
{
    lt::error_code error;
    const lt::bdecode_node node = lt::bdecode({state.constData(), state.size()}, error);
    if (error)
        return QString();
    // When the state decodes but lacks the setting, get_str returns the setting's default.
    return QString::fromStdString(lt::read_session_params(node).settings.get_str(setting));
}

QByteArray withSessionStateSetting(const QByteArray& state, int setting, const QString& value)
{
    lt::error_code error;
    const lt::bdecode_node node = lt::bdecode({state.constData(), state.size()}, error);
    if (error)
        return QByteArray();
    // This re-encodes the params as read_session_params returns them, with only the one setting
    // replaced.
    lt::session_params params = lt::read_session_params(node);
    params.settings.set_str(setting, value.toStdString());
    const std::vector<char> bytes = lt::write_session_params_buf(params);
    return QByteArray(bytes.data(), int(bytes.size()));
}

} // namespace updatetest
