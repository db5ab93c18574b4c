// Drawing of the skinned window: the skin surface's picture or a default look of our own,
// then every visible control, from its skin images when the package brings them and in a
// plain flat style when it does not, and the keyboard focus ring. Texts use "微软雅黑"
// (Microsoft YaHei).
#include <algorithm>

#include "platform/win32/wide_text.h"
#include "platform/win32/window_win32.h"

namespace jev::platform::win32 {
namespace {

using Gdiplus::Color;
using Gdiplus::RectF;

// Microsoft YaHei first; the others are Chinese faces of older or other systems.
constexpr const wchar_t* k_font_faces[] = {
    L"\x5FAE\x8F6F\x96C5\x9ED1", L"Microsoft YaHei", L"SimHei", L"SimSun",
    L"WenQuanYi Micro Hei",      L"Noto Sans CJK SC"};
constexpr float k_header_height = 282.0f;  // where the page area begins in the main window

const Color k_accent(255, 0x2B, 0x7C, 0xE9);
const Color k_accent_hot(255, 0x4A, 0x93, 0xF0);
const Color k_accent_pressed(255, 0x1F, 0x64, 0xC4);
const Color k_text(255, 0x33, 0x33, 0x33);

// Text is drawn with GDI rather than GDI+: GDI falls back to a font that has the glyphs when
// the face is missing, so Chinese texts show on systems without "微软雅黑" as well.
struct TextStyle {
  const wchar_t* face = nullptr;
  float points = 9.0f;
  bool bold = false;
  bool centred = false;
  bool single_line = false;  // vertically centred on one line
  bool bottom = false;       // wrapped lines stand on the bottom edge
  bool glow = false;
};

RectF rect_of(const ControlProps& p) {
  return RectF(static_cast<float>(p.screen.x), static_cast<float>(p.screen.y),
               static_cast<float>(p.screen.width), static_cast<float>(p.screen.height));
}

// Takes the Windows colour order, with red in the low byte: 0x0000FF is pure red. The result is
// fully opaque.
Color colour_ref(std::uint32_t bgr) {
  return Color(255, bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

HFONT make_font(HDC dc, const TextStyle& style) {
  const int height =
      -static_cast<int>(style.points * static_cast<float>(::GetDeviceCaps(dc, LOGPIXELSY)) / 72.0f);
  return ::CreateFontW(height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       ANTIALIASED_QUALITY, DEFAULT_PITCH, style.face);
}

UINT text_flags(const TextStyle& style) {
  UINT flags = DT_NOPREFIX | (style.centred ? DT_CENTER : DT_LEFT);
  flags |= style.centred || style.single_line ? DT_SINGLELINE | DT_VCENTER : DT_WORDBREAK;
  return flags;
}

RECT box_of(const RectF& r) {
  return RECT{static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.X + r.Width),
              static_cast<LONG>(r.Y + r.Height)};
}

// Where the text lands inside `r`: its width and height as drawn (at most the box's width).
RECT text_extent(Gdiplus::Graphics& g, const std::string& text, const RectF& r,
                 const TextStyle& style) {
  RECT box = box_of(r);
  if (text.empty()) return RECT{box.left, box.top, box.left, box.top};
  std::wstring w = wide(text);
  HDC dc = g.GetHDC();
  HFONT font = make_font(dc, style);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT measured = box;
  ::DrawTextW(dc, w.data(), static_cast<int>(w.size()), &measured, text_flags(style) | DT_CALCRECT);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  g.ReleaseHDC(dc);
  return measured;
}

void draw_text(Gdiplus::Graphics& g, const std::string& text, const RectF& r, const Color& colour,
               const TextStyle& style) {
  if (text.empty()) return;
  RECT box = box_of(r);
  if (style.bottom) {
    const RECT measured = text_extent(g, text, r, style);
    box.top = std::max(box.top, box.bottom - (measured.bottom - measured.top));
  }
  std::wstring w = wide(text);
  HDC dc = g.GetHDC();
  HFONT font = make_font(dc, style);
  HGDIOBJ old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  const UINT flags = text_flags(style);
  if (style.glow) {
    // A soft light halo: the text drawn around its place in white first.
    ::SetTextColor(dc, RGB(255, 255, 255));
    for (int d = 0; d < 8; ++d) {
      RECT shifted = box;
      ::OffsetRect(&shifted, (d % 3) - 1 + (d == 4), (d / 3) - 1);
      ::DrawTextW(dc, w.data(), static_cast<int>(w.size()), &shifted, flags);
    }
  }
  ::SetTextColor(dc, RGB(colour.GetR(), colour.GetG(), colour.GetB()));
  ::DrawTextW(dc, w.data(), static_cast<int>(w.size()), &box, flags);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
  g.ReleaseHDC(dc);
}

void fill_round(Gdiplus::Graphics& g, const RectF& r, float radius, const Color& fill,
                const Color* border = nullptr) {
  Gdiplus::GraphicsPath path;
  // The corner diameter is limited to the sides of the rectangle, so a progress bar only 3 pixels
  // wide gets corners of 3 and its arcs don't overlap.
  const float d = std::min({radius * 2, r.Width, r.Height});
  // The arcs run clockwise from the top left corner, and the path joins them with straight lines.
  // The right and bottom edges end one pixel inside r, so that a border drawn along the path stays
  // within it.
  path.AddArc(r.X, r.Y, d, d, 180, 90);
  path.AddArc(r.X + r.Width - d - 1, r.Y, d, d, 270, 90);
  path.AddArc(r.X + r.Width - d - 1, r.Y + r.Height - d - 1, d, d, 0, 90);
  path.AddArc(r.X, r.Y + r.Height - d - 1, d, d, 90, 90);
  path.CloseFigure();
  Gdiplus::SolidBrush brush(fill);
  g.FillPath(&brush, &path);
  if (border != nullptr) {
    Gdiplus::Pen pen(*border);
    g.DrawPath(&pen, &path);
  }
}

// Stretches the picture to fill r. False means that nothing was drawn, and the caller then falls
// back to its plain look.
bool draw_picture(Gdiplus::Graphics& g, const Bytes& bytes, const RectF& r,
                  PictureCache& pictures) {
  Picture picture = pictures.get(bytes);
  if (!picture) return false;
  g.DrawImage(picture.get(), r);
  return true;
}

void paint_button(Gdiplus::Graphics& g, const ControlProps& p, DrawState state,
                  const PaintContext& context) {
  PictureCache& pictures = context.pictures;
  const RectF r = rect_of(p);
  const auto index = static_cast<std::size_t>(state);
  // The number of the state picks the skin image, so the order of DrawState has to match that of
  // p.skin. A missing image for the state falls back to the one in slot 0, and the flat styles
  // below apply only if that is missing too.
  if (draw_picture(g, p.skin[index], r, pictures) || draw_picture(g, p.skin[0], r, pictures)) {
    return;
  }
  TextStyle style;
  style.face = context.face;
  // The text grows with the button within limits: 50 pixels give 15 points, 20 would give 6 and
  // are raised to 9, and 60 would give 18 and are held at 16.
  style.points = std::clamp(static_cast<float>(p.screen.height) * 0.3f, 9.0f, 16.0f);
  style.centred = true;
  if (p.kind == ControlKind::picture_button) {
    // Caption-bar buttons over the header.
    if (state != DrawState::normal) fill_round(g, r, 2, Color(70, 255, 255, 255));
    draw_text(g, p.caption, r, Color(255, 255, 255, 255), style);
    return;
  }
  if (p.kind == ControlKind::super_button) {
    // A light outline button beside the main one.
    const Color fill =
        state == DrawState::normal ? Color(255, 255, 255, 255) : Color(255, 0xE8, 0xF1, 0xFD);
    fill_round(g, r, 4, fill, &k_accent);
    draw_text(g, p.caption, r, k_accent, style);
    return;
  }
  // The disabled test comes first, so a disabled button stays grey under the pointer.
  const Color fill = !p.enabled                    ? Color(255, 0xA0, 0xA0, 0xA0)
                     : state == DrawState::pressed ? k_accent_pressed
                     : state == DrawState::hot     ? k_accent_hot
                                                   : k_accent;
  fill_round(g, r, 4, fill);
  draw_text(g, p.caption, r, Color(255, 255, 255, 255), style);
}

constexpr float k_check_mark = 14.0f;

// The caption of a check box stands right of its mark.
RectF check_caption_rect(const RectF& r) {
  return RectF(r.X + k_check_mark + 8, r.Y, std::max(0.0f, r.Width - k_check_mark - 8), r.Height);
}

TextStyle check_caption_style(const PaintContext& context) {
  TextStyle style;
  style.face = context.face;
  style.single_line = true;
  return style;
}

void paint_check_box(Gdiplus::Graphics& g, const ControlProps& p, DrawState state,
                     const PaintContext& context) {
  const RectF r = rect_of(p);
  const float box = k_check_mark;
  const RectF mark(r.X + 2, r.Y + (r.Height - box) / 2, box, box);
  const Color border = state == DrawState::normal ? Color(255, 0x7A, 0x8A, 0x99) : k_accent;
  fill_round(g, mark, 2, p.value == 1 ? k_accent : Color(255, 255, 255, 255), &border);
  if (p.value == 1) {
    Gdiplus::Pen pen(Color(255, 255, 255, 255), 2.0f);
    const Gdiplus::PointF tick[] = {
        {mark.X + 3, mark.Y + 7}, {mark.X + 6, mark.Y + 10}, {mark.X + 11, mark.Y + 4}};
    g.DrawLines(&pen, tick, 3);
  }
  draw_text(g, p.caption, check_caption_rect(r), k_text, check_caption_style(context));
}

TextStyle label_style(const ControlProps& p, const PaintContext& context) {
  TextStyle style;
  style.face = context.face;
  style.points = p.text.custom ? static_cast<float>(p.text.font_size) : 9.0f;
  style.glow = p.text.custom && p.text.glow;
  style.bottom = p.text_bottom;
  return style;
}

void paint_label(Gdiplus::Graphics& g, const ControlProps& p, const PaintContext& context) {
  const TextStyle style = label_style(p, context);
  Color colour = k_text;
  if (p.text.custom) {
    colour = colour_ref(p.text.colour);
  } else if (p.screen.y + p.screen.height <= context.header_bottom) {
    colour = Color(255, 255, 255, 255);
  }
  draw_text(g, p.caption, rect_of(p), colour, style);
}

void paint_progress(Gdiplus::Graphics& g, const ControlProps& p, PictureCache& pictures) {
  const RectF r = rect_of(p);
  // Values outside 0 to 100 are limited, so the bar never leaves its track. A value of 25 on a
  // track 200 pixels wide gives a bar of 50.
  const float share = static_cast<float>(std::clamp(p.value, 0, 100)) / 100.0f;
  const RectF bar(r.X, r.Y, r.Width * share, r.Height);
  // Slot 0 holds the track and slot 1 the filled part. Each has its own fallback, so a skin may
  // bring just one of them.
  Picture back = pictures.get(p.skin[0]);
  Picture front = pictures.get(p.skin[1]);
  if (back) {
    g.DrawImage(back.get(), r);
  } else {
    fill_round(g, r, r.Height / 2, Color(255, 0xE3, 0xE8, 0xEE));
  }
  // Below one pixel there is nothing to show, and the rounded shape would have no width.
  if (bar.Width < 1) return;
  if (front) {
    // The bar image is cut, not squeezed: it shows as far as the progress goes.
    g.SetClip(bar);
    g.DrawImage(front.get(), r);
    // The same Graphics draws the controls that follow, and they would be cut to this bar if the
    // clip stayed.
    g.ResetClip();
  } else {
    fill_round(g, bar, r.Height / 2, k_accent);
  }
}

// What the focus ring goes round: the mark and caption of a check box, the text of a link or
// label, the whole of any other control.
RectF focus_area(Gdiplus::Graphics& g, const ControlProps& p, const PaintContext& context) {
  const RectF r = rect_of(p);
  if (p.kind == ControlKind::check_box) {
    const RECT text =
        text_extent(g, p.caption, check_caption_rect(r), check_caption_style(context));
    const float right = std::max(r.X + k_check_mark + 4, static_cast<float>(text.right));
    return RectF(r.X, r.Y + 1, right - r.X + 1, std::max(0.0f, r.Height - 2));
  }
  if (p.kind == ControlKind::label) {
    const RECT text = text_extent(g, p.caption, r, label_style(p, context));
    return RectF(static_cast<float>(text.left), static_cast<float>(text.top),
                 static_cast<float>(text.right - text.left),
                 static_cast<float>(text.bottom - text.top));
  }
  return r;
}

int CALLBACK note_face(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Returning 0 ends the enumeration, since one match proves that the face is installed.
  return 0;
}

}  // namespace

// Takes the first installed face in the order of the table. If none is found the first entry is
// returned all the same, and GDI substitutes another font when drawing. The pointer refers to a
// constant text, so the caller frees nothing.
const wchar_t* choose_font_face() {
  HDC screen = ::GetDC(nullptr);
  const wchar_t* chosen = k_font_faces[0];
  for (const wchar_t* face : k_font_faces) {
    LOGFONTW query{};
    // DEFAULT_CHARSET together with a face name matches that face in whatever character sets it
    // supports.
    query.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    ::EnumFontFamiliesExW(screen, &query, note_face, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      chosen = face;
      break;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return chosen;
}

void paint_control(Gdiplus::Graphics& g, const ControlProps& p, DrawState state,
                   const PaintContext& context) {
  PictureCache& pictures = context.pictures;
  switch (p.kind) {
    case ControlKind::button:
    case ControlKind::super_button:
    case ControlKind::picture_button:
      paint_button(g, p, state, context);
      break;
    case ControlKind::check_box:
      paint_check_box(g, p, state, context);
      break;
    case ControlKind::label:
      paint_label(g, p, context);
      break;
    case ControlKind::progress_bar:
      paint_progress(g, p, pictures);
      break;
    case ControlKind::picture:
      // The result is ignored: without a usable image the control simply leaves the background
      // visible.
      draw_picture(g, p.picture, rect_of(p), pictures);
      break;
    case ControlKind::group:
      // An alpha of 170 out of 255 makes the panel about two thirds opaque, so the background
      // still shows through.
      fill_round(g, rect_of(p), 6, Color(170, 255, 255, 255));
      break;
    // Other kinds draw nothing here. The frame, for one, is handled by paint_background.
    default:
      break;
  }
}

// Two lines, a light one outside a dark one, so that the ring shows on a dark skin and on a light
// page alike.
void paint_focus_ring(Gdiplus::Graphics& g, const ControlProps& p, const PaintContext& context) {
  RectF area = focus_area(g, p, context);
  area.Inflate(3, 3);
  Gdiplus::GraphicsPath path;
  const float d = std::min({8.0f, area.Width, area.Height});
  path.AddArc(area.X, area.Y, d, d, 180, 90);
  path.AddArc(area.X + area.Width - d, area.Y, d, d, 270, 90);
  path.AddArc(area.X + area.Width - d, area.Y + area.Height - d, d, d, 0, 90);
  path.AddArc(area.X, area.Y + area.Height - d, d, d, 90, 90);
  path.CloseFigure();
  Gdiplus::Pen light(Color(230, 255, 255, 255), 3.0f);
  g.DrawPath(&light, &path);
  Gdiplus::Pen dark(k_accent_pressed, 1.5f);
  g.DrawPath(&dark, &path);
}

void paint_background(Gdiplus::Graphics& g, int width, int height, bool dialog,
                      const ControlProps* frame, const std::string& title,
                      const PaintContext& context) {
  PictureCache& pictures = context.pictures;
  const RectF all(0, 0, static_cast<float>(width), static_cast<float>(height));
  if (dialog) {
    // A system colour comes in the Windows byte order, which colour_ref swaps. Dialogs return
    // right after this fill and get neither picture, title nor outline.
    Gdiplus::SolidBrush face(colour_ref(::GetSysColor(COLOR_BTNFACE)));
    g.FillRectangle(&face, all);
    return;
  }
  if (frame == nullptr || !draw_picture(g, frame->picture, all, pictures)) {
    // Default look: a blue header with the title over a light page area.
    const RectF header(0, 0, all.Width, k_header_height);
    Gdiplus::LinearGradientBrush band(header, Color(255, 0x1E, 0x63, 0xB8),
                                      Color(255, 0x4F, 0x9A, 0xE6),
                                      Gdiplus::LinearGradientModeVertical);
    g.FillRectangle(&band, header);
    Gdiplus::SolidBrush page(Color(255, 0xF4, 0xF6, 0xF9));
    // The page takes what the header leaves: in a window 600 pixels high, 318 pixels from y 282
    // down.
    g.FillRectangle(&page, RectF(0, k_header_height, all.Width, all.Height - k_header_height));
    TextStyle style;
    style.face = context.face;
    style.face = context.face;
    style.points = 15.0f;
    style.bold = true;
    draw_text(g, title, RectF(24, 28, all.Width - 48, 40), Color(255, 255, 255, 255), style);
  }
  // The frame's colour (alpha over the RGB) outlines the window.
  const std::uint32_t argb = frame != nullptr ? frame->colour : 0;
  // A colour of 0 stands for none given and selects the default blue; otherwise the top byte is
  // the opacity.
  Gdiplus::Pen edge(argb != 0 ? Color(argb) : Color(255, 0x3A, 0x78, 0xC0));
  // One pixel less in width and height, because the line on the right and bottom would otherwise
  // fall outside the bitmap.
  g.DrawRectangle(&edge, RectF(0, 0, all.Width - 1, all.Height - 1));
}

void Win32Window::paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd_, &ps);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int width = std::max<int>(1, client.right);
  const int height = std::max<int>(1, client.bottom);
  // One off-screen bitmap without alpha, shared by GDI+ (shapes, pictures) and GDI (text).
  HDC buffer = ::CreateCompatibleDC(dc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = ::SelectObject(buffer, bitmap);
  {
    Gdiplus::Graphics g(buffer);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const ControlProps* frame = nullptr;
    for (const auto& c : controls_) {
      if (c->props.kind == ControlKind::frame) frame = &c->props;
    }
    const bool default_header =
        !spec_.dialog_frame && (frame == nullptr || !pictures_.get(frame->picture));
    const PaintContext context{pictures_, face_,
                               default_header ? static_cast<int>(k_header_height) : 0};
    paint_background(g, width, height, spec_.dialog_frame, frame, title_, context);
    // Decorative frames lie under everything else, links above everything else.
    for (int pass = 0; pass < 3; ++pass) {
      for (const auto& c : controls_) {
        const ControlProps& p = c->props;
        if (!p.visible || !is_drawn_kind(p.kind)) continue;
        const int layer = p.kind == ControlKind::group ? 0 : p.link ? 2 : 1;
        if (layer != pass) continue;
        DrawState state = DrawState::normal;
        if (p.name == pressed_ && p.name == hot_)
          state = DrawState::pressed;
        else if (p.name == hot_)
          state = DrawState::hot;
        paint_control(g, p, state, context);
      }
    }
    for (const auto& c : controls_) {
      if (keyboard_cues_ && c->props.name == focus_ && c->props.visible) {
        paint_focus_ring(g, c->props, context);
      }
    }
  }
  ::BitBlt(dc, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
  ::SelectObject(buffer, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(buffer);
  ::EndPaint(hwnd_, &ps);
}

}  // namespace jev::platform::win32
