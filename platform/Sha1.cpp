/*
 * Computes SHA-1 digests with libcrypto's EVP interface. The constructor opens a context, addData
 * feeds it bytes or a whole device, and result finalizes it once. m_ok records whether every step
 * so far succeeded; once it is false, further data is ignored and result returns an empty array.
 */
#include "platform/Sha1.h"

#include <QIODevice>

#include <openssl/evp.h>

namespace platform {

Sha1::Sha1() : m_context(EVP_MD_CTX_new())
{
    // A null context or a failed init leaves m_ok false, so later calls do nothing and result() is
    // empty.
    m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr) == 1;
}

Sha1::~Sha1()
{
    EVP_MD_CTX_free(m_context);
}

void Sha1::addData(const char* data, qint64 size)
{
    if (m_ok && size > 0)
        m_ok = EVP_DigestUpdate(m_context, data, size_t(size)) == 1;
}

bool Sha1::addData(QIODevice& device, const std::function<void(qint64)>& onBlock)
{
    QByteArray buffer(int(BlockSize), Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(buffer.data(), BlockSize);
        if (got == 0)
            return true;
        if (got < 0) {
            m_ok = false;
            return false;
        }
        addData(buffer.constData(), got);
        if (onBlock)
            onBlock(got);
    }
}

QByteArray Sha1::result()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_context, digest, &size) != 1)
        return QByteArray();
    // Finalizing clears m_ok, so a second result() call returns empty instead of finalizing twice.
    m_ok = false;
    return QByteArray(reinterpret_cast<const char*>(digest), int(size));
}

QByteArray Sha1::hash(const QByteArray& data)
{
    Sha1 sha1;
    sha1.addData(data.constData(), data.size());
    return sha1.result();
}

} // namespace platform
