// The hidden child windows whose captions publish a callback address to plug-ins. Plug-ins look
// the caption up with GetWindowTextA (and compare GBK bytes) or with GetWindowTextW, so there
// are two windows of class "Static": an ANSI one that answers the GBK bytes themselves on any
// ANSI code page, and a Unicode one that answers the caption converted from GBK.
#pragma once

#include <windows.h>

#include <string>

namespace jev::platform::win32 {

// Creates both windows on `parent` at (-999, -999), zero-sized, with the caption `gbk`.
void create_callback_windows(HWND parent, const std::string& gbk);

}  // namespace jev::platform::win32
