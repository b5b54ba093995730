#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QIODevice;
struct evp_md_ctx_st;

namespace platform {

// SHA-1 through libcrypto, which uses the processor's SHA instructions
// where it has them: for the multi-gigabyte game files an update checks,
// hashing is most of the work on the player's machine. (libcrypto travels
// in the launcher's folder anyway; libcurl and libtorrent load it.)
class Sha1
{
public:
    // A device is read in blocks of this size.
    static constexpr qint64 BlockSize = qint64(1) << 20;

    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void addData(const char* data, qint64 size);
    // Reads the device from its position to its end, calling onBlock (when
    // given) with the size of each block read. False when a read fails:
    // the digest then stands for no content and result() is empty.
    bool addData(QIODevice& device, const std::function<void(qint64)>& onBlock = {});

    // The 20-byte digest of everything added, or empty when libcrypto or a
    // read failed on the way. Call once.
    QByteArray result();

    // The digest of data, empty only when libcrypto fails.
    static QByteArray hash(const QByteArray& data);

private:
    evp_md_ctx_st* m_context;
    bool m_ok;
};

} // namespace platform
