/*
 * Wraps the host library's Theora decoder so that it pulls its bytes from an engine stream. The
 * constructor fixes the picture rectangle from the decoder's info, each successful decode
 * refreshes the three planes, and the remaining methods pass questions through to the host
 * decoder.
 */
#include "QelEngine/Common/TheoraDecoder.h"

#include "QelEngine/Common/Stream.h"

#include "Host/Video/TheoraDecoder.h"

#include <algorithm>
#include <climits>

namespace Qel {

TheoraDecoder::TheoraDecoder(Stream& stream)
    : m_decoder(std::make_unique<Host::Video::TheoraDecoder>([&stream](void* buffer, size_t size) -> int64_t {
          // The request is cut to what an int32_t can hold, so asking for 3000000000 bytes reads
          // at most 2147483647.
          return stream.Read(buffer, int32_t(std::min<size_t>(size, INT32_MAX)), true);
      }))
{
    const Host::Video::Info& info = m_decoder->GetInfo();
    m_frame.x = info.pictureX;
    m_frame.y = info.pictureY;
    m_frame.width = info.pictureWidth;
    m_frame.height = info.pictureHeight;
}

TheoraDecoder::~TheoraDecoder() = default;

bool TheoraDecoder::HasVideo() const
{
    return m_decoder->HasVideo();
}

bool TheoraDecoder::IsSubsampled420() const
{
    return m_decoder->GetInfo().chroma == Host::Video::Chroma::Subsampled420;
}

int TheoraDecoder::GetFrameWidth() const
{
    return m_decoder->GetInfo().pictureWidth;
}

int TheoraDecoder::GetFrameHeight() const
{
    return m_decoder->GetInfo().pictureHeight;
}

bool TheoraDecoder::DecodeNextFrame()
{
    if (!m_decoder->DecodeNextFrame())
        return false;
    const Host::Video::Frame& frame = m_decoder->GetFrame();
    // The picture rectangle set in the constructor stays; a failed decode returns above and leaves
    // the previous planes in place.
    for (int p = 0; p < 3; ++p)
        m_frame.planes[p] = {frame.planes[p].width, frame.planes[p].height, frame.planes[p].stride,
                             frame.planes[p].data};
    return true;
}

double TheoraDecoder::GetFrameTime() const
{
    return m_decoder->GetFrameTime();
}

const std::string& TheoraDecoder::GetError() const
{
    return m_decoder->GetError();
}

} // namespace Qel
