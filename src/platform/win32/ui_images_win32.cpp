// Decoding of image-file bytes with GDI+ and icons from .ico files.
#include "platform/win32/ui_images_win32.h"

#include <cstdlib>
#include <cstring>

namespace jev::platform::win32 {
namespace {

// FNV-1a over the bytes, with the length mixed in: the cache key of a picture.
std::uint64_t content_key(const Bytes& bytes) {
  std::uint64_t h = 1469598103934665603ull ^ bytes.size();
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Decodes through a memory stream, then copies into a bitmap of its own, so that neither the
// stream nor the file bytes need to outlive the result.
Picture decode(const Bytes& bytes) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (memory == nullptr) return nullptr;
  std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
  ::GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    ::GlobalFree(memory);
    return nullptr;
  }
  Picture result;
  {
    Gdiplus::Bitmap source(stream);
    const UINT w = source.GetWidth();
    const UINT h = source.GetHeight();
    if (source.GetLastStatus() == Gdiplus::Ok && w > 0 && h > 0) {
      auto copy = std::make_shared<Gdiplus::Bitmap>(static_cast<INT>(w), static_cast<INT>(h),
                                                    PixelFormat32bppPARGB);
      Gdiplus::Graphics g(copy.get());
      g.DrawImage(&source, 0, 0, static_cast<INT>(w), static_cast<INT>(h));
      result = std::move(copy);
    }
  }
  stream->Release();
  return result;
}

std::uint32_t read_u32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

Picture PictureCache::get(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  const std::uint64_t key = content_key(bytes);
  auto it = pictures_.find(key);
  if (it != pictures_.end()) return it->second;
  Picture picture = decode(bytes);
  pictures_[key] = picture;
  return picture;
}

// .ico layout: reserved (2), type 1 (2), count (2), then 16-byte entries: width, height
// (0 means 256), colours, reserved, planes (2), bits (2), size (4), offset (4).
HICON icon_from_ico_file(const Bytes& file, int size) {
  if (file.size() < 6 || file[2] != 1 || file[3] != 0) return nullptr;
  const std::size_t count = file[4] | file[5] << 8;
  std::size_t best = count;
  int best_distance = 1 << 30;
  for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
    const int width = file[6 + 16 * i] == 0 ? 256 : file[6 + 16 * i];
    const int distance = std::abs(width - size);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  if (best == count) return nullptr;
  const std::size_t entry = 6 + 16 * best;
  const std::uint32_t length = read_u32(file, entry + 8);
  const std::uint32_t offset = read_u32(file, entry + 12);
  if (offset > file.size() || length > file.size() - offset) return nullptr;
  auto* data = const_cast<PBYTE>(file.data() + offset);
  return ::CreateIconFromResourceEx(data, length, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
}

}  // namespace jev::platform::win32
