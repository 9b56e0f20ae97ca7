// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/win32/Ui.h"

#include "forms/Dialogs.h"
#include "forms/Measure.h"
#include "forms/Text.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace sorvw32 {

// Converts between what the forms hold (twips, byte strings, declared colours and fonts) and what
// Win32 calls take. The twip conversions hand their arithmetic to the forms library, so layout and
// drawing round alike. Fonts, brushes and the list of installed faces sit in function-local static
// maps that are filled on first use and take no lock. A font request runs through fontFor, faceFor
// and installed, and its result is cached at both ends.
int px(int twips, int dpi)
{
    return forms::pixels(twips, dpi);
}

int twips(int pixels, int dpi)
{
    return forms::twipsFor(pixels, dpi);
}

RECT rectFromTwips(int left, int top, int width, int height, int dpi)
{
    const forms::PixelRect r = forms::pixelRect(left, top, width, height, dpi);
    return RECT{r.left, r.top, r.right, r.bottom};
}

int dpiFor(HWND hwnd)
{
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up at run time, once, because older Windows versions lack this export and a direct
    // import would keep the program from starting there.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (hwnd && getDpiForWindow) {
        const UINT d = getDpiForWindow(hwnd);
        // Zero means the handle was not valid; the screen's value is used then.
        if (d > 0)
            return int(d);
    }
    HDC dc = GetDC(nullptr);
    const int d = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return d > 0 ? d : 96;
}

std::wstring fromBytes(const std::string& bytes)
{
    const std::u16string decoded = forms::displayText(bytes);
    std::wstring out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // "a\nb" becomes "a\r\nb", while "a\r\nb" passes unchanged because its LF already follows
        // a CR.
        if (decoded[i] == u'\n' && (i == 0 || decoded[i - 1] != u'\r'))
            out.push_back(L'\r');
        out.push_back(wchar_t(decoded[i]));
    }
    return out;
}

std::string toBytes(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call only measures. The length is passed explicitly, so no terminator is counted
    // and embedded NULs survive.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string windowText(HWND hwnd)
{
    const int n = GetWindowTextLengthW(hwnd);
    // One extra element for the terminator GetWindowTextW writes; the resize below cuts the string
    // to what was really copied.
    std::wstring w(std::size_t(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, w.data(), n + 1);
    w.resize(std::size_t(got > 0 ? got : 0));
    return toBytes(w);
}

COLORREF colourFor(const forms::Colour& c)
{
    using S = forms::Colour::System;
    switch (c.system) {
    // Keeps the three colour bytes, since a set high byte would change the meaning of a COLORREF.
    case S::None: return COLORREF(c.bgr & 0xFFFFFF);
    case S::ButtonFace: return GetSysColor(COLOR_BTNFACE);
    case S::ActiveTitle: return GetSysColor(COLOR_ACTIVECAPTION);
    case S::TitleText: return GetSysColor(COLOR_CAPTIONTEXT);
    case S::GrayText: return GetSysColor(COLOR_GRAYTEXT);
    case S::Window: return GetSysColor(COLOR_WINDOW);
    case S::WindowText: return GetSysColor(COLOR_WINDOWTEXT);
    case S::White: return RGB(255, 255, 255);
    }
    return GetSysColor(COLOR_BTNFACE);
}

namespace {

int CALLBACK faceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    // Zero stops the enumeration: one match is enough.
    return 0;
}

bool installed(const std::wstring& face)
{
    // Negative answers are kept too, so each face is enumerated once.
    static std::map<std::wstring, bool> known;
    if (const auto it = known.find(face); it != known.end())
        return it->second;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied; the zeroed structure supplies the terminator.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    known.emplace(face, found);
    return found;
}

} // namespace

std::wstring faceFor(const std::string& name)
{
    std::string n;
    // Lowers ASCII letters only, whatever the locale.
    for (char ch : name)
        n.push_back(ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch);
    // The declared face, then faces of the same widths. The bitmap
    // "MS Sans Serif" scales badly beyond 96 dpi; its TrueType twin has the
    // same metrics. A system without these faces (Wine on a bare desktop)
    // takes a condensed face, which keeps the captions within their controls.
    std::vector<std::wstring> faces;
    if (n == "ms sans serif" || n == "microsoft sans serif")
        faces = {L"Microsoft Sans Serif", L"MS Sans Serif", L"Tahoma"};
    else if (n == "small fonts")
        faces = {L"Small Fonts", L"Tahoma"};
    else
        faces = {fromBytes(name)};
    if (n == "arial")
        faces.push_back(L"Liberation Sans");
    faces.push_back(L"DejaVu Sans Condensed");
    for (const std::wstring& f : faces)
        if (installed(f))
            return f;
    // With none installed, the declared or preferred face goes to the system's font mapper, which
    // picks a substitute.
    return faces.front();
}

HFONT fontFor(const forms::Font& f, int dpi, bool underline)
{
    using Key = std::tuple<std::string, long, bool, bool, bool, int>;
    static std::map<Key, HFONT> fonts;
    // Hundredths of a point make an exact integer key: 8.25 becomes 825. Both sources of
    // underlining fold into one flag.
    const Key key{f.name, std::lround(f.points * 100), f.bold, f.italic, f.underline || underline, dpi};
    if (const auto it = fonts.find(key); it != fonts.end())
        return it->second;
    // Negative asks for character height rather than cell height: 8.25 points at 96 dpi give -11,
    // at 120 dpi 13.75 and so -14.
    const int height = -int(std::lround(f.points * dpi / 72.0));
    const std::wstring face = faceFor(f.name);
    HFONT font = CreateFontW(height, 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, f.underline || underline, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, face.c_str());
    if (!font)
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace(key, font);
    return font;
}

// Callers share the cached brush and must not delete it.
HBRUSH brushFor(COLORREF colour)
{
    static std::map<COLORREF, HBRUSH> brushes;
    if (const auto it = brushes.find(colour); it != brushes.end())
        return it->second;
    HBRUSH b = CreateSolidBrush(colour);
    brushes.emplace(colour, b);
    return b;
}

void registerWindowClass(const wchar_t* name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

void reportFailure(const char* what)
{
    const std::wstring text = L"An unexpected error occurred:\r\n" + fromBytes(what);
    // MB_TASKMODAL blocks the thread's windows even when no window is active and the owner is
    // null.
    MessageBoxW(GetActiveWindow(), text.c_str(), L"Sorvane2004", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

int formsShift()
{
    // A key held down sets the top bit, which makes the result negative. Ctrl with Alt gives 2 | 4
    // = 6.
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

} // namespace sorvw32
