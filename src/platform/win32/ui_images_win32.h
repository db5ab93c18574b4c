// Pictures for the skinned windows: image-file bytes (JPEG, PNG, BMP, ICO) decoded with GDI+
// into bitmaps kept by content, and window icons from .ico file bytes.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/window.h"

namespace jev::platform::win32 {

using Picture = std::shared_ptr<Gdiplus::Bitmap>;

// Decoded pictures by content: the same bytes are decoded once.
class PictureCache {
 public:
  // nullptr for empty or undecodable bytes.
  Picture get(const Bytes& bytes);

 private:
  std::map<std::uint64_t, Picture> pictures_;
};

// The icon image of an .ico file nearest to `size` pixels; nullptr when there is none. The
// caller destroys the icon.
HICON icon_from_ico_file(const Bytes& file, int size);

}  // namespace jev::platform::win32
