// Plays the operator for the Windows end-to-end run, from another process as a user would:
//   window_driver wait TITLE      until a top-level window of that title shows (60 s at most);
//                                 fails when another window of the program (a box) is up too
//   window_driver click TITLE X Y a left click at X, Y of the window's client area
//   window_driver close TITLE     asks the window to close, as its close button does
//   window_driver shot TITLE FILE the window's client area as a 24-bit BMP (for docs/)
//   window_driver steps TITLE XU YU XD YD N
//                                 N presses, in turn at XU, YU and XD, YD (a fader's arrows),
//                                 150 ms apart; prints the moment of each (seconds of the
//                                 performance counter, which Wine takes from CLOCK_MONOTONIC_RAW)
//   window_driver clock           prints the performance counter now, in seconds
//   window_driver resources EXE   prints what Explorer reads from the program file: "icons N",
//                                 "<version field> <text>" lines and "manifest <text>"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

HWND WaitForWindow(const wchar_t* title) {
  for (int tries = 0; tries < 600; ++tries) {  // a watchdog, not a measure
    HWND window = FindWindowW(nullptr, title);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

struct OtherWindows {
  DWORD process = 0;
  HWND main = nullptr;
  int count = 0;
};

BOOL CALLBACK CountOther(HWND window, LPARAM data) {
  auto* other = reinterpret_cast<OtherWindows*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == other->process && window != other->main && IsWindowVisible(window)) {
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    std::fwprintf(stderr, L"window_driver: another window is up: \"%ls\"\n", title);
    ++other->count;
  }
  return TRUE;
}

BOOL CALLBACK ListWindow(HWND window, LPARAM) {
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  std::fwprintf(stderr, L"  \"%ls\"%ls\n", title, IsWindowVisible(window) ? L" (visible)" : L"");
  return TRUE;
}

bool Click(HWND window, int x, int y) {
  SetForegroundWindow(window);
  POINT point{x, y};
  if (!ClientToScreen(window, &point) || !SetCursorPos(point.x, point.y)) return false;
  Sleep(200);  // lets the window see the pointer arrive before the button goes down
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  if (SendInput(1, &inputs[0], sizeof(INPUT)) != 1) return false;
  Sleep(100);
  return SendInput(1, &inputs[1], sizeof(INPUT)) == 1;
}

bool Shoot(HWND window, const wchar_t* file) {
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  const int width = client.right;
  const int height = client.bottom;
  HDC window_dc = GetDC(window);
  HDC memory_dc = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, width, height);
  HGDIOBJ old = SelectObject(memory_dc, bitmap);
  const bool copied = BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
  SelectObject(memory_dc, old);

  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files are
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  const bool read = GetDIBits(memory_dc, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory_dc);
  ReleaseDC(window, window_dc);
  if (!copied || !read) return false;

  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(header) + sizeof(info);
  header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels.size());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  out.write(reinterpret_cast<const char*>(&info), sizeof(info));
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return out.good();
}

}  // namespace

double Seconds() {
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool Press(int x, int y, bool print) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  if (!SetCursorPos(x, y)) return false;
  Sleep(20);
  if (print) std::printf("%.7f\n", Seconds());
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  if (SendInput(1, &input, sizeof(INPUT)) != 1) return false;
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool Steps(HWND window, POINT up, POINT down, int count) {
  SetForegroundWindow(window);
  if (!ClientToScreen(window, &up) || !ClientToScreen(window, &down)) return false;
  for (int i = 0; i < count; ++i) {
    const POINT at = i % 2 == 0 ? up : down;
    if (!Press(at.x, at.y, true)) return false;
    Sleep(150);  // the frame goes out 10 to 70 ms after the press; the next press comes later
  }
  std::fflush(stdout);
  return true;
}

std::string Utf8(const wchar_t* text, int length = -1) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the terminating zero
  return out;
}

bool PrintResources(const wchar_t* exe) {
  std::printf("icons %u\n", ExtractIconExW(exe, -1, nullptr, nullptr, 0));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
  std::vector<char> info(size);
  if (size > 0 && GetFileVersionInfoW(exe, 0, size, info.data())) {
    for (const wchar_t* field :
         {L"ProductName", L"ProductVersion", L"FileVersion", L"LegalCopyright", L"Comments"}) {
      const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
      wchar_t* value = nullptr;
      UINT length = 0;
      if (VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        std::printf("%s %s\n", Utf8(field).c_str(), Utf8(value).c_str());
    }
  }
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return false;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    std::string manifest(text, SizeofResource(module, found));
    for (char& c : manifest) c = (c == '\r' || c == '\n') ? ' ' : c;
    std::printf("manifest %s\n", manifest.c_str());
  }
  FreeLibrary(module);
  return true;
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"resources") return PrintResources(argv[2]) ? 0 : 1;
  if (argc == 2 && std::wstring(argv[1]) == L"clock") {
    std::printf("%.7f\n", Seconds());
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_driver wait|click|close TITLE [X Y]\n");
    return 2;
  }
  const std::wstring command = argv[1];
  HWND window = WaitForWindow(argv[2]);
  if (window == nullptr) {
    std::fwprintf(stderr, L"window_driver: no window \"%ls\"; there are:\n", argv[2]);
    EnumWindows(ListWindow, 0);
    return 1;
  }
  if (command == L"wait") {
    OtherWindows other;
    other.main = window;
    GetWindowThreadProcessId(window, &other.process);
    EnumWindows(CountOther, reinterpret_cast<LPARAM>(&other));
    return other.count == 0 ? 0 : 1;
  }
  if (command == L"click" && argc == 5) {
    return Click(window, _wtoi(argv[3]), _wtoi(argv[4])) ? 0 : 1;
  }
  if (command == L"steps" && argc == 8) {
    const POINT up{_wtoi(argv[3]), _wtoi(argv[4])};
    const POINT down{_wtoi(argv[5]), _wtoi(argv[6])};
    return Steps(window, up, down, _wtoi(argv[7])) ? 0 : 1;
  }
  if (command == L"shot" && argc == 4) return Shoot(window, argv[3]) ? 0 : 1;
  if (command == L"close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  std::fprintf(stderr, "window_driver: unknown command\n");
  return 2;
}
