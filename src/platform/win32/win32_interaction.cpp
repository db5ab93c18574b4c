// Message box and input box on Windows. The input dialog's template is laid out here word by
// word: DLGTEMPLATE, menu/class/title/font, then per control a DWORD-aligned DLGITEMTEMPLATE
// followed by its class atom, text and an empty creation-data word.
#include "platform/win32/win32_interaction.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

// Shows message boxes and a modal input dialog whose template is assembled in memory. input_box()
// fills a TemplateWriter and an InputState on its own stack, then passes both to the system;
// input_proc copies the texts into the controls and, on OK, the typed text back into the state.
// Both objects must outlive the dialog, which holds because the dialog call returns only after it
// has ended.
constexpr WORD k_id_edit = 100;
constexpr WORD k_id_prompt = 101;
constexpr WORD k_class_button = 0x0080;
constexpr WORD k_class_edit = 0x0081;
constexpr WORD k_class_static = 0x0082;

struct InputState {
  std::wstring prompt;
  std::wstring title;
  std::wstring answer;
};

class TemplateWriter {
 public:
  void word(WORD w) { words_.push_back(w); }
  void dword(DWORD d) {
    // Low word first, matching the little-endian layout of a DWORD in memory.
    word(LOWORD(d));
    word(HIWORD(d));
  }
  void text(const wchar_t* s) {
    for (; *s; ++s) word(static_cast<WORD>(*s));
    // The terminator is written even for an empty string, which thus takes one word.
    word(0);
  }
  void align() {
    // Counts from the start of the buffer. The header below takes 26 words, so the first control
    // needs no padding; that control takes 13, so the second is padded from word 39 to 40.
    if (words_.size() % 2) word(0);
  }
  // One control in dialog units.
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
            const wchar_t* caption) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);  // extended style
    for (short v : {x, y, cx, cy}) word(static_cast<WORD>(v));
    word(id);
    // Announces that the class follows as a predefined atom instead of a name.
    word(0xFFFF);
    word(atom);
    text(caption);
    word(0);  // no creation data
  }
  // The pointer leads into the vector, so adding another word can invalidate it.
  const DLGTEMPLATE* get() {
    align();
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

 private:
  std::vector<WORD> words_;
};

INT_PTR CALLBACK input_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Still null for messages that arrive before WM_INITDIALOG, so only the cases below may use it.
  auto* state = reinterpret_cast<InputState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      state = reinterpret_cast<InputState*>(lparam);
      ::SetWindowTextW(dialog, state->title.c_str());
      ::SetDlgItemTextW(dialog, k_id_prompt, state->prompt.c_str());
      // TRUE lets the system put the focus on the first tab stop, here the edit field.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        HWND edit = ::GetDlgItem(dialog, k_id_edit);
        // One more character than the reported length, because GetWindowTextW also writes a
        // terminator.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
        int n = ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
        // Takes the count actually copied, which drops the terminator and can be below the
        // reported length.
        state->answer.assign(text.data(), static_cast<std::size_t>(n > 0 ? n : 0));
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

// Style bits and the returned button id pass through unchanged.
int Win32Interaction::message_box(const std::string& text, const std::string& caption,
                                  std::uint32_t style) {
  return ::MessageBoxW(::GetActiveWindow(), wide(text).c_str(), wide(caption).c_str(), style);
}

std::optional<std::string> Win32Interaction::input_box(const std::string& prompt,
                                                       const std::string& title, bool masked) {
  TemplateWriter t;
  t.dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.dword(0);  // extended style
  // Must equal the number of item() calls below.
  t.word(4);   // controls
  for (short v : {0, 0, 220, 76}) t.word(static_cast<WORD>(v));
  t.word(0);  // no menu
  t.word(0);  // default class
  t.word(0);  // title set at WM_INITDIALOG
  // The point size and font name are expected here only because DS_SETFONT is set above.
  t.word(9);
  t.text(L"MS Shell Dlg");
  t.item(SS_LEFT, 8, 6, 204, 20, k_id_prompt, k_class_static, L"");
  t.item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (masked ? ES_PASSWORD : 0), 8, 30, 204, 14,
         k_id_edit, k_class_edit, L"");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 104, 54, 50, 14, IDOK, k_class_button,
         L"\u786E\u5B9A");  // "确定"
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 162, 54, 50, 14, IDCANCEL, k_class_button,
         L"\u53D6\u6D88");  // "取消"
  InputState state{wide(prompt), wide(title), {}};
  INT_PTR rc = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), t.get(), ::GetActiveWindow(),
                                         input_proc, reinterpret_cast<LPARAM>(&state));
  // Cancel and a dialog that could not be created both give no value; OK on an empty field gives
  // an empty string.
  if (rc != IDOK) return std::nullopt;
  return narrow(state.answer);
}

}  // namespace jev::platform::win32
