/*
 * Copies a window, its client area or the screen into memory and writes such a picture as a BMP
 * file. Capture picks the DC and size for the area, blits into a DIB section and copies its words
 * into Pixels, top row first. SaveBmp builds the complete file in a buffer, turning the rows round
 * to bottom first, and then writes it in one go. Failures are raised as std::runtime_error, and
 * the owner objects release what was acquired up to that point.
 */
#include "Capture.h"

#include <stdexcept>

#include "Gdi.h"

namespace probe {

namespace {

// The screen has no window rectangle, so its size comes from the DC. If a rectangle call fails, r
// stays zero and Capture reports an empty area.
SIZE AreaSize(HWND window, Area area, HDC source) {
  RECT r = {};
  switch (area) {
    case Area::kScreen:
      return {GetDeviceCaps(source, HORZRES), GetDeviceCaps(source, VERTRES)};
    case Area::kWindow:
      GetWindowRect(window, &r);
      break;
    case Area::kClient:
      GetClientRect(window, &r);
      break;
  }
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

Pixels Capture(HWND window, Area area) {
  // Without this check a null window with kClient would get the DC of the screen.
  if (area != Area::kScreen && !IsWindow(window)) throw std::runtime_error("no such window");
  const HWND sourceWindow = area == Area::kScreen ? nullptr : window;
  WindowDc source(sourceWindow, area == Area::kWindow);
  if (!source.get()) throw std::runtime_error("GetDC failed");
  const SIZE size = AreaSize(window, area, source.get());
  if (size.cx <= 0 || size.cy <= 0) throw std::runtime_error("the area to capture is empty");

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top-down: row 0 is the top row
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The bitmap owns the memory that bits points to, so dib must live until the pixels are copied.
  // As memory is declared later, it is destroyed before dib.
  Bitmap dib(CreateDIBSection(source.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib.get() || !bits) throw std::runtime_error("CreateDIBSection failed");
  MemoryDc memory(source.get());
  if (!memory.get()) throw std::runtime_error("CreateCompatibleDC failed");
  {
    // The inner scope takes the bitmap out of the DC again before either is destroyed; a bitmap
    // still selected into a DC cannot be deleted.
    Selection selected(memory.get(), dib.get());
    if (!BitBlt(memory.get(), 0, 0, size.cx, size.cy, source.get(), 0, 0, SRCCOPY)) {
      throw std::runtime_error("BitBlt failed");
    }
  }
  // GDI may batch its calls, so the blit must be finished before bits is read directly.
  GdiFlush();

  Pixels pixels;
  pixels.width = size.cx;
  pixels.height = size.cy;
  const auto* bgrx = static_cast<const std::uint32_t*>(bits);
  // A 32-bit DIB holds 0x00RRGGBB in each little-endian word already.
  pixels.rgb.assign(bgrx, bgrx + static_cast<std::size_t>(size.cx) * size.cy);
  // The top byte of a 32-bit BI_RGB pixel is unused and may hold anything; clearing it lets
  // colours be compared as plain numbers.
  for (std::uint32_t& value : pixels.rgb) value &= 0x00FFFFFF;
  return pixels;
}

namespace {

// The constructor throws when the file cannot be created, so the destructor runs only with a valid
// handle.
class OutputFile {
 public:
  explicit OutputFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create the picture file");
  }
  ~OutputFile() { CloseHandle(handle_); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size) {
    DWORD written = 0;
    // A short write counts as a failure too, even if the call itself succeeded.
    if (!WriteFile(handle_, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
      throw std::runtime_error("cannot write the picture file");
    }
  }

 private:
  HANDLE handle_;
};

// Low byte first: 0x1234 is stored as 34 12. Put32 relies on this and writes its low half first.
void Put16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

void SaveBmp(const Pixels& pixels, const std::wstring& path, int bitsPerPixel) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32)
    throw std::runtime_error("BMP depth must be 24 or 32");
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bitsPerPixel) / 8;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3)
  // & ~3 gives 16. At 32 bits nothing is added.
  const std::size_t stride = (static_cast<std::size_t>(pixels.width) * bytesPerPixel + 3) & ~3u;
  const std::size_t imageSize = stride * static_cast<std::size_t>(pixels.height);
  std::vector<unsigned char> out;
  out.reserve(54 + imageSize);
  // BITMAPFILEHEADER then BITMAPINFOHEADER, little-endian, as the format lays them out.
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(54 + imageSize));
  Put32(out, 0);
  // The pixels start after both headers, 14 + 40 = 54 bytes.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(pixels.width));
  Put32(out, static_cast<std::uint32_t>(pixels.height));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bitsPerPixel));
  Put32(out, 0);  // BI_RGB
  Put32(out, static_cast<std::uint32_t>(imageSize));
  // The field counts pixels per metre: 72 / 0.0254 is about 2835.
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = pixels.height - 1; y >= 0; --y) {
    // Padding is measured from the start of the row, because the 54 header bytes are not a
    // multiple of 4 themselves.
    const std::size_t rowStart = out.size();
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t rgb = pixels.At(x, y);
      // The file wants blue, green, red, which is the value's low byte first.
      out.push_back(static_cast<unsigned char>(rgb));
      out.push_back(static_cast<unsigned char>(rgb >> 8));
      out.push_back(static_cast<unsigned char>(rgb >> 16));
      if (bytesPerPixel == 4) out.push_back(0);
    }
    while (out.size() - rowStart < stride) out.push_back(0);
  }
  // Opened only now, so a rejected depth does not replace an existing picture.
  OutputFile file(path);
  file.Write(out.data(), out.size());
}

}  // namespace probe
